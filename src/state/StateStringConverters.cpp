#include "state/StateStringConverters.h"

#include <cstdlib>

std::shared_ptr<const FloatStateStringConverter> FloatStateStringConverter::getShared()
{
    static const auto shared = std::make_shared<const FloatStateStringConverter>();
    return shared;
}

juce::String FloatStateStringConverter::toText (const float& value) const
{
    return juce::String (value);
}

float FloatStateStringConverter::fromText (const juce::String& text) const
{
    return static_cast<float> (text.getDoubleValue());
}

std::shared_ptr<const IntBasedStateStringConverter> IntBasedStateStringConverter::getShared()
{
    static const auto shared = std::make_shared<const IntBasedStateStringConverter>();
    return shared;
}

juce::String IntBasedStateStringConverter::toText (const int& value) const
{
    return juce::String (value);
}

int IntBasedStateStringConverter::fromText (const juce::String& text) const
{
    return std::atoi (text.toRawUTF8());
}

namespace
{
class FunctionFloatConverter final : public FloatStateStringConverter
{
public:
    explicit FunctionFloatConverter (std::function<juce::String (float)> function)
        : m_function (std::move (function))
    {
    }

    juce::String toText (const float& value) const override { return m_function (value); }

private:
    std::function<juce::String (float)> m_function;
};
} // namespace

std::shared_ptr<const FloatStateStringConverter>
StringConverterFactory::createForFloat (std::function<juce::String (float)> toText)
{
    return std::make_shared<const FunctionFloatConverter> (std::move (toText));
}

#include "ui/texts/Text.h"

#include "ui/texts/TextManager.h"

namespace
{
std::vector<juce::String> uniqueNames (std::initializer_list<const char*> names)
{
    std::vector<juce::String> result;

    for (auto* name : names)
    {
        const auto s = juce::String (name);

        if (std::find (result.begin(), result.end(), s) == result.end())
            result.push_back (s);
    }

    return result;
}
} // namespace

Text::Text (TextManager& owner, const char* textKey)
    : Text (owner, textKey, {})
{
}

Text::Text (TextManager& owner, const char* textKey, std::initializer_list<const char*> names)
    : manager (&owner)
    , key (textKey)
    , placeholderNames (names.begin(), names.end())
    , m_declared (uniqueNames (names))
{
    manager->registerText (*this);
}

#pragma once

#include "core/JuceHeaders.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

/** Turns a leaf's value into text and back. Converters are immutable and shared between leaves; any thread. */
template <typename T>
class SimpleStateStringConverter
{
public:
    virtual ~SimpleStateStringConverter() = default;
    virtual juce::String toText (const T& value) const = 0;
    virtual T fromText (const juce::String& text) const = 0;
};

/** Continuous values: formats as juce::String does a float, reads the number at the start of the text. */
class FloatStateStringConverter : public SimpleStateStringConverter<float>
{
public:
    /** The process-wide plain converter. */
    static std::shared_ptr<const FloatStateStringConverter> getShared();

    juce::String toText (const float& value) const override;
    float fromText (const juce::String& text) const override;
};

/** Stepped values: decimal digits, read back as atoi does. */
class IntBasedStateStringConverter : public SimpleStateStringConverter<int>
{
public:
    /** The process-wide decimal converter. */
    static std::shared_ptr<const IntBasedStateStringConverter> getShared();

    juce::String toText (const int& value) const override;
    int fromText (const juce::String& text) const override;
};

/** An enumeration's value names. A value without a name is written as its number; a text that names no value is read
    as a number (atoi). */
template <typename E>
class EnumStateStringConverter final : public IntBasedStateStringConverter
{
public:
    /** Builds the tables from (value, name) pairs in value order; a repeated name keeps its first value. */
    explicit EnumStateStringConverter (const std::vector<std::pair<E, juce::String>>& table)
    {
        int count = 0;
        for (const auto& entry : table)
            count = std::max (count, static_cast<int> (entry.first) + 1);

        m_names.emplace ((size_t)count);
        m_nameToValue.emplace();
        m_nameToValue->max_load_factor (1.0f);

        for (const auto& [value, name] : table)
        {
            const auto index = static_cast<int> (value);
            if (index >= 0)
                (*m_names)[(size_t)index] = name;
            m_nameToValue->emplace (name, value);
        }
    }

    juce::String toText (const int& value) const override
    {
        if (m_names.has_value() && value >= 0 && value < (int)m_names->size() && (*m_names)[(size_t)value].isNotEmpty())
            return (*m_names)[(size_t)value];
        return IntBasedStateStringConverter::toText (value);
    }

    int fromText (const juce::String& text) const override
    {
        if (m_nameToValue.has_value())
            if (auto it = m_nameToValue->find (text); it != m_nameToValue->end())
                return static_cast<int> (it->second);
        return IntBasedStateStringConverter::fromText (text);
    }

private:
    struct StringHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t)s.hashCode64(); }
    };

    std::optional<std::vector<juce::String>> m_names;
    std::optional<std::unordered_map<juce::String, E, StringHash>> m_nameToValue;
};

/** Makes float converters that format with a value-text function (units, ranges, skews). */
struct StringConverterFactory
{
    static std::shared_ptr<const FloatStateStringConverter> createForFloat (std::function<juce::String (float)> toText);
};

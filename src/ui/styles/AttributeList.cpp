#include "ui/styles/AttributeList.h"

AttributeList::Entry::Entry (const TypedAttributeId<AttributeType::Palette>& attribute, juce::Colour colour)
    : key (attribute.getKey())
    , value (AttributeValue::make<AttributeType::Palette> (Palette{ IndexedColour{ 0, colour } }))
{
}

AttributeList::Entry::Entry (const TypedAttributeId<AttributeType::Font>& attribute, int sizeIndex)
    : key (attribute.getKey())
    , value (AttributeValue::make<AttributeType::Font> (fontForSize (sizeIndex)))
{
}

AttributeList::AttributeList()
{
    m_values.max_load_factor (1.0f);
}

AttributeList::AttributeList (std::initializer_list<Entry> entries)
    : AttributeList()
{
    for (const auto& entry : entries)
    {
        if (m_values.find (entry.key) != m_values.end())
            continue;

        if (entry.copyFrom != nullptr)
        {
            const auto source = m_values.find (*entry.copyFrom);
            m_values.emplace (entry.key, source != m_values.end() ? source->second : AttributeValue{});
        }
        else
        {
            m_values.emplace (entry.key, entry.value);
        }
    }
}

AttributeList::AttributeList (const AttributeList& base, const AttributeList& overrides)
    : m_values (base.m_values)
{
    m_values.max_load_factor (base.m_values.max_load_factor());
    for (const auto& [key, value] : overrides.m_values)
        findOrInsert (key).assignFrom (value);
}

AttributeValue& AttributeList::findOrInsert (const juce::Identifier& key)
{
    return m_values.try_emplace (key).first->second;
}

const AttributeValue* AttributeList::find (const juce::Identifier& key) const
{
    const auto found = m_values.find (key);
    return found != m_values.end() ? &found->second : nullptr;
}

namespace AttributeListFonts
{
float heightForSize (int sizeIndex)
{
    static constexpr float heights[] = { 11.0f, 14.0f, 14.0f, 15.0f, 19.0f, 32.0f, 13.2f, 12.0f, 21.0f };
    const auto slot = static_cast<unsigned> (sizeIndex) - 1u;
    return slot < std::size (heights) ? heights[slot] : 10.0f;
}
} // namespace AttributeListFonts

OptionalFont fontForSize (int sizeIndex)
{
    return juce::Font ("Verdana", AttributeListFonts::heightForSize (sizeIndex), juce::Font::plain);
}

OptionalFont boldFontForSize (int sizeIndex)
{
    return juce::Font ("Verdana", AttributeListFonts::heightForSize (sizeIndex), juce::Font::bold);
}

#pragma once

#include "ui/styles/AttributeValue.h"
#include "ui/styles/ConfigurableAttribute.h"

#include <initializer_list>
#include <unordered_map>

/** The value an element's lookup yields for a colour, palette, font or layer-colour attribute that its list lacks:
    transparent black, an empty palette (the art keeps its own colours), no font, and transparent black without a
    blend setting. Built once on first use; read-only.
*/
template <AttributeType T>
struct AttributeFallback
{
    static const AttributePayloadType<T>& get() requires (T == AttributeType::Colour || T == AttributeType::Palette
                                                          || T == AttributeType::Font
                                                          || T == AttributeType::LayerColour)
    {
        static const AttributePayloadType<T> fallback{};
        return fallback;
    }
};

inline const juce::Colour& fallbackColour()
{
    return AttributeFallback<AttributeType::Colour>::get();
}
inline const Palette& fallbackPalette()
{
    return AttributeFallback<AttributeType::Palette>::get();
}
inline const OptionalFont& fallbackFont()
{
    return AttributeFallback<AttributeType::Font>::get();
}

/** A style: attribute values under their keys. Keys are compared by the identity of their pooled string. A value
    type; built by style functions and copied by elements. Message thread.
*/
class AttributeList
{
public:
    /** One entry of the array a style function writes: a key with its value, or a key that copies the value already
        stored under another key of the list being built. Built only through the typed constructors.
    */
    class Entry
    {
    public:
        /** A value of the attribute's own kind. */
        template <AttributeType T>
        Entry (const TypedAttributeId<T>& attribute, std::type_identity_t<AttributePayloadType<T>> payload)
            : key (attribute.getKey())
            , value (AttributeValue::make<T> (std::move (payload)))
        {
        }

        /** A single colour for a palette attribute: the palette {index 0: colour}. */
        Entry (const TypedAttributeId<AttributeType::Palette>& attribute, juce::Colour colour);

        /** A font given by its size index (see fontForSize). */
        Entry (const TypedAttributeId<AttributeType::Font>& attribute, int sizeIndex);

        /** The label justification (`LabelElement#JUSTIFICATION`). */
        Entry (const juce::Justification& justification);

        /** Takes the value stored under `source` in the list being built; `source` must come first. */
        template <AttributeType T>
        Entry (const TypedAttributeId<T>& attribute, const TypedAttributeId<T>& source)
            : key (attribute.getKey())
            , copyFrom (&source.getKey())
        {
        }

        juce::Identifier key;
        AttributeValue value;
        const juce::Identifier* copyFrom = nullptr;
    };

    using Map = std::unordered_map<juce::Identifier, AttributeValue, IdentifierPointerHash>;

    AttributeList();

    /** Builds a list from entries in order; the first entry for a key wins, and a copy entry takes the value stored
        so far under its source key (an empty value when the source is absent). */
    AttributeList (std::initializer_list<Entry> entries);

    /** A copy of `base` with every key of `overrides` set to the override's value. */
    AttributeList (const AttributeList& base, const AttributeList& overrides);

    AttributeList (const AttributeList&) = default;
    AttributeList (AttributeList&&) noexcept = default;
    AttributeList& operator= (const AttributeList&) = default;
    AttributeList& operator= (AttributeList&&) noexcept = default;

    /** The value under key, inserting an empty value (alternative 0) when absent. For elements that change one
        attribute of their own list at run time. */
    AttributeValue& findOrInsert (const juce::Identifier& key);

    /** The value under key, or null. */
    const AttributeValue* find (const juce::Identifier& key) const;

    /** The payload under the attribute's key when it holds the attribute's kind, else null. */
    template <AttributeType T>
    const AttributePayloadType<T>* get (const TypedAttributeId<T>& attribute) const
    {
        const auto* value = find (attribute.getKey());
        return value != nullptr ? value->template get<T>() : nullptr;
    }

    /** The payload under the attribute's key, or the kind's fallback (see AttributeFallback). */
    template <AttributeType T>
    const AttributePayloadType<T>& getOrFallback (const TypedAttributeId<T>& attribute) const
    {
        const auto* payload = get (attribute);
        return payload != nullptr ? *payload : AttributeFallback<T>::get();
    }

    /** Sets the attribute's value, inserting the key when absent. */
    template <AttributeType T>
    void set (const TypedAttributeId<T>& attribute, std::type_identity_t<AttributePayloadType<T>> payload)
    {
        findOrInsert (attribute.getKey()).template assign<T> (std::move (payload));
    }

    bool contains (const juce::Identifier& key) const { return m_values.find (key) != m_values.end(); }
    bool erase (const juce::Identifier& key) { return m_values.erase (key) > 0; }
    size_t size() const noexcept { return m_values.size(); }
    bool isEmpty() const noexcept { return m_values.empty(); }
    const Map& getValues() const noexcept { return m_values; }

    friend bool operator== (const AttributeList& a, const AttributeList& b) { return a.m_values == b.m_values; }

private:
    Map m_values;
};

/** The lists of one style; an element shows the list of its style index. */
using AttributeListSet = std::vector<AttributeList>;

/** The face "Verdana", plain, at the height of a size index: 11, 14, 14, 15, 19, 32, 13.2, 12, 21 for 1 to 9 and
    10 for any other index. */
OptionalFont fontForSize (int sizeIndex);

/** The bold counterpart of fontForSize (an index outside 1 to 9 also gives height 10). */
OptionalFont boldFontForSize (int sizeIndex);

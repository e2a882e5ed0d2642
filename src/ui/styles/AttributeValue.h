#pragma once

#include "ui/styles/AttributeType.h"

#include <variant>

/** The tagged value of one style attribute; the alternative index is the AttributeType number (0 empty, 9 the
    reserved plain value). A value can also be valueless (type -1) after `reset` or when it was assigned from a
    valueless value. A plain value type; message thread.
*/
class AttributeValue
{
public:
    using Variant = std::variant<std::monostate,
                                 bool,
                                 std::int32_t,
                                 float,
                                 juce::Colour,
                                 Palette,
                                 OptionalFont,
                                 juce::Justification,
                                 juce::BorderSize<float>,
                                 ReservedAttributePayload,
                                 Corners,
                                 LayerColour>;

    /** The empty value (alternative 0). */
    AttributeValue() = default;

    template <AttributeType T>
    static AttributeValue make (AttributePayloadType<T> payload)
    {
        AttributeValue value;
        value.m_value.template emplace<static_cast<size_t> (T)> (std::move (payload));
        return value;
    }

    /** The alternative index: 0 empty, an AttributeType number, or -1 when valueless. */
    int index() const noexcept { return m_valueless ? -1 : static_cast<int> (m_value.index()); }
    bool isEmpty() const noexcept { return index() == 0; }
    bool isValueless() const noexcept { return m_valueless; }

    /** The payload when the value holds kind T, else null. */
    template <AttributeType T>
    const AttributePayloadType<T>* get() const noexcept
    {
        if (m_valueless)
            return nullptr;
        return std::get_if<static_cast<size_t> (T)> (&m_value);
    }

    /** Assigns a payload of kind T: in place when the value holds T already, else by replacing the alternative. */
    template <AttributeType T>
    void assign (AttributePayloadType<T> payload)
    {
        constexpr auto alternative = static_cast<size_t> (T);
        if (auto* held = m_valueless ? nullptr : std::get_if<alternative> (&m_value))
            *held = std::move (payload);
        else
            m_value.template emplace<alternative> (std::move (payload));
        m_valueless = false;
    }

    void assignBool (bool value) { assign<AttributeType::Bool> (value); }
    void assignInt (std::int32_t value) { assign<AttributeType::Int> (value); }
    void assignFloat (float value) { assign<AttributeType::Float> (value); }
    void assignColour (juce::Colour value) { assign<AttributeType::Colour> (value); }
    void assignPalette (Palette value) { assign<AttributeType::Palette> (std::move (value)); }
    void assignOptionalFont (OptionalFont value) { assign<AttributeType::Font> (std::move (value)); }
    void assignJustification (juce::Justification value) { assign<AttributeType::Justification> (value); }
    void assignBorders (juce::BorderSize<float> value) { assign<AttributeType::Borders> (value); }
    void assignCorners (Corners value) { assign<AttributeType::Corners> (value); }
    void assignLayerColour (LayerColour value) { assign<AttributeType::LayerColour> (std::move (value)); }
    void assignReserved (ReservedAttributePayload value);

    /** Assigns another value: the same alternative in place, another one by replacement; a valueless source makes
        this value valueless. */
    void assignFrom (const AttributeValue& other);

    /** Destroys the held alternative and leaves the value valueless. */
    void reset() noexcept;

    friend bool operator== (const AttributeValue& a, const AttributeValue& b)
    {
        return a.m_valueless == b.m_valueless && (a.m_valueless || a.m_value == b.m_value);
    }

private:
    Variant m_value;
    bool m_valueless = false;
};

#pragma once

#include "core/JuceHeaders.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

/** The value kinds a style attribute can hold. The number is also the alternative index of AttributeValue:
    0 is the empty value that no attribute has, 9 is a reserved plain value that no attribute declares.
*/
enum class AttributeType : int
{
    Bool = 1,
    Int = 2,
    Float = 3,
    Colour = 4,
    Palette = 5,
    Font = 6,
    Justification = 7,
    Borders = 8,
    Corners = 10,
    LayerColour = 11
};

/** How a rectangle's corners are rounded: a radius in pixels and which of the four corners use it (a false
    corner is square). A radius of the lowest finite float means half the shorter side for readers that support it.
*/
struct Corners
{
    /** Selects corner-specific variants of a style function: which side's two corners are rounded. */
    enum class Target : std::int32_t
    {
        top = 0,
        right = 1,
        bottom = 2,
        left = 3,
        none = 4,
        all = 5
    };

    float radius = 3.0f;
    bool topLeft = true;
    bool topRight = true;
    bool bottomRight = true;
    bool bottomLeft = true;

    /** The radius that stands for half the shorter side of the rectangle. */
    static constexpr float halfOfShorterSide = std::numeric_limits<float>::lowest();

    /** The outline of `area` with these corners. */
    juce::Path makeOutline (juce::Rectangle<float> area) const;

    friend bool operator== (const Corners&, const Corners&) = default;
};

/** One colour of an SVG palette: the colour index of the art it replaces, and the replacement. */
struct IndexedColour
{
    std::int32_t index = 0;
    juce::Colour colour;

    friend bool operator== (const IndexedColour& a, const IndexedColour& b) noexcept
    {
        return a.index == b.index && a.colour == b.colour;
    }
};

/** The payload of a palette attribute: indexed colours applied in order. */
using Palette = std::vector<IndexedColour>;

/** The payload of a font attribute; an empty optional means no font was given. */
using OptionalFont = std::optional<juce::Font>;

/** The payload of a layer-colour attribute: a colour, and an optional pair of values that the oscilloscope hands
    to its graphics context for that layer only.
*/
struct LayerColour
{
    juce::Colour colour;
    std::optional<std::pair<std::int32_t, std::int32_t>> blend;

    friend bool operator== (const LayerColour&, const LayerColour&) = default;
};

/** The reserved plain alternative 9; nothing declares or reads it. */
struct ReservedAttributePayload
{
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator== (const ReservedAttributePayload&, const ReservedAttributePayload&) = default;
};

/** The payload type of each attribute kind. */
template <AttributeType T>
struct AttributePayload;

template <>
struct AttributePayload<AttributeType::Bool>
{
    using type = bool;
};
template <>
struct AttributePayload<AttributeType::Int>
{
    using type = std::int32_t;
};
template <>
struct AttributePayload<AttributeType::Float>
{
    using type = float;
};
template <>
struct AttributePayload<AttributeType::Colour>
{
    using type = juce::Colour;
};
template <>
struct AttributePayload<AttributeType::Palette>
{
    using type = Palette;
};
template <>
struct AttributePayload<AttributeType::Font>
{
    using type = OptionalFont;
};
template <>
struct AttributePayload<AttributeType::Justification>
{
    using type = juce::Justification;
};
template <>
struct AttributePayload<AttributeType::Borders>
{
    using type = juce::BorderSize<float>;
};
template <>
struct AttributePayload<AttributeType::Corners>
{
    using type = Corners;
};
template <>
struct AttributePayload<AttributeType::LayerColour>
{
    using type = LayerColour;
};

template <AttributeType T>
using AttributePayloadType = typename AttributePayload<T>::type;

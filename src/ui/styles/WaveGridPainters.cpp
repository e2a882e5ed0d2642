#include "ui/styles/WaveGridPainters.h"

#include "tables/SharedConstants.h"

juce::Colour WaveGridPainters::lineColour (const AttributeList& style,
                                           const TypedAttributeId<AttributeType::Colour>& family)
{
    if (const auto* colour = style.get (family))
        return *colour;

    const auto& a = WaveGridAttributes::get();
    const std::pair<const TypedAttributeId<AttributeType::Colour>*, juce::uint32> fallbacks[] = {
        { &a.NARROW, SharedConstants::WaveGridDefaults::narrow },
        { &a.MEDIUM, SharedConstants::WaveGridDefaults::medium },
        { &a.WIDE_VERTICAL, SharedConstants::WaveGridDefaults::wideVertical },
        { &a.WIDE_HORIZONTAL, SharedConstants::WaveGridDefaults::wideHorizontal },
        { &a.NOTE_LINES, SharedConstants::WaveGridDefaults::noteLines },
    };
    for (const auto& [attribute, argb] : fallbacks)
        if (attribute->getKey() == family.getKey())
            return juce::Colour (argb);
    return AttributeFallback<AttributeType::Colour>::get();
}

void WaveGridPainters::paintTenDivisions (
    juce::Graphics& g, int width, int height, const juce::BorderSize<int>& insets, juce::Colour colour)
{
    const auto left = insets.getLeft();
    const auto right = width - insets.getRight() + 1;
    if (right <= left)
        return;

    g.setColour (colour);
    const auto step = (float) (height - insets.getTop() - insets.getBottom() - 1) / 10.0f;
    auto y = (float) insets.getTop();
    for (int line = 0; line <= 10; ++line, y += step)
        g.fillRect (left, (int) y, right - left, 1);
}

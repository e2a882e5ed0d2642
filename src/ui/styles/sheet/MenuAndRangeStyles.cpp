#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

// Menu controls, the plain styled boxes and the horizontal band range slider.

AttributeListSet ProductStyles::createMenuValue (bool active) const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    const AttributeList base{ { label.FONT, 4 },
                              { label.JUSTIFICATION, juce::Justification (juce::Justification::bottomLeft) } };
    const AttributeList states{ { label.NORMAL, active ? c.text : c.dimText },
                                { label.OVER, active ? c.textOver : c.dimTextOver },
                                { label.DOWN, active ? c.textDown : c.dimTextDown },
                                { label.ON, active ? c.textDown : c.dimTextDown },
                                { label.DISABLED, active ? c.textDisabled : c.dimTextDisabled } };
    return { AttributeList{ base, states }, AttributeList{ base, AttributeList{ { label.NORMAL, c.errorText } } } };
}

AttributeList ProductStyles::createMenuArrow (bool active) const
{
    if (! active)
        return createDimIconColours();
    return { createOnColouredIcon (juce::Colour (0x00ffffff)),
             AttributeList{ { SvgElementAttributes::get().DISABLED, m_colours.dimText } } };
}

AttributeList ProductStyles::createFilterTypeMenu() const
{
    const auto& menu = MenuBuilderAttributes::get();
    return { { menu.ICON_NORMAL, m_colours.text },
             { menu.ICON_HOVER, juce::Colour (0xff000000) },
             { menu.BORDERS, juce::BorderSize<float> (0.0f, 0.0f, 0.0f, 10.0f) } };
}

AttributeList ProductStyles::createStyledBox (bool lighter) const
{
    return { { BoxAttributes::get().BACK, lighter ? m_colours.viewBack : m_colours.displayBack } };
}

AttributeList ProductStyles::createBandRangeSlider() const
{
    const auto& slider = RangeSliderControlAttributes::get();
    return { { slider.MINIMUM_DISTANCE, 0.05f },
             { slider.MINIMUM_MIDDLE_SIZE, 10 },
             { slider.HANDLE_SIZE, 6 },
             { slider.HANDLE_INDENT, 0 },
             { slider.BORDERS, juce::BorderSize<float> (0.0f, 8.0f, 0.0f, 8.0f) } };
}

AttributeList ProductStyles::createBandRangeSliderBack (bool lighter) const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, lighter ? m_colours.viewBack : m_colours.displayBack },
             { back.ON, back.NORMAL },
             { back.DISABLED, lighter ? m_colours.viewBackDisabled : m_colours.displayBackDisabled } };
}

AttributeList ProductStyles::createBandRangeSliderTrack (bool lighter) const
{
    const auto& track = RangeSliderBackElementAttributes::get();
    return { AttributeList{ { track.NORMAL, juce::Colour() },
                            { track.DISABLED, juce::Colour() },
                            { track.CORNERS, Corners{} },
                            { track.LOW_OFFSET, 1 },
                            { track.HIGH_OFFSET, -1 } },
             AttributeList{ { track.OVER, lighter ? m_colours.viewBackOver : m_colours.displayBackOver },
                            { track.DOWN, lighter ? m_colours.viewBackDown : m_colours.displayBackDown } } };
}

AttributeList ProductStyles::createBandRangeSliderRange (FlexerId id, Defs::Band band) const
{
    const auto& range = RangeSliderElementAttributes::get();
    const auto& c = m_colours;
    const auto m = getModuleBandColour (id, band);
    return { { range.COLOUR, m },
             { range.COLOUR_OVER, m },
             { range.COLOUR_DOWN, m },
             { range.COLOUR_DISABLED, c.dimText },
             { range.HANDLE, c.text },
             { range.HANDLE_OVER, c.textOver },
             { range.HANDLE_DOWN, c.textDown },
             { range.HANDLE_DISABLED, c.dimText } };
}

AttributeList ProductStyles::createBandRangeSliderHandle() const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    const auto handle = [&c] (juce::Colour state) {
        return Palette{ { 1, state }, { 0, c.iconShade }, { 2, c.text } };
    };
    return { { svg.NORMAL, handle (c.text) },          { svg.OVER, handle (c.textOver) },
             { svg.DOWN, handle (c.textDown) },        { svg.ON, handle (c.text) },
             { svg.ON_OVER, handle (c.textOver) },     { svg.ON_DOWN, handle (c.textDown) },
             { svg.DISABLED, handle (c.textDisabled) } };
}

AttributeList ProductStyles::createBandRangeSliderValue (bool leftAligned, FlexerId id, Defs::Band band) const
{
    const auto& label = LabelElementAttributes::get();
    const auto flags = leftAligned ? juce::Justification::bottomLeft : juce::Justification::bottomRight;
    return { AttributeList{ { label.FONT, 4 }, { label.JUSTIFICATION, juce::Justification (flags) } },
             createOnColouredLabel (getModuleBandColour (id, band)) };
}

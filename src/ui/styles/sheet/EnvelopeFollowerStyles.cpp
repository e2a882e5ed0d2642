#include "model/FlexerCatalogue.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

// The envelope-follower controls of a module band and the control builders they use.

namespace SheetEnvelopeHelpers
{
Corners roundedBy (float radius)
{
    return { radius, true, true, true, true };
}

/** Each of red, green and blue times 2/3, truncated; alpha kept. */
juce::Colour darkerShade (juce::Colour colour)
{
    const auto scale = [] (juce::uint8 channel) { return (juce::uint8) ((float) channel * 0.6666667f); };
    return juce::Colour (scale (colour.getRed()),
                         scale (colour.getGreen()),
                         scale (colour.getBlue()),
                         colour.getAlpha());
}
} // namespace SheetEnvelopeHelpers

juce::Colour ProductStyles::getSecondModuleBandColour (FlexerId id, Defs::Band band) const
{
    const auto bandIndex = static_cast<int> (band);
    if (isValidFlexerId (id) && bandIndex >= 0 && bandIndex < 3)
    {
        initFlexerConfigTable();
        return juce::Colour (getFlexerConfig (id).colours[static_cast<size_t> (4 + bandIndex)]);
    }
    return getModuleBandColour (NoFlexerId, band);
}

AttributeList ProductStyles::createEnvRangeSlider() const
{
    const auto& slider = RangeSliderControlAttributes::get();
    return { { slider.MINIMUM_DISTANCE, 0.05f },
             { slider.MINIMUM_MIDDLE_SIZE, 10 },
             { slider.HANDLE_SIZE, 8 },
             { slider.HANDLE_INDENT, 0 },
             { slider.BORDERS, juce::BorderSize<float> (0.0f, 10.0f, 0.0f, 10.0f) } };
}

AttributeList ProductStyles::createEnvRangeSliderTrack() const
{
    const auto& track = RangeSliderBackElementAttributes::get();
    return { { track.NORMAL, juce::Colour() },
             { track.OVER, m_colours.backgroundLight },
             { track.DOWN, m_colours.backgroundLighter },
             { track.DISABLED, juce::Colour() },
             { track.CORNERS, Corners{} },
             { track.LOW_OFFSET, 1 },
             { track.HIGH_OFFSET, -1 } };
}

AttributeList ProductStyles::createEnvRangeSliderSlot() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, m_colours.blackBack }, { back.CORNERS, SheetEnvelopeHelpers::roundedBy (1.5f) } };
}

AttributeList ProductStyles::createEnvRangeSliderRange (FlexerId id, Defs::Band band) const
{
    return { createBandRangeSliderRange (id, band),
             AttributeList{
                 { RangeSliderElementAttributes::get().HANDLE_CORNERS, SheetEnvelopeHelpers::roundedBy (1.5f) } } };
}

AttributeList ProductStyles::createEnvRangeSliderValue (bool leftAligned, FlexerId id, Defs::Band band) const
{
    const auto& label = LabelElementAttributes::get();
    const auto flags = leftAligned ? juce::Justification::topLeft : juce::Justification::topRight;
    const AttributeList coloured{ AttributeList{ { label.FONT, 1 },
                                                 { label.JUSTIFICATION, juce::Justification (flags) } },
                                  createOnColouredLabel (getModuleBandColour (id, band)) };
    return { coloured, AttributeList{ { label.DISABLED, m_colours.mutedText } } };
}

AttributeList ProductStyles::createEnvRangeSliderHandle() const
{
    return createBandRangeSliderHandle();
}

AttributeList ProductStyles::createEnvPanelBack() const
{
    return { createPlainButtonBackground(),
             AttributeList{ { BackgroundElementAttributes::get().CORNERS, Corners{} } } };
}

AttributeList ProductStyles::createEnvPanelBox() const
{
    return { { BoxAttributes::get().BACK, m_colours.lfoPanelBack } };
}

AttributeList ProductStyles::createEnvFollowButtonBack() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return {
        { back.NORMAL, c.sectionBack }, { back.OVER, c.viewBackOver },    { back.DOWN, c.flexerButtonBackDrag },
        { back.ON, c.sectionBack },     { back.ON_OVER, c.viewBackOver }, { back.ON_DOWN, c.flexerButtonBackDrag }
    };
}

AttributeList ProductStyles::createEnvSliderBar (FlexerId id, Defs::Band band, bool active) const
{
    return createSliderBar (id, band, active);
}

AttributeList ProductStyles::createEnvSliderSlot (bool active) const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, active ? m_colours.blackBack : m_colours.darkBack },
             { back.CORNERS, SheetEnvelopeHelpers::roundedBy (1.5f) } };
}

AttributeList ProductStyles::createEnvSliderValue (FlexerId id, Defs::Band band, bool active) const
{
    const auto& label = LabelElementAttributes::get();
    return { createControlValue (id, band, active),
             AttributeList{ { label.FONT, 7 },
                            { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) } } };
}

AttributeList ProductStyles::createLargeEnvSliderValue (FlexerId id, Defs::Band band, bool active) const
{
    const auto& label = LabelElementAttributes::get();
    return { createControlValue (id, band, active),
             AttributeList{ { label.FONT, 7 },
                            { label.JUSTIFICATION, juce::Justification (juce::Justification::centredTop) } } };
}

AttributeList ProductStyles::createLargeEnvSliderIcon (bool active) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, active ? c.text : c.dimText },
             { svg.OVER, active ? c.textOver : c.dimTextOver },
             { svg.DOWN, active ? c.textDown : c.dimTextDown } };
}

AttributeList ProductStyles::createLargeEnvSliderSlot() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.CORNERS, SheetEnvelopeHelpers::roundedBy (1.5f) }, { back.NORMAL, m_colours.blackBack } };
}

AttributeList ProductStyles::createLargeEnvSliderBack() const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, m_colours.background },
             { back.OVER, m_colours.backgroundOver },
             { back.DOWN, m_colours.backgroundDown } };
}

AttributeList ProductStyles::createLargeEnvSliderCenter() const
{
    return createPlainButtonBackground();
}

AttributeList ProductStyles::createFlipIconButtonBack (FlexerId id, Defs::Band band, bool moduleColoured) const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    const auto m = getModuleBandColour (id, band);
    return { createPlainButtonBackground(),
             AttributeList{ { back.CORNERS, Corners{} },
                            { back.ON, moduleColoured ? c.makeOn (m) : c.controlBack },
                            { back.ON_OVER, moduleColoured ? c.makeOnOver (m) : c.controlBackOver },
                            { back.ON_DOWN, moduleColoured ? c.makeOnDown (m) : c.controlBackDown } } };
}

AttributeList ProductStyles::createFlipIconButtonIcon (FlexerId id, Defs::Band band, bool moduleColoured) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { createOnColouredIcon (getModuleBandColour (id, band)),
             AttributeList{ { svg.ON, moduleColoured ? c.deepBack : c.background },
                            { svg.ON_OVER, moduleColoured ? c.pureBlack : c.backgroundLight },
                            { svg.ON_DOWN, moduleColoured ? c.pureBlackAlt : c.backgroundLighter } } };
}

AttributeList ProductStyles::createEnvFollowerIcon (FlexerId id, Defs::Band band) const
{
    return createOnColouredIcon (getModuleBandColour (id, band));
}

AttributeList
ProductStyles::createEnvFollowerMeter (FlexerId id, Defs::Band band, bool moduleColoured, bool leftSide) const
{
    const auto& meter = MeterElementAttributes::get();
    const auto x = moduleColoured ? getSecondModuleBandColour (id, band) : m_colours.dimTextOn;
    return { { meter.ABOVE, x },
             { meter.NORMAL, SheetEnvelopeHelpers::darkerShade (x) },
             { meter.CORNERS, Corners{ 1.5f, leftSide, ! leftSide, ! leftSide, leftSide } } };
}

AttributeList ProductStyles::createEnvFollowerBipolarMeter (FlexerId id, Defs::Band band, bool moduleColoured) const
{
    const auto& meter = MeterElementAttributes::get();
    const auto x = moduleColoured ? getModuleBandColour (id, band) : m_colours.dimTextOn;
    return { { meter.ABOVE, x }, { meter.NORMAL, x }, { meter.CORNERS, SheetEnvelopeHelpers::roundedBy (1.5f) } };
}

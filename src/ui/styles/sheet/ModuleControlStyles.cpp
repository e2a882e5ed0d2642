#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/sheet/SheetHelpers.h"

// The parts of module controls: selectors, backgrounds, captions, values, slots, bars, handles and icons.

namespace SheetControlHelpers
{
/** A copy of `list` without the hover and press colours of the ON state. */

Palette handlePalette (juce::Colour state, juce::Colour shade, juce::Colour text)
{
    return { { 1, state }, { 0, shade }, { 2, text } };
}
} // namespace SheetControlHelpers

AttributeList ProductStyles::createSelectorButtonBackground() const
{
    const auto& back = BackgroundElementAttributes::get();
    return {
        SheetHelpers::withoutOnHover (createPlainButtonBackground(), back.ON_OVER, back.ON_DOWN),
        AttributeList{ { back.NORMAL, juce::Colour() }, { back.ON, juce::Colour() }, { back.CORNERS, Corners{} } }
    };
}

AttributeList ProductStyles::makeSelectorLabel (int sizeIndex, FlexerId id, Defs::Band band, bool active) const
{
    const auto& label = LabelElementAttributes::get();
    const auto colours = active ? createOnColouredLabel (getModuleBandColour (id, band)) : createDimLabelColours();
    return { AttributeList{ { label.FONT, sizeIndex },
                            { label.BORDERS, juce::BorderSize<float> (2.0f, 4.0f, 2.0f, 4.0f) },
                            { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) } },
             SheetHelpers::withoutOnHover (colours, label.ON_OVER, label.ON_DOWN) };
}

AttributeList ProductStyles::createIconSelectorLabel (FlexerId id, Defs::Band band, bool active) const
{
    return makeSelectorLabel (7, id, band, active);
}

AttributeList ProductStyles::createSelectorButtonLabel (FlexerId id, Defs::Band band, bool active) const
{
    return makeSelectorLabel (1, id, band, active);
}

AttributeList ProductStyles::createControlBackground (bool lighter) const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    return { { back.NORMAL, lighter ? c.viewBack : c.displayBack },
             { back.OVER, lighter ? c.viewBackOver : c.displayBackOver },
             { back.DOWN, lighter ? c.viewBackDown : c.displayBackDown },
             { back.ON, back.NORMAL },
             { back.ON_OVER, back.OVER },
             { back.ON_DOWN, back.DOWN },
             { back.DISABLED, lighter ? c.viewBackDisabled : c.displayBackDisabled } };
}

AttributeList ProductStyles::createControlCaption (FlexerId id, Defs::Band band, bool active) const
{
    return { AttributeList{ { LabelElementAttributes::get().FONT, 1 } },
             active ? createSecondaryLabelColours (getModuleBandColour (id, band)) : createDimLabelColours() };
}

AttributeList ProductStyles::createSliderSlot (bool darker, bool black) const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto colour = black ? m_colours.blackBack : (darker ? m_colours.darkBack : m_colours.backgroundLight);
    return { { back.NORMAL, colour }, { back.CORNERS, Corners{ Corners::halfOfShorterSide, true, true, true, true } } };
}

AttributeList ProductStyles::createSliderBar (FlexerId id, Defs::Band band, bool active) const
{
    const auto& bar = BarElementAttributes::get();
    return { { bar.CORNERS, Corners{ Corners::halfOfShorterSide, true, true, true, true } },
             { bar.ADAPT_CORNERS, true },
             { bar.NORMAL, active ? getModuleBandColour (id, band) : m_colours.dimTextOn } };
}

AttributeList ProductStyles::createControlValue (FlexerId id, Defs::Band band, bool active) const
{
    return { AttributeList{ { LabelElementAttributes::get().FONT, 4 } },
             active ? createOnColouredLabel (getModuleBandColour (id, band)) : createDimLabelColours() };
}

AttributeList ProductStyles::createControlIcon (FlexerId id, Defs::Band band, bool active) const
{
    return active ? createOnColouredIcon (getModuleBandColour (id, band)) : createDimIconColours();
}

AttributeList ProductStyles::createSliderHandle (bool active) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    const auto handle = [&c] (juce::Colour state)
    { return SheetControlHelpers::handlePalette (state, c.iconShade, c.text); };
    if (active)
        return { { svg.NORMAL, handle (c.text) },          { svg.OVER, handle (c.textOver) },
                 { svg.DOWN, handle (c.textDown) },        { svg.ON, handle (c.text) },
                 { svg.ON_OVER, handle (c.textOver) },     { svg.ON_DOWN, handle (c.textDown) },
                 { svg.DISABLED, handle (c.textDisabled) } };
    return { { svg.NORMAL, handle (c.dimText) },          { svg.OVER, handle (c.dimTextOver) },
             { svg.DOWN, handle (c.dimTextDown) },        { svg.ON, handle (c.dimText) },
             { svg.ON_OVER, handle (c.dimTextOver) },     { svg.ON_DOWN, handle (c.dimTextDown) },
             { svg.DISABLED, handle (c.dimTextDisabled) } };
}

AttributeList ProductStyles::createSliderValueLabel (bool active) const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    const auto normal = active ? c.text : c.dimText;
    const auto other = active ? c.textOver : c.dimTextOver;
    return { AttributeList{ { label.FONT, 4 },
                            { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) },
                            { label.BORDERS, juce::BorderSize<float> (2.0f, 4.0f, 2.0f, 4.0f) } },
             AttributeList{ { label.NORMAL, normal },
                            { label.OVER, other },
                            { label.DOWN, other },
                            { label.ON, other },
                            { label.ON_OVER, other },
                            { label.ON_DOWN, other },
                            { label.DISABLED, active ? c.textDisabled : c.dimTextDisabled } } };
}

AttributeList ProductStyles::createSliderHandleIcon (FlexerId id, Defs::Band band, bool active) const
{
    const auto& svg = SvgElementAttributes::get();
    if (active)
        return { { svg.NORMAL, m_colours.blackBack }, { svg.ON, getModuleBandColour (id, band) } };
    return { { svg.NORMAL, m_colours.backgroundLight }, { svg.ON, m_colours.dimTextOn } };
}

AttributeList ProductStyles::createLiquidControlIcon (FlexerId, Defs::Band, bool active) const
{
    if (active)
        return createIcon();
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    return { { svg.NORMAL, c.dimText },          { svg.OVER, c.dimTextOver },
             { svg.DOWN, c.dimTextDown },        { svg.ON, svg.NORMAL },
             { svg.ON_OVER, svg.OVER },          { svg.ON_DOWN, svg.DOWN },
             { svg.DISABLED, c.dimTextDisabled } };
}

AttributeList ProductStyles::createBandLabel (FlexerId id, Defs::Band band, bool active) const
{
    const auto& label = LabelElementAttributes::get();
    const AttributeList centred{ juce::Justification (juce::Justification::centred) };
    if (! active)
        return { centred, createDimLabelColours() };
    return { AttributeList{ centred, createOnColouredLabel (getModuleBandColour (id, band)) },
             AttributeList{ { label.NORMAL, m_colours.secondaryText }, { label.OVER, m_colours.secondaryTextOver } } };
}

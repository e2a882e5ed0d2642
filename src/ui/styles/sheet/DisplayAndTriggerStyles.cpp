#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/sheet/SheetHelpers.h"

// Module editor panels and read-outs, the audio-trigger panel and the master slider.

namespace SheetDisplayHelpers
{

/** Which corners a scope selector choice rounds: one side's two corners, none, or all. */
Corners cornersFor (Corners::Target target)
{
    switch (static_cast<int> (target))
    {
        case 0:
            return { 3.0f, true, true, false, false };
        case 1:
            return { 3.0f, false, true, true, false };
        case 2:
            return { 3.0f, false, false, true, true };
        case 3:
            return { 3.0f, true, false, false, true };
        case 4:
            return { 3.0f, false, false, false, false };
        default:
            return { 3.0f, true, true, true, true };
    }
}
} // namespace SheetDisplayHelpers

AttributeList ProductStyles::createFlexerUi() const
{
    const auto& ui = FlexerUiAttributes::get();
    return { { BoxAttributes::get().BACK, juce::Colour() },
             { ui.INACTIVE_OVERLAY, m_colours.inactiveOverlay },
             { ui.BYPASS_OVERLAY, m_colours.bypassOverlay } };
}

AttributeList ProductStyles::createFlexerPanelBox() const
{
    return { { BoxAttributes::get().BACK, m_colours.panelBack } };
}

AttributeList ProductStyles::createNoiseFlexerUi() const
{
    return { { NoiseFlexerUiAttributes::get().MISSING_NOISE_HINT, m_colours.errorText } };
}

AttributeList ProductStyles::createReverbFlexerUi() const
{
    return { { ReverbFlexerUiAttributes::get().MISSING_REVERB_HINT, m_colours.errorText } };
}

AttributeList ProductStyles::createDriveTransferCurveDisplay (FlexerId id, Defs::Band band) const
{
    const auto& display = DriveTransferCurveDisplayAttributes::get();
    return { { display.BACK, m_colours.displayBack },
             { display.AXIS, m_colours.sectionBack },
             { display.CURVE_BACKGROUND, m_colours.secondaryText },
             { display.CURVE_CURRENT_LEVEL, getModuleBandColour (id, band) } };
}

AttributeList ProductStyles::createVectorScopeView (FlexerId id, Defs::Band band) const
{
    const auto& scope = VectorScopeViewAttributes::get();
    return { { scope.BACKGROUND, m_colours.viewBack },
             { scope.TRACE_INITIAL, juce::Colour (0xffffffff) },
             { scope.TRACE_FADED, getModuleBandColour (id, band) },
             { scope.GRID, juce::Colour (0x1affffff) } };
}

AttributeList ProductStyles::createWaveTimeOffset() const
{
    const auto& offset = WaveTimeOffsetAttributes::get();
    return { { offset.BACKGROUND, m_colours.viewBack },
             { offset.OSCILLOSCOPE, juce::Colour (0x12ffffff) },
             { offset.GRID, juce::Colour (0x1affffff) },
             { offset.CURRENT_POSITION, juce::Colour (0xffffffff).withBrightness (0.8f) },
             { offset.POINTER, juce::Colour (0xffeb3e3f) },
             { offset.POINTER_PAST_END, juce::Colour (0xff666666) } };
}

AttributeList ProductStyles::createWaveTimeBackground() const
{
    const auto& background = WaveTimeBackgroundAttributes::get();
    return { { background.LINE, juce::Colour (0x16ffffff) }, { background.PATTERN, juce::Colour (0x10b6b6b6) } };
}

AttributeList ProductStyles::createTimeWaveLabel (FlexerId id, Defs::Band band) const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, 4 },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::right) },
             { label.NORMAL, m_colours.makeOn (getModuleBandColour (id, band)) } };
}

AttributeList ProductStyles::createImpulseResponseView() const
{
    const auto& view = ImpulseResponseViewAttributes::get();
    // The envelope and the tail stand out at the 3:1 contrast a read-out needs: the envelope a mid grey on the display's
    // black, the tail nearly white inside it and a paler white where it leaves it.
    return { { view.BACKGROUND, m_colours.displayBack },
             { view.IR, m_colours.panelBack.brighter (0.4f) },
             { view.OSCILLOSCOPE, juce::Colour (0xccffffff) },
             { view.OSCILLOSCOPE_CLIPPED, juce::Colour (0x80ffffff) },
             { view.BORDERS, juce::BorderSize<float> (2.0f, 0.0f, 2.0f, -1.0f) },
             { view.CORNERS, Corners{ 3.0f, false, false, true, true } } };
}

AttributeList ProductStyles::createFilterTransferFunctionDisplay (FlexerId id, Defs::Band band) const
{
    const auto& display = FilterTransferFunctionDisplayAttributes::get();
    const auto m = getModuleBandColour (id, band);
    return { { display.BACK, m_colours.displayBack },
             { display.AREA, m.withMultipliedAlpha (0.2f) },
             { display.OUTLINE, m } };
}

AttributeList ProductStyles::createFilterWaveHighlight() const
{
    return { { BackgroundElementAttributes::get().NORMAL, juce::Colour (0x1aec7811) } };
}

AttributeList ProductStyles::createZeroBreakpointMarkerLine (FlexerId id, Defs::Band band) const
{
    const auto& marker = ZeroBreakpointMarkerLineAttributes::get();
    return { { marker.MARKER, getModuleBandColour (id, band) },
             { marker.HOVERED_MARKER, juce::Colour (0xffffffff) },
             { marker.HOVERED_OUTLINE, juce::Colour (0xff000000) } };
}

AttributeList ProductStyles::createScopeSelectorLabel (FlexerId id, Defs::Band band) const
{
    const auto& label = LabelElementAttributes::get();
    return { SheetHelpers::withoutOnHover (createOnColouredLabel (getModuleBandColour (id, band)),
                                           label.ON_OVER,
                                           label.ON_DOWN),
             AttributeList{ { label.JUSTIFICATION, juce::Justification (juce::Justification::centred) },
                            { label.FONT, 4 },
                            { label.DISABLED, m_colours.dimText } } };
}

AttributeList ProductStyles::createScopeSelectorBack (Corners::Target target) const
{
    const auto& back = BackgroundElementAttributes::get();
    return { SheetHelpers::withoutOnHover (createPlainButtonBackground(), back.ON_OVER, back.ON_DOWN),
             AttributeList{ { back.CORNERS, SheetDisplayHelpers::cornersFor (target) } } };
}

AttributeList ProductStyles::createParameterDot (FlexerId id, Defs::Band band) const
{
    return { { SvgBoxAttributes::get().PALETTE, getModuleBandColour (id, band) } };
}

AttributeList ProductStyles::createAudioTriggerPanelTitle() const
{
    const auto& label = LabelElementAttributes::get();
    return { { label.FONT, OptionalFont (juce::Font ("Verdana", 15.0f, juce::Font::bold)) },
             { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) },
             { label.NORMAL, juce::Colour (0xffbababe) } };
}

AttributeList ProductStyles::createAudioTriggerGraphBox() const
{
    const auto& box = BoxAttributes::get();
    return { { box.CORNERS, Corners{} }, { box.BACK, m_colours.deepBack } };
}

AttributeList ProductStyles::createAudioTriggerFloatingGraph() const
{
    const auto& graph = AudioTriggerFloatingGraphAttributes::get();
    return { { graph.THRESHOLD, m_colours.text },
             { graph.PULSE, m_colours.greyButton },
             { graph.BELOW_TRIGGER, m_colours.text },
             { graph.ABOVE_TRIGGER, getAccentColour() },
             { graph.TRIGGER_MARK, getAccentColour() } };
}

AttributeList ProductStyles::createAudioTriggerSnapshotGraph() const
{
    const auto& graph = AudioTriggerSnapshotGraphAttributes::get();
    return { { graph.THRESHOLD, m_colours.text },       { graph.PULSE, m_colours.greyButton },
             { graph.BELOW_TRIGGER, m_colours.text },   { graph.ABOVE_TRIGGER, getAccentColour() },
             { graph.TRIGGER_MARK, getAccentColour() }, { graph.FLASH_FRAME, getAccentColour() } };
}

AttributeList ProductStyles::createMasterSliderBack() const
{
    const auto& back = BackgroundElementAttributes::get();
    const auto& c = m_colours;
    const AttributeList withCorners{ AttributeList{ { back.CORNERS, Corners{} } }, createPlainButtonBackground() };
    return { withCorners,
             AttributeList{ { back.NORMAL, c.buttonBack },
                            { back.OVER, c.buttonBackOver },
                            { back.DOWN, c.buttonBackDown },
                            { back.DISABLED, c.buttonBackDisabled } } };
}

AttributeList ProductStyles::createMasterSliderSlot (bool normal) const
{
    const auto& back = BackgroundElementAttributes::get();
    return { { back.NORMAL, normal ? m_colours.blackBack : m_colours.darkBack.overlaidWith (m_colours.bypassOverlay) },
             { back.CORNERS, Corners{ 1.5f, true, true, true, true } } };
}

AttributeList ProductStyles::createMasterSliderValue (FlexerId id, Defs::Band band, bool normal) const
{
    const auto& label = LabelElementAttributes::get();
    const AttributeList value{
        createControlValue (id, band, normal),
        AttributeList{ { label.FONT, 7 }, { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) } }
    };
    if (normal)
        return value;
    return { value,
             AttributeList{ { label.NORMAL, m_colours.mutedText },
                            { label.OVER, m_colours.mutedTextOver },
                            { label.DOWN, m_colours.mutedTextDown } } };
}

AttributeList ProductStyles::createMasterSliderCaption (FlexerId id, Defs::Band band, bool normal) const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    const AttributeList base{ { label.FONT, 1 },
                              { label.JUSTIFICATION, juce::Justification (juce::Justification::topLeft) } };
    if (! normal)
        return { base,
                 AttributeList{ { label.NORMAL, c.mutedText },
                                { label.OVER, c.mutedTextOver },
                                { label.DOWN, c.mutedTextDown },
                                { label.ON, c.secondaryText },
                                { label.ON_OVER, c.secondaryText },
                                { label.ON_DOWN, c.secondaryText },
                                { label.DISABLED, c.secondaryText } } };

    const auto m = getModuleBandColour (id, band);
    return { base,
             AttributeList{ { label.NORMAL, c.itemText },
                            { label.OVER, c.itemTextOver },
                            { label.DOWN, c.makeSecondaryDown (m) },
                            { label.ON, c.itemText },
                            { label.ON_OVER, c.itemTextOver },
                            { label.ON_DOWN, c.makeSecondaryDown (m) },
                            { label.DISABLED, c.itemTextDisabled } } };
}

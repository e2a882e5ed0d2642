#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"

// The module wave editor, the wave tool buttons and the LFO and trigger panels.

namespace SheetWaveHelpers
{
juce::Colour at (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

/** The look of a wave when its module is bypassed. */
juce::Colour bypassed (juce::Colour colour)
{
    return colour.withMultipliedSaturation (0.1f).withMultipliedBrightness (0.8f);
}

juce::Colour dimmed (juce::Colour colour, float saturation, float brightness)
{
    return colour.withMultipliedSaturation (saturation).withMultipliedBrightness (brightness);
}
} // namespace SheetWaveHelpers

AttributeList ProductStyles::createWaveGrid() const
{
    const auto& grid = WaveGridAttributes::get();
    const auto wide = SheetWaveHelpers::at (juce::Colour (0xff212121).withMultipliedBrightness (2.4f), 0x66);
    return { { grid.NARROW, SheetWaveHelpers::at (juce::Colour (0xff151516).withMultipliedBrightness (1.75f), 0x80) },
             { grid.MEDIUM, SheetWaveHelpers::at (juce::Colour (0xff212121).withMultipliedBrightness (2.0f), 0x66) },
             { grid.WIDE_VERTICAL, wide },
             { grid.WIDE_HORIZONTAL, wide } };
}

AttributeList ProductStyles::createPitchWaveGrid() const
{
    const auto& grid = WaveGridAttributes::get();
    return { createWaveGrid(),
             AttributeList{
                 { grid.PERFECT_FIFTH,
                   SheetWaveHelpers::at (juce::Colour (0xff212121).withMultipliedBrightness (2.4f), 0x66) },
                 { grid.WIDE_HORIZONTAL,
                   SheetWaveHelpers::at (juce::Colour (0xff212121).withMultipliedBrightness (3.0f), 0x80) } } };
}

AttributeList ProductStyles::makeWaveCurve (juce::Colour m) const
{
    const auto& curve = WaveCurveAttributes::get();
    const auto off = SheetWaveHelpers::bypassed (m);
    return { { curve.WAVE, m },
             { curve.WAVE_BYPASSED, off },
             { curve.WAVE_NO_PHASE, m },
             { curve.WAVE_NO_PHASE_BYPASSED, off },
             { curve.WAVE_NO_PHASE_STRECHED, SheetWaveHelpers::dimmed (m, 0.8f, 0.7f) },
             { curve.WAVE_NO_PHASE_STRECHED_BYPASSED, SheetWaveHelpers::dimmed (off, 0.8f, 0.7f) },
             { curve.WAVE_RUNNING_LIGHT_PEAK, juce::Colour (0xffffffff) },
             { curve.WAVE_IN_BORDER, SheetWaveHelpers::dimmed (m, 0.4f, 0.3f) },
             { curve.WAVE_IN_BORDER_BYPASSED, SheetWaveHelpers::dimmed (off, 0.4f, 0.3f) } };
}

AttributeList ProductStyles::createWaveCurve (FlexerId id, Defs::Band band) const
{
    return makeWaveCurve (getModuleBandColour (id, band));
}

AttributeList ProductStyles::createSiblingBandWaveCurve (FlexerId id, Defs::Band band) const
{
    return makeWaveCurve (SheetWaveHelpers::at (getModuleBandColour (id, band), 0x73).withMultipliedBrightness (0.5f));
}

AttributeList ProductStyles::createSiblingLaneWaveCurve (FlexerId id, Defs::Band band) const
{
    return makeWaveCurve (SheetWaveHelpers::at (getModuleBandColour (id, band), 0x40).withMultipliedBrightness (0.5f));
}

AttributeList ProductStyles::createForeignWaveCurve (FlexerId id, Defs::Band band) const
{
    return makeWaveCurve (SheetWaveHelpers::at (getModuleBandColour (id, band), 0x26).withMultipliedBrightness (0.5f));
}

AttributeList ProductStyles::createWaveSelection (FlexerId id, Defs::Band band) const
{
    const auto& selection = WaveSelectionAttributes::get();
    const auto m = getModuleBandColour (id, band);
    return { { selection.OUTLINE, SheetWaveHelpers::at (m, 0xb2) },
             { selection.FILL, SheetWaveHelpers::at (m, 0x1f) },
             { selection.HANDLE_OUTLINE, juce::Colour (0xff000000) },
             { selection.HANDLE_FILL, juce::Colour (0xffffffff) } };
}

AttributeList ProductStyles::createWaveControl (FlexerId id, Defs::Band band) const
{
    const auto& wave = WaveControlAttributes::get();
    const auto m = getModuleBandColour (id, band);
    const auto off = SheetWaveHelpers::bypassed (m);
    const auto white = juce::Colour (0xffffffff);
    return { { wave.WAVE, m },
             { wave.PEN_PATH, juce::Colour (0xffdddddd) },
             { wave.PEN_BACKGROUND_LINE, SheetWaveHelpers::at (white, 0x33) },
             { wave.PEN_BACKGROUND, SheetWaveHelpers::at (white, 0x1a) },
             { wave.CROSSHAIRS, SheetWaveHelpers::at (white, 0x66) },
             { wave.CURVE_HANDLE_SELECTION, SheetWaveHelpers::at (m.withBrightness (1.0f), 0x66) },
             { wave.CURVE_HANDLE_SELECTION_BYPASS, SheetWaveHelpers::at (off.withBrightness (1.0f), 0x66) },
             { wave.CURVE_HANDLE_SELECTION_CLICKED, SheetWaveHelpers::at (m.withBrightness (1.0f), 0xb2) },
             { wave.CURVE_HANDLE_SELECTION_CLICKED_BYPASS, SheetWaveHelpers::at (off.withBrightness (1.0f), 0xb2) },
             { wave.CURVE_HANDLE_POINT_1, juce::Colour (0xffe0e0e0) },
             { wave.CURVE_HANDLE_POINT_2, juce::Colour (0xf0ffffff) },
             { wave.CURVE_HANDLE_POINT_3, juce::Colour (0xf0ffffff) },
             { wave.CURVE_HANDLE_POINT_CONTOUR, juce::Colour (0x99000000) },
             { wave.HOVER_LABEL_BACK, m_colours.hoverLabelBack },
             { wave.HOVER_LABEL_TEXT, m_colours.hoverLabelText } };
}

AttributeList ProductStyles::createWaveXLabels() const
{
    const auto& labels = WaveXLabelsAttributes::get();
    const auto margins = StyleConstants::waveAreaInsets();
    return { { labels.FONT, 0 },
             { labels.TEXT, m_colours.axisLabelText },
             { labels.BORDERS,
               juce::BorderSize<float> (0.0f, (float) margins.getLeft(), 0.0f, (float) margins.getRight()) },
             { labels.LEFT_INDENT, margins.getLeft() - 6 },
             { labels.RIGHT_INDENT, margins.getRight() - 9 } };
}

AttributeList ProductStyles::createDisplayWaveXLabels() const
{
    return { createWaveXLabels(), AttributeList{ { WaveXLabelsAttributes::get().TEXT, m_colours.waveLabelText } } };
}

AttributeList ProductStyles::createWaveYLabels() const
{
    const auto& labels = WaveYLabelsAttributes::get();
    const auto margins = StyleConstants::waveAreaInsets();
    return { { labels.FONT, 0 },
             { labels.TEXT, m_colours.axisLabelText },
             { labels.BORDERS,
               juce::BorderSize<float> ((float) margins.getTop(), 0.0f, (float) margins.getBottom(), 0.0f) },
             { labels.TOP_INDENT, 9 },
             { labels.JUSTIFICATION, juce::Justification (juce::Justification::right) } };
}

AttributeList ProductStyles::createDisplayWaveYLabels() const
{
    return { createWaveYLabels(), AttributeList{ { WaveYLabelsAttributes::get().TEXT, m_colours.waveLabelText } } };
}

AttributeList ProductStyles::createWavePhaseSlider() const
{
    const auto& slider = WavePhaseSliderAttributes::get();
    const auto& c = m_colours;
    return { { slider.MARKER, c.text },
             { slider.MARKER_OVER, c.textDown },
             { slider.MARKER_DOWN, c.textDown },
             { slider.MARKER_Y_INDENT, 20 },
             { slider.MARKER_BACK, c.controlBack },
             { slider.MARKER_BACK_OVER, c.controlBackOver },
             { slider.MARKER_BACK_DOWN, c.controlBackDown },
             { slider.MARKER_BACK_CORNERS, Corners{ 2.0f, true, false, false, true } },
             { slider.OVERLAY, c.markerOverlay },
             { slider.BORDERS, juce::BorderSize<float> (0.0f, 0.0f, 0.0f, 8.0f) } };
}

AttributeList ProductStyles::createWaveEditorButtonBackground() const
{
    return { createPlainButtonBackground(),
             AttributeList{ { BackgroundElementAttributes::get().CORNERS, Corners{} } } };
}

AttributeList ProductStyles::createWaveButtonLabel() const
{
    return { createLfoButtonLabel(), AttributeList{ { LabelElementAttributes::get().FONT, 7 } } };
}

AttributeList ProductStyles::createToolButtonIcon (FlexerId id, Defs::Band band) const
{
    return { createOnColouredIcon (getModuleBandColour (id, band)),
             AttributeList{ { SvgElementAttributes::get().DISABLED, m_colours.dimText } } };
}

AttributeList ProductStyles::createToolButtonBackground (FlexerId, Defs::Band) const
{
    return { createPlainButtonBackground(),
             AttributeList{ { BackgroundElementAttributes::get().CORNERS, Corners{} } } };
}

AttributeListSet ProductStyles::createToolButtonIconPair (FlexerId id, Defs::Band band) const
{
    const auto& svg = SvgElementAttributes::get();
    const auto& c = m_colours;
    const auto m = getModuleBandColour (id, band);
    const auto clearWhite = juce::Colour (0x00ffffff);
    const auto withClear = [clearWhite] (juce::Colour first) { return Palette{ { 0, first }, { 1, clearWhite } }; };
    const auto twice = [] (juce::Colour first) { return Palette{ { 0, first }, { 1, first } }; };
    return { AttributeList{ { svg.NORMAL, withClear (c.text) },
                            { svg.OVER, withClear (c.textOver) },
                            { svg.DOWN, withClear (c.textDown) },
                            { svg.ON, withClear (c.makeOn (m)) },
                            { svg.ON_OVER, withClear (c.makeOnOver (m)) },
                            { svg.ON_DOWN, withClear (c.makeOnDown (m)) },
                            { svg.DISABLED, withClear (c.dimText) } },
             AttributeList{ { svg.NORMAL, twice (c.text) },
                            { svg.OVER, twice (c.textOver) },
                            { svg.DOWN, twice (c.textDown) },
                            { svg.ON, twice (c.makeOn (m)) },
                            { svg.ON_OVER, twice (c.makeOnOver (m)) },
                            { svg.ON_DOWN, twice (c.makeOnDown (m)) },
                            { svg.DISABLED, twice (c.dimText) } } };
}

AttributeListSet ProductStyles::createToolButtonBackgroundPair (FlexerId id, Defs::Band band) const
{
    return { createToolButtonBackground (id, band), createToolButtonBackground (id, band) };
}

AttributeList ProductStyles::createLfoButtonBackground() const
{
    return createPlainButtonBackground();
}

AttributeList ProductStyles::createLfoLeftButtonBackground() const
{
    return { createPlainButtonBackground(),
             AttributeList{
                 { BackgroundElementAttributes::get().CORNERS, Corners{ 3.0f, true, false, false, true } } } };
}

AttributeList ProductStyles::createLfoPanelBox (bool roundLeft, bool roundRight) const
{
    const auto& box = BoxAttributes::get();
    return { { box.BACK, m_colours.lfoPanelBack },
             { box.CORNERS, Corners{ 3.0f, roundLeft, roundRight, roundRight, roundLeft } } };
}

AttributeList ProductStyles::createLfoModuleIcon (FlexerId id, Defs::Band band) const
{
    return createOnColouredIcon (getModuleBandColour (id, band));
}

AttributeList ProductStyles::createLfoIcon (FlexerId id, Defs::Band band) const
{
    return { createOnColouredIcon (getModuleBandColour (id, band)),
             AttributeList{ { SvgElementAttributes::get().DISABLED, juce::Colour (0x00ffffff) } } };
}

AttributeList ProductStyles::createLfoPlainIcon() const
{
    return createIcon();
}

AttributeList ProductStyles::createLfoButtonLabel() const
{
    const auto& label = LabelElementAttributes::get();
    const auto& c = m_colours;
    return { { label.JUSTIFICATION, juce::Justification (juce::Justification::centredLeft) },
             { label.FONT, 4 },
             { label.NORMAL, c.text },
             { label.OVER, c.textOver },
             { label.DOWN, c.textDown },
             { label.ON, c.textDown },
             { label.DISABLED, c.textDisabled } };
}

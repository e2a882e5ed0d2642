#include "SheetTestHelpers.h"
#include "model/FlexerCatalogue.h"
#include "ui/styles/StyleWrapper.h"

#include <gtest/gtest.h>

TEST (WaveEditorStyles, WaveCurvesTakeTheModuleBandColourOrItsFallback)
{
    BothPalettes sheets;
    const auto& curve = WaveCurveAttributes::get();
    for (const auto* styles : sheets.both())
    {
        EXPECT_EQ (colourIn (styles->createWaveCurve (NoFlexerId, Defs::Band::low), curve.WAVE),
                   styles->getColours().text);
        EXPECT_EQ (colourIn (styles->createWaveCurve (NoFlexerId, Defs::Band::mid), curve.WAVE).getARGB(), 0xffec7811u);
    }

    const auto& styles = sheets.standard;
    const auto m = juce::Colour (getFlexerConfig (VolumeFlexerId).colours[3]);
    const auto wave = styles.createWaveCurve (VolumeFlexerId, Defs::Band::high);
    const auto off = m.withMultipliedSaturation (0.1f).withMultipliedBrightness (0.8f);
    EXPECT_EQ (colourIn (wave, curve.WAVE), m);
    EXPECT_EQ (colourIn (wave, curve.WAVE_NO_PHASE_BYPASSED), off);
    EXPECT_EQ (colourIn (wave, curve.WAVE_IN_BORDER_BYPASSED),
               off.withMultipliedSaturation (0.4f).withMultipliedBrightness (0.3f));
    EXPECT_EQ (wave.size(), 9u);

    const std::pair<AttributeList (ProductStyles::*) (FlexerId, Defs::Band) const, int> siblings[] = {
        { &ProductStyles::createSiblingBandWaveCurve, 0x73 },
        { &ProductStyles::createSiblingLaneWaveCurve, 0x40 },
        { &ProductStyles::createForeignWaveCurve, 0x26 },
    };
    for (const auto& [style, alpha] : siblings)
    {
        const auto behind = (styles.*style) (VolumeFlexerId, Defs::Band::high);
        EXPECT_EQ (colourIn (behind, curve.WAVE), m.withAlpha ((juce::uint8) alpha).withMultipliedBrightness (0.5f));
        EXPECT_EQ (colourIn (behind, curve.WAVE).getAlpha(), alpha);
    }
}

TEST (WaveEditorStyles, GridsLabelsAndControl)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& grid = WaveGridAttributes::get();
    const auto plainGrid = styles.createWaveGrid();
    EXPECT_EQ (colourIn (plainGrid, grid.WIDE_HORIZONTAL), colourIn (plainGrid, grid.WIDE_VERTICAL));
    EXPECT_EQ (plainGrid.get (grid.NOTE_LINES), nullptr);
    const auto pitchGrid = styles.createPitchWaveGrid();
    EXPECT_EQ (colourIn (pitchGrid, grid.WIDE_HORIZONTAL).getAlpha(), 0x80);
    EXPECT_GT (colourIn (pitchGrid, grid.WIDE_HORIZONTAL).getBrightness(),
               colourIn (plainGrid, grid.WIDE_HORIZONTAL).getBrightness());
    EXPECT_NE (pitchGrid.get (grid.PERFECT_FIFTH), nullptr);

    const auto& x = WaveXLabelsAttributes::get();
    const auto xLabels = styles.createWaveXLabels();
    EXPECT_EQ (*xLabels.get (x.LEFT_INDENT), 6);
    EXPECT_EQ (*xLabels.get (x.RIGHT_INDENT), 4);
    EXPECT_EQ (*xLabels.get (x.BORDERS), juce::BorderSize<float> (0.0f, 12.0f, 0.0f, 13.0f));
    EXPECT_FLOAT_EQ (fontHeightIn (xLabels, x.FONT), 10.0f);
    EXPECT_EQ (colourIn (styles.createDisplayWaveXLabels(), x.TEXT), styles.getColours().waveLabelText);
    const auto yLabels = styles.createWaveYLabels();
    EXPECT_EQ (*yLabels.get (WaveYLabelsAttributes::get().BORDERS), juce::BorderSize<float> (16.0f, 0.0f, 11.0f, 0.0f));

    const auto& control = WaveControlAttributes::get();
    const auto wave = styles.createWaveControl (FilterFlexerId, Defs::Band::low);
    EXPECT_EQ (colourIn (wave, control.CURVE_HANDLE_POINT_2).getARGB(), 0xf0ffffffu);
    EXPECT_EQ (colourIn (wave, control.CURVE_HANDLE_SELECTION_CLICKED).getAlpha(), 0xb2);
    EXPECT_EQ (colourIn (wave, control.HOVER_LABEL_BACK).getARGB(), 0x90000000u);
    EXPECT_EQ (wave.size(), 15u);
}

TEST (WaveEditorStyles, ToolButtonsAndLfoPanel)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto pair = styles.createToolButtonBackgroundPair (DelayFlexerId, Defs::Band::mid);
    ASSERT_EQ (pair.size(), 2u);
    EXPECT_EQ (pair[0], pair[1]);
    EXPECT_EQ (pair[0], styles.createToolButtonBackground (NoFlexerId, Defs::Band::low));

    const auto& svg = SvgElementAttributes::get();
    const auto icons = styles.createToolButtonIconPair (NoFlexerId, Defs::Band::high);
    ASSERT_EQ (icons.size(), 2u);
    EXPECT_EQ (*icons[0].get (svg.ON), (Palette{ { 0, juce::Colour (0xffec7811) }, { 1, juce::Colour (0x00ffffff) } }));
    EXPECT_EQ (*icons[1].get (svg.DISABLED),
               (Palette{ { 0, styles.getColours().dimText }, { 1, styles.getColours().dimText } }));
    EXPECT_EQ (paletteIn (styles.createToolButtonIcon (NoFlexerId, Defs::Band::low), svg.DISABLED),
               styles.getColours().dimText);

    const auto& box = BoxAttributes::get();
    EXPECT_EQ (*styles.createLfoPanelBox (false, false).get (box.CORNERS),
               (Corners{ 3.0f, false, false, false, false }));
    EXPECT_EQ (*styles.createLfoPanelBox (true, true).get (box.CORNERS), Corners{});
    EXPECT_EQ (*styles.createLfoPanelBox (true, false).get (box.CORNERS), (Corners{ 3.0f, true, false, false, true }));
    EXPECT_FLOAT_EQ (fontHeightIn (styles.createWaveButtonLabel(), LabelElementAttributes::get().FONT), 13.2f);
    EXPECT_EQ (styles.createLfoPlainIcon(), styles.createIcon());
}

TEST (WaveEditorStyles, BoolPairStylesAreCachedPerArguments)
{
    ServiceProvider provider;
    StylesCache::registerIn (provider);
    provider.addService<StylesBase> (ServiceDomain::editor,
                                     std::make_unique<ProductStyles> (std::make_unique<Colours> (Colours::Default{})));
    const auto& a = StyleWrapper (&ProductStyles::createLfoPanelBox, { true, false }).resolve (provider);
    const auto& b = StyleWrapper (&ProductStyles::createLfoPanelBox, { false, true }).resolve (provider);
    const auto& c = StyleWrapper (&ProductStyles::createLfoPanelBox, { true, false }).resolve (provider);
    EXPECT_EQ (&a, &c);
    EXPECT_NE (&a, &b);
    const auto& set =
        StyleWrapper (&ProductStyles::createToolButtonIconPair, { PanFlexerId, Defs::Band::low }).resolve (provider);
    EXPECT_EQ (set.size(), 2u);
}

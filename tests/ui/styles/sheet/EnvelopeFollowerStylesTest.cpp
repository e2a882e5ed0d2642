#include "SheetTestHelpers.h"
#include "model/FlexerCatalogue.h"

#include <gtest/gtest.h>

TEST (EnvelopeFollowerStyles, ForwardersAddNothing)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    EXPECT_EQ (styles.createEnvRangeSliderHandle(), styles.createBandRangeSliderHandle());
    EXPECT_EQ (styles.createLargeEnvSliderCenter(), styles.createPlainButtonBackground());
    EXPECT_EQ (styles.createEnvSliderBar (VolumeFlexerId, Defs::Band::mid, true),
               styles.createSliderBar (VolumeFlexerId, Defs::Band::mid, true));

    auto active = styles.createEnvSliderSlot (true);
    const auto inactive = styles.createEnvSliderSlot (false);
    EXPECT_NE (active, inactive);
    active.set (BackgroundElementAttributes::get().NORMAL, styles.getColours().darkBack);
    EXPECT_EQ (active, inactive);
}

TEST (EnvelopeFollowerStyles, MetersTakeTheSecondBandColourAndItsDarkerShade)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& meter = MeterElementAttributes::get();
    const auto dim = styles.createEnvFollowerMeter (DynamicsFlexerId, Defs::Band::low, false, true);
    EXPECT_EQ (colourIn (dim, meter.ABOVE).getARGB(), 0xff5a5a5eu);
    EXPECT_EQ (colourIn (dim, meter.NORMAL).getARGB(), 0xff3c3c3eu);
    EXPECT_EQ (*dim.get (meter.CORNERS), (Corners{ 1.5f, true, false, false, true }));
    EXPECT_EQ (*styles.createEnvFollowerMeter (DynamicsFlexerId, Defs::Band::low, false, false).get (meter.CORNERS),
               (Corners{ 1.5f, false, true, true, false }));

    const auto second = juce::Colour (getFlexerConfig (DynamicsFlexerId).colours[5]);
    EXPECT_EQ (colourIn (styles.createEnvFollowerMeter (DynamicsFlexerId, Defs::Band::mid, true, true), meter.ABOVE),
               second);

    // No module has no second band colour in the catalogue: the meter takes the module band colour's fallback.
    EXPECT_EQ (
        colourIn (styles.createEnvFollowerMeter (NoFlexerId, Defs::Band::high, true, true), meter.ABOVE).getARGB(),
        0xffec7811u);

    const auto bipolar = styles.createEnvFollowerBipolarMeter (NoFlexerId, Defs::Band::low, true);
    EXPECT_EQ (colourIn (bipolar, meter.NORMAL), styles.getColours().text);
}

TEST (EnvelopeFollowerStyles, FlipButtonsAndValues)
{
    BothPalettes sheets;
    const auto& back = BackgroundElementAttributes::get();
    const auto& svg = SvgElementAttributes::get();
    for (const auto* styles : sheets.both())
    {
        const auto& c = styles->getColours();
        EXPECT_EQ (colourIn (styles->createFlipIconButtonBack (NoFlexerId, Defs::Band::low, true), back.ON), c.text);
        EXPECT_EQ (colourIn (styles->createFlipIconButtonBack (NoFlexerId, Defs::Band::mid, true), back.ON_OVER),
                   juce::Colour (0xffec7811).brighter (0.2f));
        EXPECT_EQ (colourIn (styles->createFlipIconButtonBack (NoFlexerId, Defs::Band::mid, false), back.ON),
                   c.controlBack);
        EXPECT_EQ (paletteIn (styles->createFlipIconButtonIcon (NoFlexerId, Defs::Band::mid, true), svg.ON),
                   c.deepBack);
        EXPECT_EQ (paletteIn (styles->createFlipIconButtonIcon (NoFlexerId, Defs::Band::mid, false), svg.ON_DOWN),
                   c.backgroundLighter);
    }

    const auto& styles = sheets.standard;
    const auto& label = LabelElementAttributes::get();
    const auto right = styles.createEnvRangeSliderValue (false, DynamicsFlexerId, Defs::Band::low);
    EXPECT_EQ (right.get (label.JUSTIFICATION)->getFlags(), juce::Justification::topRight);
    EXPECT_EQ (colourIn (right, label.DISABLED), styles.getColours().mutedText);
    EXPECT_FLOAT_EQ (
        fontHeightIn (styles.createLargeEnvSliderValue (DynamicsFlexerId, Defs::Band::low, false), label.FONT),
        13.2f);
    EXPECT_EQ (styles.createLargeEnvSliderValue (DynamicsFlexerId, Defs::Band::low, false)
                   .get (label.JUSTIFICATION)
                   ->getFlags(),
               juce::Justification::centredTop);
    EXPECT_EQ (*styles.createEnvRangeSliderRange (DynamicsFlexerId, Defs::Band::low)
                    .get (RangeSliderElementAttributes::get().HANDLE_CORNERS),
               (Corners{ 1.5f, true, true, true, true }));
}

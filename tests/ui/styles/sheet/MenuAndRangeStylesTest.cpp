#include "SheetTestHelpers.h"
#include "model/FlexerCatalogue.h"
#include "ui/styles/StyleWrapper.h"

#include <gtest/gtest.h>

TEST (MenuAndRangeStyles, MenuValueAndArrows)
{
    BothPalettes sheets;
    const auto& label = LabelElementAttributes::get();
    for (const auto* styles : sheets.both())
    {
        const auto active = styles->createMenuValue (true);
        const auto inactive = styles->createMenuValue (false);
        ASSERT_EQ (active.size(), 2u);
        EXPECT_EQ (active[1], inactive[1]);
        EXPECT_EQ (colourIn (active[1], label.NORMAL), styles->getColours().errorText);
        EXPECT_EQ (colourIn (active[0], label.ON), styles->getColours().textDown);
        EXPECT_EQ (colourIn (inactive[0], label.NORMAL), styles->getColours().dimText);

        const auto& svg = SvgElementAttributes::get();
        const auto arrow = styles->createMenuArrow (true);
        for (const auto* state : { &svg.ON, &svg.ON_OVER, &svg.ON_DOWN })
            EXPECT_EQ (paletteIn (arrow, *state).getARGB(), 0x00ffffffu);
        EXPECT_EQ (paletteIn (arrow, svg.DISABLED), styles->getColours().dimText);
        EXPECT_EQ (styles->createMenuArrow (false), styles->createDimIconColours());
    }
    EXPECT_NE (sheets.standard.createMenuValue (true)[1], sheets.high.createMenuValue (true)[1]);
}

TEST (MenuAndRangeStyles, BandRangeSlider)
{
    BothPalettes sheets;
    const auto& range = RangeSliderElementAttributes::get();
    const auto noise = juce::Colour (getFlexerConfig (NoiseFlexerId).colours[1]);
    for (const auto* styles : sheets.both())
    {
        EXPECT_EQ (colourIn (styles->createBandRangeSliderRange (NoFlexerId, Defs::Band::low), range.COLOUR),
                   styles->getColours().text);
        EXPECT_EQ (colourIn (styles->createBandRangeSliderRange (NoFlexerId, Defs::Band::mid), range.COLOUR).getARGB(),
                   0xffec7811u);
        EXPECT_EQ (colourIn (styles->createBandRangeSliderRange (NoiseFlexerId, Defs::Band::low), range.COLOUR_DOWN),
                   noise);
    }

    const auto& styles = sheets.standard;
    const auto& back = BackgroundElementAttributes::get();
    const auto sliderBack = styles.createBandRangeSliderBack (false);
    EXPECT_EQ (sliderBack.size(), 3u);
    EXPECT_EQ (colourIn (sliderBack, back.ON), colourIn (sliderBack, back.NORMAL));

    const auto& track = RangeSliderBackElementAttributes::get();
    const auto trackList = styles.createBandRangeSliderTrack (false);
    EXPECT_EQ (*trackList.get (track.HIGH_OFFSET), -1);
    EXPECT_EQ (*trackList.get (track.LOW_OFFSET), 1);
    EXPECT_EQ (colourIn (trackList, track.OVER), styles.getColours().displayBackOver);

    const auto& box = BoxAttributes::get();
    auto lighter = styles.createStyledBox (true);
    const auto darker = styles.createStyledBox (false);
    EXPECT_NE (lighter, darker);
    lighter.set (box.BACK, *darker.get (box.BACK));
    EXPECT_EQ (lighter, darker);

    const auto& control = RangeSliderControlAttributes::get();
    EXPECT_FLOAT_EQ (*styles.createBandRangeSlider().get (control.MINIMUM_DISTANCE), 0.05f);

    const auto& label = LabelElementAttributes::get();
    EXPECT_EQ (
        styles.createBandRangeSliderValue (false, NoiseFlexerId, Defs::Band::low).get (label.JUSTIFICATION)->getFlags(),
        juce::Justification::bottomRight);
    EXPECT_EQ (colourIn (styles.createBandRangeSliderValue (true, NoiseFlexerId, Defs::Band::low), label.ON), noise);

    ServiceProvider provider;
    StylesCache::registerIn (provider);
    provider.addService<StylesBase> (ServiceDomain::editor,
                                     std::make_unique<ProductStyles> (std::make_unique<Colours> (Colours::Default{})));
    const auto& left =
        StyleWrapper (&ProductStyles::createBandRangeSliderValue, { true, NoiseFlexerId, Defs::Band::low })
            .resolve (provider);
    const auto& right =
        StyleWrapper (&ProductStyles::createBandRangeSliderValue, { false, NoiseFlexerId, Defs::Band::low })
            .resolve (provider);
    EXPECT_NE (&left, &right);
}

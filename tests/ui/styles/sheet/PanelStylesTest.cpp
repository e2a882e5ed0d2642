#include "SheetTestHelpers.h"
#include "model/FlexerCatalogue.h"

#include <gtest/gtest.h>

TEST (PanelStyles, LfoBarsAndTriggerPanel)
{
    BothPalettes sheets;
    const auto& bar = BarElementAttributes::get();
    const auto reverb = juce::Colour (getFlexerConfig (ReverbFlexerId).colours[2]);
    for (const auto* styles : sheets.both())
    {
        const auto none = styles->createLfoBar (NoFlexerId, Defs::Band::low);
        for (const auto* state : { &bar.NORMAL, &bar.OVER, &bar.DOWN, &bar.DISABLED })
            EXPECT_EQ (colourIn (none, *state), styles->getColours().text);
        EXPECT_EQ (colourIn (styles->createLfoBar (NoFlexerId, Defs::Band::high), bar.NORMAL).getARGB(), 0xffec7811u);
        EXPECT_EQ (colourIn (styles->createLfoBar (ReverbFlexerId, Defs::Band::mid), bar.NORMAL), reverb);
        EXPECT_EQ (colourIn (styles->createTriggerIndicatorBack(), BoxAttributes::get().BACK).getARGB(), 0x12ffffffu);
        EXPECT_EQ (colourIn (styles->createSmoothingGraph (ReverbFlexerId, Defs::Band::mid),
                             SmoothingCurveElementAttributes::get().HANDLE_NORMAL)
                       .getARGB(),
                   0xffffffffu);
    }

    const auto& styles = sheets.standard;
    const auto& label = LabelElementAttributes::get();
    const auto trigger = styles.createTriggerModeLabel (NoFlexerId, Defs::Band::mid);
    EXPECT_EQ (colourIn (trigger, label.ON).getARGB(), 0xffec7811u);
    EXPECT_EQ (colourIn (trigger, label.DISABLED), styles.getColours().dimText);
    EXPECT_EQ (trigger.get (label.JUSTIFICATION)->getFlags(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (styles.createLfoBarSlot().get (BackgroundElementAttributes::get().CORNERS)->radius, 1.5f);
}

TEST (PanelStyles, SectionMarkers)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& svg = SvgElementAttributes::get();
    const auto a = styles.createModulatedMarker (NoFlexerId, Defs::Band::low);
    const auto b = styles.createModulatedMarker (DelayFlexerId, Defs::Band::high);
    EXPECT_EQ (a[0], b[0]);
    EXPECT_NE (a[1], b[1]);
    EXPECT_EQ (paletteIn (a[0], svg.DOWN), styles.getColours().dimTextOver);

    const auto active = styles.createActiveMarker (DelayFlexerId, Defs::Band::high);
    ASSERT_EQ (active.size(), 2u);
    const auto& normal0 = *active[0].get (svg.NORMAL);
    EXPECT_EQ (normal0[0], (IndexedColour{ 1, juce::Colour (0x00ffffff) }));
    EXPECT_EQ (normal0[1], (IndexedColour{ 0, juce::Colour (0xff0f0f12) }));
    EXPECT_EQ (*active[1].get (svg.NORMAL), *active[1].get (svg.OVER));
    EXPECT_EQ (*active[0].get (svg.ON), *active[1].get (svg.ON));
    const auto m = juce::Colour (getFlexerConfig (DelayFlexerId).colours[3]);
    EXPECT_EQ ((*active[1].get (svg.OVER))[0].colour, m.withAlpha ((juce::uint8) 0x40));

    const auto& gradient = GradientElementAttributes::get();
    EXPECT_EQ (colourIn (styles.createPanGradient (PanFlexerId, Defs::Band::low), gradient.B),
               styles.getColours().dimTextOn);
    EXPECT_EQ (*styles.createCrushSpectrumPanel().get (BoxAttributes::get().CORNERS), Corners{});
}

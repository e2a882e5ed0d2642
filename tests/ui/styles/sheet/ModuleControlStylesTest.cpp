#include "SheetTestHelpers.h"
#include "model/FlexerCatalogue.h"

#include <gtest/gtest.h>

namespace
{
std::set<juce::String> keysOf (const AttributeList& list)
{
    std::set<juce::String> keys;
    for (const auto& entry : list.getValues())
        keys.insert (entry.first.toString());
    return keys;
}
} // namespace

TEST (ModuleControlStyles, SelectorsDropTheHoverStatesOfOn)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    EXPECT_EQ (keysOf (styles.createSelectorButtonBackground()),
               (std::set<juce::String>{ "BackgroundElement#NORMAL",
                                        "BackgroundElement#OVER",
                                        "BackgroundElement#DOWN",
                                        "BackgroundElement#ON",
                                        "BackgroundElement#DISABLED",
                                        "BackgroundElement#CORNERS" }));
    EXPECT_EQ (colourIn (styles.createSelectorButtonBackground(), BackgroundElementAttributes::get().NORMAL),
               juce::Colour());

    const auto& label = LabelElementAttributes::get();
    const auto m = juce::Colour (getFlexerConfig (ReverbFlexerId).colours[1]);
    for (const bool active : { true, false })
    {
        const auto selector = styles.createIconSelectorLabel (ReverbFlexerId, Defs::Band::low, active);
        EXPECT_EQ (selector.get (label.ON_OVER), nullptr);
        EXPECT_EQ (selector.get (label.ON_DOWN), nullptr);
        EXPECT_EQ (colourIn (selector, label.ON), active ? m : styles.getColours().dimTextOn);
        EXPECT_FLOAT_EQ (fontHeightIn (selector, label.FONT), 13.2f);
        EXPECT_FLOAT_EQ (
            fontHeightIn (styles.createSelectorButtonLabel (ReverbFlexerId, Defs::Band::low, active), label.FONT),
            11.0f);
    }

    AttributeList list{ { label.NORMAL, m } };
    EXPECT_FALSE (list.erase (label.OVER.key()));
    EXPECT_TRUE (list.erase (label.NORMAL.key()));
    EXPECT_FALSE (list.erase (label.NORMAL.key()));
    EXPECT_TRUE (list.isEmpty());
}

TEST (ModuleControlStyles, CaptionsBarsAndSlotsFollowTheActiveFlag)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& c = styles.getColours();
    const auto& label = LabelElementAttributes::get();
    EXPECT_EQ (colourIn (styles.createControlCaption (NoFlexerId, Defs::Band::low, true), label.DOWN), c.text);
    EXPECT_EQ (colourIn (styles.createControlCaption (NoFlexerId, Defs::Band::mid, true), label.DOWN).getARGB(),
               0xffec7811u);
    EXPECT_EQ (styles.createControlCaption (NoFlexerId, Defs::Band::low, false),
               styles.createControlCaption (DriveFlexerId, Defs::Band::high, false));

    const auto& back = BackgroundElementAttributes::get();
    EXPECT_EQ (colourIn (styles.createSliderSlot (false, false), back.NORMAL), c.backgroundLight);
    EXPECT_EQ (colourIn (styles.createSliderSlot (true, false), back.NORMAL), c.darkBack);
    EXPECT_EQ (colourIn (styles.createSliderSlot (false, true), back.NORMAL), c.blackBack);
    EXPECT_EQ (colourIn (styles.createSliderSlot (true, true), back.NORMAL), c.blackBack);
    EXPECT_EQ (styles.createSliderSlot (true, true).get (back.CORNERS)->radius, std::numeric_limits<float>::lowest());

    const auto& bar = BarElementAttributes::get();
    EXPECT_EQ (colourIn (styles.createSliderBar (NoFlexerId, Defs::Band::mid, true), bar.NORMAL).getARGB(),
               0xffec7811u);
    EXPECT_EQ (colourIn (styles.createSliderBar (TimeFlexerId, Defs::Band::low, false), bar.NORMAL), c.dimTextOn);
    EXPECT_TRUE (*styles.createSliderBar (TimeFlexerId, Defs::Band::low, false).get (bar.ADAPT_CORNERS));

    const auto lighter = styles.createControlBackground (true);
    EXPECT_EQ (colourIn (lighter, back.ON_OVER), c.viewBackOver);
    EXPECT_EQ (colourIn (styles.createControlBackground (false), back.DISABLED), c.displayBackDisabled);
}

TEST (ModuleControlStyles, HandlesValuesAndBandLabels)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& c = styles.getColours();
    const auto& svg = SvgElementAttributes::get();
    const auto handle = styles.createSliderHandle (false); // the loop reads its values: it must outlive the loop
    for (const auto& [key, value] : handle.getValues())
    {
        const auto& palette = *value.get<AttributeType::Palette>();
        ASSERT_EQ (palette.size(), 3u);
        EXPECT_EQ (palette[0].index, 1);
        EXPECT_EQ (palette[1], (IndexedColour{ 0, c.iconShade })) << key.toString();
        EXPECT_EQ (palette[2], (IndexedColour{ 2, c.text })) << key.toString();
    }

    const auto& label = LabelElementAttributes::get();
    EXPECT_EQ (colourIn (styles.createSliderValueLabel (true), label.DOWN), c.textOver);
    EXPECT_EQ (colourIn (styles.createSliderValueLabel (false), label.ON_DOWN), c.dimTextOver);

    const auto m = juce::Colour (getFlexerConfig (WidthFlexerId).colours[2]);
    const auto bandLabel = styles.createBandLabel (WidthFlexerId, Defs::Band::mid, true);
    EXPECT_EQ (colourIn (bandLabel, label.NORMAL), c.secondaryText);
    EXPECT_EQ (colourIn (bandLabel, label.OVER), c.secondaryTextOver);
    EXPECT_EQ (colourIn (bandLabel, label.ON_OVER), m.brighter (0.2f));
    EXPECT_EQ (colourIn (bandLabel, label.DOWN), c.textDown);
    EXPECT_EQ (bandLabel.get (label.JUSTIFICATION)->getFlags(), juce::Justification::centred);

    EXPECT_EQ (styles.createLiquidControlIcon (NoFlexerId, Defs::Band::low, false),
               styles.createLiquidControlIcon (LiquidFlexerId, Defs::Band::high, false));
    EXPECT_EQ (styles.createLiquidControlIcon (LiquidFlexerId, Defs::Band::high, true), styles.createIcon());
    EXPECT_EQ (paletteIn (styles.createSliderHandleIcon (WidthFlexerId, Defs::Band::mid, true), svg.ON), m);
    EXPECT_EQ (styles.createControlIcon (WidthFlexerId, Defs::Band::mid, false), styles.createDimIconColours());
}

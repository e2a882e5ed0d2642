#include "ui/styles/AttributeList.h"

#include <gtest/gtest.h>

namespace
{
struct ListProbe
{
    static ConfigurableClass& initConfigurableClass();

    static const ListProbe& get()
    {
        static const ListProbe probe;
        return probe;
    }

    PaletteAttribute paletteNormal{ initConfigurableClass(), "NORMAL", true };
    PaletteAttribute paletteOn{ initConfigurableClass(), "ON", true };
    ColourAttribute normal{ initConfigurableClass(), "C_NORMAL", false };
    ColourAttribute over{ initConfigurableClass(), "C_OVER", true };
    CornersAttribute corners{ initConfigurableClass(), "CORNERS", true };
    IntAttribute size{ initConfigurableClass(), "SIZE", true };
    FontAttribute font{ initConfigurableClass(), "FONT" };
};
KESTRELON_DEFINE_CONFIGURABLE_CLASS (ListProbe)

const juce::Colour colourA{ 0xff102030 };
const juce::Colour colourB{ 0xff405060 };
const juce::Colour colourC{ 0x80708090 };
} // namespace

TEST (AttributeList, CopyEntriesTakeTheValueBuiltSoFarAndTheFirstEntryForAKeyWins)
{
    const auto& p = ListProbe::get();
    const AttributeList list{
        { p.paletteNormal, colourA },
        { p.paletteOn, p.paletteNormal },
        { p.normal, colourB },
        { p.normal, colourC },
    };

    const Palette expected{ { 0, colourA } };
    ASSERT_NE (list.get (p.paletteNormal), nullptr);
    EXPECT_EQ (*list.get (p.paletteNormal), expected);
    ASSERT_NE (list.get (p.paletteOn), nullptr);
    EXPECT_EQ (*list.get (p.paletteOn), expected);
    EXPECT_EQ (*list.get (p.normal), colourB);
    EXPECT_EQ (list.size(), 3u);
    EXPECT_EQ (list.get (p.over), nullptr);
}

TEST (AttributeList, OverridesWinOverTheBaseAndAddTheirKeys)
{
    const auto& p = ListProbe::get();
    const AttributeList base{ { p.normal, colourA }, { p.over, colourB } };
    const AttributeList merged{ base, AttributeList{ { p.over, colourC }, { p.corners, Corners{} } } };

    EXPECT_EQ (merged.size(), 3u);
    EXPECT_EQ (*merged.get (p.normal), colourA);
    EXPECT_EQ (*merged.get (p.over), colourC);
    EXPECT_EQ (*merged.get (p.corners), (Corners{ 3.0f, true, true, true, true }));

    EXPECT_TRUE (AttributeList{}.isEmpty());
    EXPECT_EQ (AttributeList (base, AttributeList{}), base);
    EXPECT_EQ (*base.get (p.over), colourB) << "the base list itself is unchanged";
}

TEST (AttributeList, AValuelessOverrideMakesTheResultValueless)
{
    const auto& p = ListProbe::get();
    AttributeList overrides;
    overrides.findOrInsert (p.over.key()).reset();
    const AttributeList merged{ AttributeList{ { p.over, colourA } }, overrides };
    ASSERT_NE (merged.find (p.over.key()), nullptr);
    EXPECT_EQ (merged.find (p.over.key())->index(), -1);
    EXPECT_EQ (merged.get (p.over), nullptr);
}

TEST (AttributeList, FindOrInsertAddsAnEmptyValueThatAssignmentsRetype)
{
    const auto& p = ListProbe::get();
    AttributeList list;
    auto& value = list.findOrInsert (p.size.key());
    EXPECT_EQ (value.index(), 0);
    value.assignInt (7);
    EXPECT_EQ (value.index(), static_cast<int> (AttributeType::Int));
    EXPECT_EQ (*list.get (p.size), 7);

    value.assignPalette (Palette{ { 0, colourA }, { 1, colourB } });
    value.assignColour (colourC);
    EXPECT_EQ (value.index(), static_cast<int> (AttributeType::Colour));
    EXPECT_EQ (value.get<AttributeType::Palette>(), nullptr);
    EXPECT_EQ (*value.get<AttributeType::Colour>(), colourC);
}

TEST (AttributeList, CopiesShareTheFontAndOutliveEachOther)
{
    const auto& p = ListProbe::get();
    auto original = std::make_unique<AttributeList> (AttributeList{ { p.font, 5 } });
    {
        const AttributeList copy = *original;
        ASSERT_TRUE (copy.get (p.font)->has_value());
        EXPECT_EQ (**copy.get (p.font), **original->get (p.font));
    }
    ASSERT_NE (original->get (p.font), nullptr);
    EXPECT_FLOAT_EQ ((*original->get (p.font))->getHeight(), 19.0f);

    const AttributeList copy = *original;
    original.reset();
    EXPECT_EQ ((*copy.get (p.font))->getTypefaceName(), "Verdana");
}

TEST (AttributeList, FontForSizeFollowsTheSizeTable)
{
    const std::pair<int, float> cases[] = { { 1, 11.0f }, { 2, 14.0f }, { 3, 14.0f },  { 4, 15.0f },
                                            { 5, 19.0f }, { 6, 32.0f }, { 7, 13.2f },  { 8, 12.0f },
                                            { 9, 21.0f }, { 0, 10.0f }, { 10, 10.0f }, { -3, 10.0f } };
    for (const auto& [index, height] : cases)
    {
        const auto font = fontForSize (index);
        ASSERT_TRUE (font.has_value()) << index;
        EXPECT_FLOAT_EQ (font->getHeight(), height) << index;
        EXPECT_EQ (font->getTypefaceName(), "Verdana");
        EXPECT_FALSE (font->isBold());
    }
}

TEST (AttributeList, AbsentKeysReadAsTheKindsFallback)
{
    const auto& p = ListProbe::get();
    const AttributeList list{ { p.normal, colourA } };
    EXPECT_EQ (list.getOrFallback (p.normal), colourA);
    EXPECT_EQ (list.getOrFallback (p.over), juce::Colour (0x00000000));
    EXPECT_TRUE (list.getOrFallback (p.paletteNormal).empty());
    EXPECT_FALSE (list.getOrFallback (p.font).has_value());
    EXPECT_EQ (&AttributeList{}.getOrFallback (p.over), &fallbackColour());
}

#include "SheetTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** A sheet with another accent, to see which library styles read it. */
class BlueAccentStyles : public ProductStyles
{
public:
    BlueAccentStyles()
        : ProductStyles (std::make_unique<Colours> (Colours::Default{}))
    {
    }

    juce::Colour getAccentColour() const override { return juce::Colour (0xff2060ff); }
};

using LibraryStyle = AttributeList (LibraryBaseStyles::*)() const;

const std::vector<std::pair<const char*, LibraryStyle>>& libraryOwnStyles()
{
    static const std::vector<std::pair<const char*, LibraryStyle>> styles = {
        { "createSyncStatusLabel", &LibraryBaseStyles::createSyncStatusLabel },
        { "createSyncProgressBar", &LibraryBaseStyles::createSyncProgressBar },
        { "createSyncButtonLabel", &LibraryBaseStyles::createSyncButtonLabel },
        { "createPresetBrowserTitle", &LibraryBaseStyles::createPresetBrowserTitle },
        { "createLikedFilterIcon", &LibraryBaseStyles::createLikedFilterIcon },
        { "createBrowserCloseButtonBackground", &LibraryBaseStyles::createBrowserCloseButtonBackground },
        { "createBrowserCloseButtonIcon", &LibraryBaseStyles::createBrowserCloseButtonIcon },
        { "createTableHeaderTitle", &LibraryBaseStyles::createTableHeaderTitle },
        { "createTableHeaderInfo", &LibraryBaseStyles::createTableHeaderInfo },
        { "createSearchControl", &LibraryBaseStyles::createSearchControl },
        { "createPresetTableView", &LibraryBaseStyles::createPresetTableView },
        { "createPresetTableHint", &LibraryBaseStyles::createPresetTableHint },
        { "createPresetLineLikeIcon", &LibraryBaseStyles::createPresetLineLikeIcon },
        { "createPresetLineMenuIcon", &LibraryBaseStyles::createPresetLineMenuIcon },
        { "createPresetLineName", &LibraryBaseStyles::createPresetLineName },
        { "createPresetLineBackground", &LibraryBaseStyles::createPresetLineBackground },
        { "createPackButtonName", &LibraryBaseStyles::createPackButtonName },
        { "createPackButtonFrame", &LibraryBaseStyles::createPackButtonFrame },
        { "createSubPackButtonName", &LibraryBaseStyles::createSubPackButtonName },
        { "createPackButtonImage", &LibraryBaseStyles::createPackButtonImage },
        { "createSubPackButtonBackground", &LibraryBaseStyles::createSubPackButtonBackground },
        { "createPackGroupButtonName", &LibraryBaseStyles::createPackGroupButtonName },
        { "createPackFilterArrow", &LibraryBaseStyles::createPackFilterArrow },
    };
    return styles;
}
} // namespace

TEST (LibraryStyles, OnlyTheAccentReadersFollowTheSheetsAccentAndNoneFollowsThePalette)
{
    BothPalettes sheets;
    const BlueAccentStyles blue;
    for (const auto& [name, style] : libraryOwnStyles())
    {
        const LibraryBaseStyles& standard = sheets.standard;
        const LibraryBaseStyles& high = sheets.high;
        const LibraryBaseStyles& other = blue;
        EXPECT_EQ ((standard.*style)(), (high.*style)()) << name;
        const bool readsAccent = std::string (name) == "createSyncProgressBar"
                                 || std::string (name) == "createPackButtonFrame"
                                 || std::string (name) == "createPackFilterArrow";
        EXPECT_EQ ((standard.*style)() != (other.*style)(), readsAccent) << name;
    }
    EXPECT_EQ (colourIn (blue.createPackButtonFrame(), FrameElementAttributes::get().ON), juce::Colour (0xff2060ff));
}

TEST (LibraryStyles, SpotValues)
{
    const ProductStyles styles{ std::make_unique<Colours> (Colours::Default{}) };
    const auto& svg = SvgElementAttributes::get();
    const auto menu = styles.createPresetLineMenuIcon();
    EXPECT_EQ (menu.size(), 1u);
    EXPECT_EQ (paletteIn (menu, svg.NORMAL).getARGB(), 0xb2ffffffu);

    const auto liked = styles.createLikedFilterIcon();
    const auto* normal = liked.get (svg.NORMAL);
    ASSERT_NE (normal, nullptr);
    ASSERT_EQ (normal->size(), 2u);
    EXPECT_EQ ((*normal)[0].colour.getARGB(), 0x66ff4040u);
    EXPECT_EQ ((*normal)[1].index, 1);
    EXPECT_EQ ((*normal)[1].colour.getAlpha(), 0);

    const auto& label = LabelElementAttributes::get();
    const auto title = styles.createPresetBrowserTitle();
    EXPECT_FLOAT_EQ (fontHeightIn (title, label.FONT), 21.0f);
    EXPECT_TRUE ((*title.get (label.FONT))->isBold());
    EXPECT_FLOAT_EQ (fontHeightIn (styles.createTableHeaderTitle(), label.FONT), 28.4f);
    EXPECT_EQ (*styles.createSearchControl().get (PresetSearchControlAttributes::get().FRAME_THICKNESS), 1.0f);
    EXPECT_EQ (styles.createPresetTableHint().get (label.JUSTIFICATION)->getFlags(),
               juce::Justification::centredBottom);
    EXPECT_EQ (*styles.createPackFilterArrow().get (SvgBoxAttributes::get().PALETTE),
               (Palette{ { 0, juce::Colour (0xffec7811) } }))
        << "the selection arrow shows in the accent colour, not in the near-black of the column behind it";
}

TEST (LibraryStyles, DimAndSecondaryBasesAndBoldFonts)
{
    BothPalettes sheets;
    const auto& label = LabelElementAttributes::get();
    const auto& svg = SvgElementAttributes::get();
    for (const auto* styles : sheets.both())
    {
        const auto& c = styles->getColours();
        const auto dim = styles->createDimLabelColours();
        for (const auto* state : { &label.ON, &label.ON_OVER, &label.ON_DOWN })
            EXPECT_EQ (colourIn (dim, *state), c.dimTextOn);
        const auto dimIcon = styles->createDimIconColours();
        for (const auto* state : { &svg.ON, &svg.ON_OVER, &svg.ON_DOWN })
            EXPECT_EQ (paletteIn (dimIcon, *state), c.dimTextOn);

        const auto band = juce::Colour (0xff33cc66);
        const auto secondary = styles->createSecondaryLabelColours (band);
        EXPECT_EQ (colourIn (secondary, label.DOWN), band);
        EXPECT_EQ (colourIn (secondary, label.ON_DOWN), band);
        EXPECT_EQ (colourIn (secondary, label.DISABLED), c.secondaryText);
    }
    EXPECT_NE (sheets.standard.createDimLabelColours(), sheets.high.createDimLabelColours());

    EXPECT_FLOAT_EQ (boldFontForSize (9)->getHeight(), 21.0f);
    EXPECT_FLOAT_EQ (boldFontForSize (7)->getHeight(), 13.2f);
    EXPECT_TRUE (boldFontForSize (7)->isBold());
    EXPECT_FLOAT_EQ (boldFontForSize (0)->getHeight(), 10.0f) << "outside 1 to 9 the default height";
    EXPECT_FLOAT_EQ (boldFontForSize (12)->getHeight(), 10.0f);

    const auto tags = sheets.standard.createPresetLineFlexerTags();
    EXPECT_EQ (tags.size(), 2u);
    EXPECT_EQ (*tags.get (FlexerTagsAttributes::get().ACTIVE_ALPHA), 1.0f);
    const auto filter = sheets.standard.createFlexerTagFilter();
    EXPECT_EQ (*filter.get (SelectableFlexerTagsAttributes::get().NORMAL), 0.5f);
    EXPECT_EQ (colourIn (filter, SelectableFlexerTagsAttributes::get().RING_OVER).getARGB(), 0x66ffffffu);
    EXPECT_EQ (colourIn (sheets.high.createPresetChooserBox(), BoxAttributes::get().BACK).getARGB(), 0xff27272bu);
}

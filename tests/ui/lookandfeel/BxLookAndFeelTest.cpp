#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/EmbeddedFonts.h"
#include "ui/svg/UiCache.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour accent{ 0xffec7811 };

/** An editor domain with a UI cache and a look-and-feel that has had its accent colour. */
struct LookAndFeelFixture : public ::testing::Test
{
    LookAndFeelFixture()
    {
        provider.addService<UiCache> (ServiceDomain::editor, std::make_unique<UiCache>());
        lookAndFeel.setAccentColour (accent);
    }

    juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint) const
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    static int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& match)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += match (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    }

    static bool isEmpty (const juce::Image& image)
    {
        return countPixels (image, [] (juce::Colour c) { return c.getAlpha() != 0; }) == 0;
    }

    juce::Image renderItem (const juce::String& text, bool highlighted, bool ticked = false, int width = 200)
    {
        return render (width,
                       20,
                       [&] (juce::Graphics& g)
                       {
                           lookAndFeel.drawPopupMenuItem (g,
                                                          { 0, 0, width, 20 },
                                                          false,
                                                          true,
                                                          highlighted,
                                                          ticked,
                                                          false,
                                                          text,
                                                          {},
                                                          nullptr,
                                                          nullptr);
                       });
    }

    EmbeddedFonts::Scope fonts;
    ServiceProvider provider;
    BxLookAndFeel lookAndFeel{ provider };
};

/** Equal up to the rounding of a premultiplied pixel read back. */
bool isNear (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= 1 && std::abs (a.getRed() - b.getRed()) <= 1
           && std::abs (a.getGreen() - b.getGreen()) <= 1 && std::abs (a.getBlue() - b.getBlue()) <= 1;
}

bool isReddish (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getRed() > 0xc0 && c.getGreen() < 0x40 && c.getBlue() < 0x40;
}
} // namespace

TEST_F (LookAndFeelFixture, IdealItemSizesFollowTheMarkup)
{
    const auto& style = lookAndFeel.getMenuStyle();
    const auto itemWidth = [&] (const juce::String& t) { return style.itemStyle.font.getStringWidth (t) + 40; };
    const auto measure = [&] (const juce::String& text, bool separator = false, int standard = 20)
    {
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSize (text, separator, standard, w, h);
        return std::pair<int, int> (w, h);
    };

    struct Case
    {
        const char* text;
        int standard;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        { "##t", 20, { 50, 8 } },
        { "##b", 20, { 50, 7 } },
        { "##", 20, { 50, 3 } },
        { "##12", 20, { 50, 12 } },
        { "##x", 20, { 50, 0 } },
        { "Item", 20, { itemWidth ("Item"), 14 + 1 + 3 + 1 } },
        { "#(30)Item", 20, { itemWidth ("Item"), 30 } },
        { "#{16}Item", 20, { itemWidth ("Item") + 16, 19 } },
        { "#<200>Open", 20, { juce::jmax (200, itemWidth ("Open")), 19 } },
        { "#=FFFF0000Red", 20, { itemWidth ("Red"), 19 } },
        { "[]Folder", 20, { itemWidth ("Folder"), 19 } },
        { "[]Folder", -1, { style.columnHeaderStyle.font.getStringWidth ("Folder") + 40, 14 + 12 + 12 + 1 } },
        { "Section", -1, { style.sectionHeaderStyle.font.getStringWidth ("Section") + 40, 13 + 13 + 2 + 1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (measure (c.text, false, c.standard), c.size) << c.text << " " << c.standard;

    EXPECT_EQ (measure ({}, true), (std::pair<int, int> (50, 3)));
    EXPECT_GE (measure ("#<200>Open").first, 200);
}

TEST_F (LookAndFeelFixture, MarkupIsStrippedLeniently)
{
    juce::String text = "#{5";
    int value = -1;
    EXPECT_TRUE (BxLookAndFeel::stripNumber ("#{", '}', text, &value));
    EXPECT_EQ (text, "5") << "without a closing brace only the tag goes";
    EXPECT_EQ (value, 0);

    text = "#<abc>Open";
    EXPECT_TRUE (BxLookAndFeel::stripNumber ("#<", '>', text, &value));
    EXPECT_EQ (value, 0);
    EXPECT_EQ (text, "Open");

    juce::Colour colour;
    text = "#=FF00FF00Green";
    EXPECT_TRUE (BxLookAndFeel::stripColour ("#=", text, &colour));
    EXPECT_EQ (colour, juce::Colour (0xff00ff00));
    EXPECT_EQ (text, "Green");

    text = "#=FF";
    EXPECT_TRUE (BxLookAndFeel::stripColour ("#=", text, &colour));
    EXPECT_EQ (text, "");
    EXPECT_EQ (colour.getARGB(), 0xffu);

    text = "Plain #=FF000000";
    EXPECT_FALSE (BxLookAndFeel::stripColour ("#=", text, &colour)) << "tags count only at the start";
}

TEST_F (LookAndFeelFixture, ItemTextAndHighlightColoursComeFromTheMarkup)
{
    const auto red = renderItem ("#=FFFF0000Red", false);
    EXPECT_GT (countPixels (red, isReddish), 5);

    const auto highlighted = renderItem ("#=FFFF0000Red", true);
    EXPECT_EQ (countPixels (highlighted, isReddish), 0) << "the highlighted text colour wins";
    EXPECT_EQ (highlighted.getPixelAt (100, 10), accent) << "highlight bar in the accent";
    EXPECT_EQ (highlighted.getPixelAt (1, 10).getAlpha(), 0) << "the highlight bar is inset by two pixels on the left";
    EXPECT_EQ (highlighted.getPixelAt (100, 19).getAlpha(), 0) << "and by one at the bottom";

    const auto green = renderItem ("#%FF00FF00Go", true);
    EXPECT_EQ (green.getPixelAt (100, 10), juce::Colour (0xff00ff00));

    // "#{" without its brace keeps the text after the tag: "5" is drawn.
    EXPECT_FALSE (isEmpty (renderItem ("#{5", false)));
    EXPECT_TRUE (isEmpty (renderItem ("#{5}", false)));
}

TEST_F (LookAndFeelFixture, BackgroundIsTranslucentAndOutlined)
{
    const auto image = render (40, 30, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 40, 30); });
    EXPECT_TRUE (isNear (image.getPixelAt (20, 15), juce::Colour (0xf2121214)));
    const auto edge = image.getPixelAt (0, 15);
    EXPECT_NE (edge, image.getPixelAt (20, 15)) << "the outline blends into the edge pixels";
    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSize(), 0);
    EXPECT_EQ (lookAndFeel.getPopupMenuColumnSeparatorWidthWithOptions (juce::PopupMenu::Options()), -1);
}

TEST_F (LookAndFeelFixture, ColumnSeparatorIsOnePixelLeftOfItsBounds)
{
    const auto tall = render (
        20,
        20,
        [&] (juce::Graphics& g) {
            lookAndFeel.drawPopupMenuColumnSeparatorWithOptions (g, { 10, 0, 1, 20 }, juce::PopupMenu::Options());
        });
    EXPECT_EQ (tall.getPixelAt (9, 10), juce::Colour (0xff575759));
    EXPECT_EQ (tall.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (tall.getPixelAt (9, 0).getAlpha(), 0);
    EXPECT_EQ (tall.getPixelAt (9, 19).getAlpha(), 0);

    const auto flat = render (
        20,
        20,
        [&] (juce::Graphics& g) {
            lookAndFeel.drawPopupMenuColumnSeparatorWithOptions (g, { 10, 0, 1, 2 }, juce::PopupMenu::Options());
        });
    EXPECT_TRUE (isEmpty (flat));
}

TEST_F (LookAndFeelFixture, SeparatorsSpacersAndColumnHeaders)
{
    const auto separator = [&] (bool active)
    {
        return render (60,
                       3,
                       [&] (juce::Graphics& g) {
                           lookAndFeel.drawPopupMenuItem (g,
                                                          { 0, 0, 60, 3 },
                                                          true,
                                                          active,
                                                          false,
                                                          false,
                                                          false,
                                                          {},
                                                          {},
                                                          nullptr,
                                                          nullptr);
                       });
    };
    EXPECT_TRUE (isEmpty (separator (false)));
    const auto line = separator (true);
    EXPECT_EQ (line.getPixelAt (30, 1), juce::Colour (0xff333335));
    EXPECT_EQ (line.getPixelAt (30, 0).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (30, 2).getAlpha(), 0);

    for (const auto* spacer : { "##t", "##b", "##", "##12" })
        EXPECT_TRUE (isEmpty (render (100,
                                      20,
                                      [&] (juce::Graphics& g) {
                                          lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 100, 20 }, spacer);
                                      })))
            << spacer;

    const auto header = [&]
    {
        return render (120,
                       40,
                       [&] (juce::Graphics& g) {
                           lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 120, 40 }, "[]Folder");
                       });
    };
    EXPECT_EQ (header().getPixelAt (5, 5), juce::Colour (0xff29292c));
    EXPECT_EQ (header().getPixelAt (1, 1).getAlpha(), 0) << "the box is inset by the column header box border";

    // A plain item keeps the brackets: "[]" is read only for headers and when measuring.
    const auto bracketed = renderItem ("[]Folder", false);
    const auto plain = renderItem ("Folder", false);
    EXPECT_NE (countPixels (bracketed, [] (juce::Colour c) { return c.getAlpha() > 0; }),
               countPixels (plain, [] (juce::Colour c) { return c.getAlpha() > 0; }));
}

TEST_F (LookAndFeelFixture, TicksFollowTheAccentAndTheHighlight)
{
    const auto& style = lookAndFeel.getMenuStyle();
    ASSERT_NE (style.tickIcons[0], nullptr);
    ASSERT_NE (style.subMenuArrowHighlighted, nullptr);
    EXPECT_EQ (style.tickIcons[0]->getIndexedColours().at (0), accent);
    EXPECT_EQ (style.tickIcons[1]->getIndexedColours().at (0), juce::Colour (0x80000000));

    lookAndFeel.setAccentColour (juce::Colour (0xff2080ff));
    EXPECT_EQ (lookAndFeel.getMenuStyle().tickIcons[0]->getIndexedColours().at (0), juce::Colour (0xff2080ff));
    EXPECT_EQ (lookAndFeel.getMenuStyle().tickIcons[1]->getIndexedColours().at (0), juce::Colour (0x80000000));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff2080ff));

    const auto ticked = renderItem ("Item", false, true);
    const auto bluePixels =
        countPixels (ticked,
                     [] (juce::Colour c) { return c.getAlpha() > 0x80 && c.getBlue() > 0xc0 && c.getRed() < 0x60; });
    EXPECT_GT (bluePixels, 3) << "the tick is drawn in the accent";
}

TEST_F (LookAndFeelFixture, ItemIconsArePlacedByTheirNameMarkup)
{
    const auto makeIcon = [] (const juce::String& name, int childCount)
    {
        auto icon = std::make_unique<juce::DrawableComposite>();
        icon->setName (name);
        for (int i = 0; i < childCount; ++i)
        {
            auto child = std::make_unique<juce::DrawableRectangle>();
            child->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
            child->setFill (juce::Colour (0xff0000ff));
            icon->addAndMakeVisible (child.release());
        }
        icon->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f));
        return icon;
    };
    const auto blueBounds = [] (const juce::Image& image)
    {
        juce::Rectangle<int> bounds;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBlue() > 0xc0 && image.getPixelAt (x, y).getRed() < 0x40)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        return bounds;
    };

    const auto centred = makeIcon ("%!36", 1);
    bool replaces = false;
    const auto whole = render (
        100,
        30,
        [&] (juce::Graphics& g) {
            replaces =
                lookAndFeel.drawItemIcon (g, true, false, false, centred.get(), { 0, 0, 100, 30 }, { 20, 5, 30, 20 });
        });
    EXPECT_TRUE (replaces);
    EXPECT_EQ (blueBounds (whole), juce::Rectangle<int> (45, 10, 10, 10));

    const auto right = makeIcon ("2", 1);
    const auto strip = render (
        100,
        30,
        [&] (juce::Graphics& g) {
            replaces =
                lookAndFeel.drawItemIcon (g, true, false, false, right.get(), { 0, 0, 100, 30 }, { 20, 5, 30, 20 });
        });
    EXPECT_FALSE (replaces);
    EXPECT_EQ (blueBounds (strip), juce::Rectangle<int> (90, 5, 10, 10)) << "right-aligned, top of the strip";

    const auto empty = makeIcon ("%!36", 0);
    const auto nothing = render (
        100,
        30,
        [&] (juce::Graphics& g) {
            replaces =
                lookAndFeel.drawItemIcon (g, true, true, true, empty.get(), { 0, 0, 100, 30 }, { 20, 5, 30, 20 });
        });
    EXPECT_TRUE (isEmpty (nothing));
    EXPECT_FALSE (replaces) << "an icon without pictures draws nothing and leaves the tick";
}

TEST_F (LookAndFeelFixture, VerdanaMeasuresWithTheEmbeddedFont)
{
    const auto embedded = juce::Font (EmbeddedFonts::getTypeface (false)).withHeight (14.0f);
    ASSERT_TRUE (EmbeddedFonts::getTypeface (false) != nullptr);
    EXPECT_EQ (juce::Font ("Verdana", 14.0f, juce::Font::plain).getStringWidth ("Open Preset"),
               embedded.getStringWidth ("Open Preset"));
    EXPECT_EQ (lookAndFeel.getMenuStyle().itemStyle.font.getStringWidth ("Open Preset"),
               embedded.getStringWidth ("Open Preset"));
    EXPECT_TRUE (lookAndFeel.getMenuStyle().columnHeaderStyle.font.getTypefacePtr()->getName().contains ("DejaVu"));
}

TEST (BxLookAndFeel, UnsetColoursFallBackBeforeTheAccentIsSet)
{
    ServiceProvider provider;
    BxLookAndFeel lookAndFeel{ provider };
    EXPECT_EQ (lookAndFeel.getMenuStyle().tickIcons[0], nullptr);
    EXPECT_FALSE (lookAndFeel.isColourSpecified (BxLookAndFeel::menuBackgroundColourId));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour());

    juce::Image image (juce::Image::ARGB, 120, 20, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 120, 20 }, false, true, true, true, true, "Item", {}, nullptr, nullptr);
    lookAndFeel.drawPopupMenuSectionHeader (g, { 0, 0, 120, 20 }, "[]Header");
    juce::Image background (juce::Image::ARGB, 120, 20, true);
    juce::Graphics backgroundGraphics (background);
    lookAndFeel.drawPopupMenuBackground (backgroundGraphics, 120, 20);
    EXPECT_TRUE (isNear (background.getPixelAt (60, 10), juce::Colour (0xf2121214)));
}

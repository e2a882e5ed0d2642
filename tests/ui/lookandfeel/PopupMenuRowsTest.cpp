#include "Gallery.h"
#include "support/MessageLoop.h"

#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/EmbeddedFonts.h"
#include "ui/svg/UiCache.h"

#include <gtest/gtest.h>

namespace
{
/** Real JUCE popup menus drawn by the look-and-feel inside a parent component (no desktop window needed). */
struct PopupMenuRowsFixture : public ::testing::Test
{
    PopupMenuRowsFixture()
    {
        Gallery::ensureDisplay();
        provider.addService<UiCache> (ServiceDomain::editor, std::make_unique<UiCache>());
        lookAndFeel.setAccentColour (juce::Colour (0xffec7811));
        parent.setSize (800, 600);
        target.setBounds (20, 20, 40, 20);
        parent.addAndMakeVisible (target);
    }

    ~PopupMenuRowsFixture() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        TestSupport::runMessageLoopUntil ([this] { return findWindow() == nullptr; });
    }

    /** Opens the menu below the target and returns JUCE's menu window. */
    juce::Component* open (juce::PopupMenu menu, juce::PopupMenu::Options options = {})
    {
        menu.setLookAndFeel (&lookAndFeel);
        menu.showMenuAsync (options.withParentComponent (&parent).withTargetComponent (&target));
        return findWindow();
    }

    juce::Component* findWindow() const
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == "menu")
                return child;
        return nullptr;
    }

    /** What the look-and-feel wants for a row: headers are measured with -1, items with the standard height. */
    std::pair<int, int> wanted (const juce::String& text, bool header)
    {
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSize (text, false, header ? -1 : 0, w, h);
        return { w, h };
    }

    static juce::PopupMenu::Item header (const juce::String& text)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = 0;
        item.isSectionHeader = true;
        return item;
    }

    static juce::Image paint (juce::Component& window)
    {
        juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        window.paintEntireComponent (g, true);
        return image;
    }

    static int
    countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& match)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += match (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    }

    EmbeddedFonts::Scope fonts;
    ServiceProvider provider;
    BxLookAndFeel lookAndFeel{ provider };
    juce::Component parent, target;
};

bool isRed (juce::Colour c)
{
    return c.getRed() > 0xc0 && c.getGreen() < 0x40 && c.getBlue() < 0x40;
}
} // namespace

// JUCE 7.0.5 grows header rows by half their height and a quarter of their width; the rows of a real menu keep the
// heights the markup gives, whatever their remainder.
TEST_F (PopupMenuRowsFixture, HeaderAndItemRowsHaveTheHeightsTheMarkupGives)
{
    struct Row
    {
        juce::String text;
        bool header;
    };
    const std::vector<Row> rows{ { "##t", true },       { "Section", true },      { "[]Folder", true },
                                 { "Item", false },     { "##12", true },         { "##", true },
                                 { "#(20)Tall", true }, { "#(30)Taller", false }, { "#(17)Odd", true },
                                 { "##b", true } };
    juce::PopupMenu menu;
    int id = 1;
    for (const auto& row : rows)
    {
        if (row.header)
            menu.addItem (header (row.text));
        else
            menu.addItem (id++, row.text);
    }

    auto* window = open (std::move (menu));
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->getNumChildComponents(), (int) rows.size());
    int widest = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto size = wanted (rows[i].text, rows[i].header);
        EXPECT_EQ (window->getChildComponent ((int) i)->getHeight(), size.second) << rows[i].text;
        widest = std::max (widest, size.first);
    }
    EXPECT_EQ (window->getChildComponent (0)->getWidth(), widest) << "the column is as wide as its widest row";
}

// A header with an icon shows it beside its text, as item rows show theirs.
TEST_F (PopupMenuRowsFixture, HeaderRowsDrawTheirIcons)
{
    auto icon = std::make_unique<juce::DrawableComposite>();
    auto square = std::make_unique<juce::DrawableRectangle>();
    square->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 8.0f, 8.0f)));
    square->setFill (juce::Colours::red);
    icon->addAndMakeVisible (square.release());
    icon->setName ("32");

    auto withIcon = header ("Section");
    withIcon.image = std::move (icon);
    juce::PopupMenu menu;
    menu.addItem (std::move (withIcon));
    menu.addItem (header ("Plain"));
    menu.addItem (1, "Item");

    auto* window = open (std::move (menu));
    ASSERT_NE (window, nullptr);
    const auto image = paint (*window);
    const auto first = window->getChildComponent (0)->getBounds();
    const auto second = window->getChildComponent (1)->getBounds();
    EXPECT_GT (countPixels (image, first, isRed), 20) << "the icon of the first header";
    EXPECT_EQ (countPixels (image, second, isRed), 0);
}

TEST (BxLookAndFeelHeaderGrowth, MeasuredSizeGrowsBackToTheWantedSize)
{
    for (int wanted = 0; wanted < 200; ++wanted)
    {
        const auto h = BxLookAndFeel::sizeBeforeHeaderGrowth (wanted, 2);
        const auto w = BxLookAndFeel::sizeBeforeHeaderGrowth (wanted, 4);
        EXPECT_GE (h + h / 2, wanted);
        EXPECT_LE (h + h / 2, wanted + 1) << wanted;
        EXPECT_GE (w + w / 4, wanted);
        EXPECT_LE (w + w / 4, wanted + 1) << wanted;
    }
}

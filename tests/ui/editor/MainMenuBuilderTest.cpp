#include "support/ui/KitTestEditor.h"

#include "ui/editor/MainMenuBuilder.h"
#include "ui/editor/MenuItemWithHintComponent.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/svg/UiCache.h"

#include <gtest/gtest.h>

namespace
{
std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID > 0)
            texts.push_back (it.getItem().text);
    return texts;
}
} // namespace

TEST (MainMenuBuilder, SectionsKeepTheirBuildersInOrderAndTheirTitles)
{
    KitTestEditor editor;
    MainMenuBuilder builder;
    const auto add = [&builder] (int section, const char* text)
    { builder.addSectionBuilder (section, [text] (CallbackPopupMenu& menu) { menu.addItem ([] {}, text); }); };
    add (MainMenuBuilder::preset, "first");
    add (MainMenuBuilder::scaling, "scale");
    add (MainMenuBuilder::preset, "second");
    add (MainMenuBuilder::untitled, "no header");
    add (12, "outside");
    add (-1, "outside");

    CallbackPopupMenu menu (editor.provider);
    for (int section = 0; section < MainMenuBuilder::numSections; ++section)
        builder.buildSection (section, menu);
    EXPECT_EQ (itemTexts (menu), (std::vector<juce::String>{ "first", "second", "scale", "no header" }));
    EXPECT_EQ (builder.getSectionBuilders (MainMenuBuilder::midi).size(), 0u);
    EXPECT_EQ (builder.getSectionBuilders (12).size(), 0u);

    const std::vector<std::pair<int, juce::String>> titles{
        { 0, "MIDI" },
        { 1, "MIDI & AUDIO TRIGGER" },
        { 2, "PRESET" },
        { 3, "PRESET LIBRARY" },
        { 4, "NOISE & REVERB FILES" },
        { 6, "SCALING" },
        { 7, "SETTINGS" },
        { 8, "HELP" },
        { 9, "ADMIN: SETUP" },
        { 10, "ADMIN: PACKS" },
        { 11, "" },
    };
    for (const auto& [section, title] : titles)
        EXPECT_EQ (MainMenuBuilder::getSectionTitle (section), title) << section;
}

TEST (MainMenuBuilder, BuildersGoNewestFirstFromTheLastSection)
{
    std::vector<int> destroyed;
    struct Marker
    {
        Marker (int markerId, std::vector<int>& markerLog)
            : id (markerId)
            , log (markerLog)
        {
        }
        ~Marker() { log.push_back (id); }
        int id;
        std::vector<int>& log;
    };
    {
        MainMenuBuilder builder;
        for (const auto& [section, id] : std::vector<std::pair<int, int>>{ { 0, 1 }, { 0, 2 }, { 11, 3 }, { 6, 4 } })
        {
            auto marker = std::make_shared<Marker> (id, destroyed);
            builder.addSectionBuilder (section, [marker] (CallbackPopupMenu&) {});
        }
    }
    EXPECT_EQ (destroyed, (std::vector<int>{ 3, 4, 2, 1 }));
}

TEST (MenuItemWithHintComponent, AsksForTwoLinesAndTheWiderText)
{
    KitTestEditor editor;
    BxLookAndFeel lookAndFeel (editor.provider);
    MenuItemWithHintComponent item ("Short", "A much longer hint under the label", &lookAndFeel);

    int width = 80, height = 16;
    item.getIdealSize (width, height);
    EXPECT_EQ (height, 40);

    int hintWidth = 0, hintHeight = 0, labelWidth = 0, labelHeight = 0;
    lookAndFeel.getIdealPopupMenuItemSize (item.getHint(), false, 1, hintWidth, hintHeight);
    lookAndFeel.getIdealPopupMenuItemSize (item.getLabel(), false, 1, labelWidth, labelHeight);
    ASSERT_GT (hintWidth, labelWidth);
    EXPECT_EQ (width, hintWidth);
}

TEST (MenuItemWithHintComponent, LineColoursFollowTheEntryState)
{
    KitTestEditor editor;
    BxLookAndFeel lookAndFeel (editor.provider);
    lookAndFeel.setAccentColour (juce::Colour (0xffec7811));
    const auto colour = [&lookAndFeel] (int id) { return lookAndFeel.getMenuColour (id); };
    const auto highlightedText = colour (juce::PopupMenu::highlightedTextColourId);

    struct Case
    {
        bool highlighted, enabled, ticked;
        juce::Colour label, hint;
    };
    const Case cases[] = {
        { false, true, false, colour (juce::PopupMenu::textColourId), colour (108) },
        { false, true, true, colour (107), colour (108) },
        { false, false, false, colour (108), colour (108) },
        { false, false, true, colour (109), colour (108) },
        { true, true, true, highlightedText, highlightedText.withAlpha ((juce::uint8) 0x99) },
        { true, false, false, highlightedText, highlightedText.withAlpha ((juce::uint8) 0x99) },
    };
    for (const auto& c : cases)
    {
        const auto lines = MenuItemWithHintComponent::getLineColours (lookAndFeel, c.highlighted, c.enabled, c.ticked);
        EXPECT_EQ (lines.label, c.label) << c.highlighted << c.enabled << c.ticked;
        EXPECT_EQ (lines.hint, c.hint) << c.highlighted << c.enabled << c.ticked;
    }
}

TEST (MenuItemWithHintComponent, HighlightedTickedEntryDrawsBarAndHighlightedTick)
{
    KitTestEditor editor;
    BxLookAndFeel lookAndFeel (editor.provider);
    lookAndFeel.setAccentColour (juce::Colour (0xffec7811));
    const auto& style = lookAndFeel.getMenuStyle();
    ASSERT_NE (style.tickIcons[1], nullptr);

    MenuItemWithHintComponent item ("Label", "Hint", &lookAndFeel);
    item.setSize (200, 40);
    const auto render = [&item] (bool highlighted, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        item.paintEntry (g, highlighted, true, ticked);
        return image;
    };

    const auto plain = render (false, false);
    const auto highlighted = render (true, false);
    const auto inside = juce::Point<int> (style.highlightBorder.getLeft() + 1, style.highlightBorder.getTop() + 1);
    EXPECT_EQ (plain.getPixelAt (inside.x, inside.y).getAlpha(), 0);
    EXPECT_EQ (highlighted.getPixelAt (inside.x, inside.y),
               lookAndFeel.getMenuColour (juce::PopupMenu::highlightedBackgroundColourId));

    // The tick is drawn at the look-and-feel's tick offset, left of the text.
    const auto tickedImage = render (true, true);
    const int tickX = style.tickBorder.getLeft();
    int changed = 0;
    for (int x = tickX; x < juce::jmin (style.itemStyle.border.getLeft(), 200); ++x)
        for (int y = 0; y < 40; ++y)
            changed += tickedImage.getPixelAt (x, y) != highlighted.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 0);
}

#include "support/ui/KitTestEditor.h"

#include "state/FloatState.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/FilePathMenuBuilder.h"
#include "ui/kit/menus/MenuBuilder.h"

#include <gtest/gtest.h>

namespace
{
struct Row
{
    juce::String text;
    int id;
    bool enabled;
    bool header;

    friend bool operator== (const Row&, const Row&) = default;
    friend std::ostream& operator<< (std::ostream& s, const Row& r)
    {
        return s << r.text << " id " << r.id << (r.enabled ? "" : " disabled") << (r.header ? " header" : "");
    }
};

std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.subMenu != nullptr ? "sub:" + item.text : item.text,
                          item.itemID,
                          item.isEnabled,
                          item.isSectionHeader });
    }
    return rows;
}

const Row top{ "##t", 0, true, true };
const Row bottom{ "##b", 0, true, true };
} // namespace

TEST (MenuBuilder, MarkersFrameItemsOnce)
{
    KitTestEditor editor;
    {
        MenuBuilder builder (editor.provider, {});
        builder.addItem ("A", 1);
        EXPECT_EQ (rowsOf (builder.takeMenu()), (std::vector<Row>{ top, { "A", 1, true, false }, bottom }));
    }
    {
        MenuBuilder builder (editor.provider, {});
        builder.addItem ("A", 1).addItem ("B", 2, {}, false);
        EXPECT_EQ (rowsOf (builder.takeMenu()),
                   (std::vector<Row>{ top, { "A", 1, true, false }, { "B", 2, false, false }, bottom }));
    }
    {
        MenuBuilder builder (editor.provider, {});
        builder.addSectionHeader ("Head").addItem ("A", 1);
        EXPECT_EQ (rowsOf (builder.takeMenu()),
                   (std::vector<Row>{ { "Head", 0, true, true }, { "A", 1, true, false }, bottom }));
    }
}

TEST (MenuBuilder, TextBlocksAreDisabledRowsWithHeightAndColourTags)
{
    KitTestEditor editor;
    MenuBuilder builder (editor.provider, {});
    builder.addItem ("A", 1).addTextBlock ("one\ntwo").addTextBlock ("red", juce::Colour (0xffff0000)).addSpacer (-1);
    const auto rows = rowsOf (builder.takeMenu());
    const auto textId = MenuBuilder::textBlockItemId;
    EXPECT_EQ (rows,
               (std::vector<Row>{ top,
                                  { "A", 1, true, false },
                                  { "#(13)one", textId, false, false },
                                  { "#(13)two", textId, false, false },
                                  { "##3", 0, true, true },
                                  { "#(13)#=ffff0000red", textId, false, false },
                                  { "##3", 0, true, true },
                                  { "##", 0, true, true } }))
        << "a pending spacer means no bottom marker";
}

TEST (MenuBuilder, ColourTagKeepsLeadingZeros)
{
    KitTestEditor editor;
    MenuBuilder builder (editor.provider, {});
    builder.addTextBlock ("x", juce::Colour (0x0a0b0c0d));
    EXPECT_EQ (rowsOf (builder.takeMenu())[1].text, "#(13)#=0a0b0c0dx");
}

TEST (MenuBuilder, SubMenusBecomeOneEntryWithTheirOwnMarkers)
{
    KitTestEditor editor;
    MenuBuilder builder (editor.provider, {});
    builder.beginSubMenu ("More").addItem ("X", 5).addItem ("Y", 6).endSubMenu();
    const auto menu = builder.takeMenu();
    const auto rows = rowsOf (menu);
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0], top);
    EXPECT_EQ (rows[1].text, "sub:More");
    EXPECT_EQ (rows[2], bottom);

    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    it.next();
    EXPECT_EQ (rowsOf (*it.getItem().subMenu),
               (std::vector<Row>{ top, { "X", 5, true, false }, { "Y", 6, true, false }, bottom }));
}

TEST (MenuBuilder, ValueItemsUseTheValuesTextsAndIdsFromOne)
{
    KitTestEditor editor;
    FloatState state (0.0f);
    MenuBuilder builder (editor.provider, {});
    builder.addValueItems (state);
    const auto rows = rowsOf (builder.takeMenu());
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[1].id, 1);
    EXPECT_EQ (rows[1].text, state.getTextForIndex (0));
    EXPECT_EQ (rows[2].id, 2);
}

TEST (CallbackPopupMenu, EntriesRunTheirOwnActionOnly)
{
    KitTestEditor editor;
    juce::Component target;
    std::vector<int> ran;
    std::shared_ptr<CallbackPopupMenu::Actions> actions;
    {
        CallbackPopupMenu menu (editor.provider);
        menu.addItem ([&] { ran.push_back (1); }, "One").addItem ([&] { ran.push_back (2); }, "Two");
        menu.getBuilder().addTextBlock ("note");
        menu.addItem ([&] { ran.push_back (3); }, "Three");
        menu.addItem ({}, "Nothing");
        const auto rows = rowsOf (menu);
        EXPECT_EQ (rows[1].id, 1);
        EXPECT_EQ (rows[2].id, 2);
        EXPECT_EQ (rows[5].id, 3);
        actions = menu.getActions();
    }

    // The menu object is gone; the handler keeps the actions alive.
    auto handler = CallbackPopupMenu::makeResultHandler (actions, &target);
    handler (2);
    handler (0);
    handler (MenuBuilder::textBlockItemId);
    handler (4);
    handler (99);
    EXPECT_EQ (ran, (std::vector<int>{ 2 }));

    auto gone = std::make_unique<juce::Component>();
    auto orphan = CallbackPopupMenu::makeResultHandler (actions, gone.get());
    gone.reset();
    orphan (1);
    EXPECT_EQ (ran, (std::vector<int>{ 2 })) << "the target was deleted";
}

#include "resources/BinaryObject.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/svg/Svg.h"

namespace
{
const char menuTestIconSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"12\" viewBox=\"0 0 24 12\">"
    "<rect x=\"0\" y=\"0\" width=\"24\" height=\"12\" fill=\"#ff0000\"/></svg>";
const BinaryObject menuTestIcon{ "menu-test-icon.1.svg", menuTestIconSvg, (int) sizeof (menuTestIconSvg) - 1 };

MenuBuilder::ItemOptions iconOptions()
{
    MenuBuilder::ItemOptions options;
    options.icons = std::array<const BinaryObject*, 8>{};
    options.icons->fill (&menuTestIcon);
    return options;
}

const juce::Drawable* iconOf (const juce::PopupMenu& menu, int row)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    for (int i = 0; i <= row; ++i)
        it.next();
    return it.getItem().image.get();
}
} // namespace

TEST (MenuBuilder, IconsTagTheTextAndTakeThePalettesOfTheirRows)
{
    KitTestEditor editor;
    const auto& a = MenuBuilderAttributes::get();
    AttributeList style;
    style.set (a.ICON_NORMAL, Palette{ { 0, juce::Colours::blue } });
    style.set (a.ICON_HOVER, Palette{ { 0, juce::Colours::green } });
    style.set (a.REPLACES_TICK, true);
    editor.styles->sets["menu"] = { style };

    MenuBuilder builder (editor.provider, StyleWrapper (&TestStyles::named, std::tuple<juce::String> ("menu")));
    builder.addItem ("A", 1, iconOptions());
    const auto menu = builder.takeMenu();
    EXPECT_EQ (rowsOf (menu)[1].text, "#{24}A");

    const auto* icon = dynamic_cast<const juce::DrawableComposite*> (iconOf (menu, 1));
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->getName(), "%34");
    ASSERT_EQ (icon->getNumChildComponents(), 8);
    for (int child = 0; child < 8; ++child)
    {
        const auto* svg = dynamic_cast<const Svg*> (icon->getChildComponent (child));
        ASSERT_NE (svg, nullptr);
        const auto expected = child % 2 == 0 ? juce::Colours::blue : juce::Colours::green;
        ASSERT_EQ (svg->getIndexedColours().count (0), 1u) << child;
        EXPECT_EQ (svg->getIndexedColours().at (0), expected) << child;
    }
}

TEST (MenuBuilder, IconsWithoutPalettesKeepTheirColours)
{
    KitTestEditor editor;
    MenuBuilder builder (editor.provider, {});
    builder.addItem ("A", 1, iconOptions()).addItem ("B", 2);
    const auto menu = builder.takeMenu();
    const auto* icon = dynamic_cast<const juce::DrawableComposite*> (iconOf (menu, 1));
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->getName(), "34");
    for (int child = 0; child < 8; ++child)
        EXPECT_TRUE (dynamic_cast<const Svg*> (icon->getChildComponent (child))->getIndexedColours().empty());
    EXPECT_EQ (iconOf (menu, 2), nullptr);
    EXPECT_EQ (rowsOf (menu)[2].text, "B");
}

TEST (FilePathMenuBuilder, DefaultStructorizerMakesFilesItemsAndFoldersSubMenus)
{
    KitTestEditor editor;
    FilePathProvider files ("noise");
    auto& root = files.getRoot();
    files.addEntry (root, false, true, "Rain", "rain");
    auto& hall = files.addEntry (root, true, false, "Hall", "hall");
    files.addEntry (hall, false, true, "Big", "hall/big");
    files.addEntry (hall, false, true, "Small", "hall/small");
    files.addEntry (root, true, false, "Empty", "empty");

    FilePathMenuBuilder builder (editor.provider, {}, files);
    FilePathMenuBuilder::DefaultStructorizer structorizer;
    structorizer.attach (builder);
    structorizer.addEntries (root.children);
    structorizer.finish();
    const auto menu = builder.takeMenu();
    EXPECT_EQ (rowsOf (menu),
               (std::vector<Row>{ top, { "Rain", 2, true, false }, { "sub:Hall", 0, true, false }, bottom }))
        << "file index 0 has id 2; the empty folder adds nothing; the closing sequence adds no second marker";

    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next() && it.getItem().subMenu == nullptr)
    {
    }
    ASSERT_NE (it.getItem().subMenu, nullptr);
    EXPECT_EQ (rowsOf (*it.getItem().subMenu),
               (std::vector<Row>{ top, { "Big", 3, true, false }, { "Small", 4, true, false }, bottom }));

    structorizer.setItemIdBase (10);
    EXPECT_EQ (structorizer.getItemId (*files.findEntry ("hall/small")), 12);
}

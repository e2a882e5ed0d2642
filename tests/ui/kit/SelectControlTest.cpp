#include "support/ui/KitTestEditor.h"

#include "state/IntBasedState.h"
#include "ui/kit/menus/MenuBuilder.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace
{
/** A select control whose popup is only counted, never shown. */
struct CountingSelect : SelectControl
{
    using SelectControl::SelectControl;
    void showPopup() override { ++shown; }
    int shown = 0;
};

juce::PopupMenu menuOf (std::initializer_list<std::pair<int, const char*>> entries, int disabledId = -1)
{
    juce::PopupMenu menu;
    for (const auto& [id, text] : entries)
        menu.addItem (id, text, id != disabledId);
    return menu;
}
} // namespace

TEST (SelectControl, ConverterReadsEntriesThenExplicitTexts)
{
    KitTestEditor editor;
    IntState<8> state (1);
    SelectControl select (editor.provider, state);
    const auto converter = select.createStringConverterFromItemValues();
    EXPECT_EQ (converter (0), "") << "no menu yet";

    select.setMenu (menuOf ({ { 1, "One" }, { 2, "Two" }, { 2, "Second two" }, { 3, "#{24}Three" } }),
                    { { 0, "Explicit zero" }, { 6, "Seven" } });
    EXPECT_EQ (converter (0), "One") << "an entry wins over an explicit text";
    EXPECT_EQ (converter (1), "Two") << "the first entry of an id wins";
    EXPECT_EQ (converter (2), "Three") << "layout marks are removed";
    EXPECT_EQ (converter (6), "Seven");
    EXPECT_EQ (converter (5), "Not found: 5");
    EXPECT_EQ (converter (-1), "Not found: -1");

    select.setMenu (menuOf ({ { 1, "Uno" } }));
    EXPECT_EQ (converter (0), "Uno") << "an existing converter follows a new menu";
}

TEST (SelectControl, PlainTextRemovesEveryMark)
{
    EXPECT_EQ (SelectControl::getPlainText ("[]#{24}#<3>#(13)#=ff00ff00#%ff0000ffName"), "Name");
}

TEST (SelectControl, ArrowsStepOverDisabledAndMissingChoicesWithoutWrapping)
{
    KitTestEditor editor;
    IntState<5> state (0);
    SelectControl select (editor.provider, state);
    select.setMenu (menuOf ({ { 1, "A" }, { 2, "B" }, { 3, "C" }, { 4, "D" } }, 3));

    struct StepCase
    {
        int from, step, expected;
    };
    const StepCase cases[] = { { 1, 1, 3 }, { 3, 1, 3 }, { 3, -1, 1 }, { 0, -1, 0 }, { 0, 1, 1 } };
    for (const auto& c : cases)
    {
        state.setValueIndex (c.from, {});
        select.moveSelection (c.step);
        EXPECT_EQ (state.getValueIndex(), c.expected) << c.from << " " << c.step;
    }
}

TEST (SelectControl, KeysOpenAndStepOnlyWithoutModifiers)
{
    KitTestEditor editor;
    IntState<3> state (0);
    CountingSelect select (editor.provider, state);
    select.setMenu (menuOf ({ { 1, "A" }, { 2, "B" }, { 3, "C" } }));

    EXPECT_TRUE (select.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (select.shown, 1);
    EXPECT_TRUE (select.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (state.getValueIndex(), 1);
    EXPECT_FALSE (select.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (state.getValueIndex(), 1);
    EXPECT_FALSE (select.keyPressed (juce::KeyPress ('a')));
}

TEST (SelectControl, PopupTicksTheCurrentChoiceAndChoosingSetsIt)
{
    KitTestEditor editor;
    IntState<3> state (1);
    SelectControl select (editor.provider, state);
    select.setMenu (menuOf ({ { 1, "A" }, { 2, "B" }, { 3, "C" } }));

    std::vector<int> ticked;
    const auto popup = select.createPopupMenu();
    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().itemID);
    EXPECT_EQ (ticked, (std::vector<int>{ 2 }));

    SelectControl::menuItemChosen (1, &select);
    EXPECT_EQ (state.getValueIndex(), 0);
    SelectControl::menuItemChosen (0, &select);
    EXPECT_EQ (state.getValueIndex(), 0) << "dismissing keeps the value";
    SelectControl::menuItemChosen (2, nullptr);

    SelectControl empty (editor.provider, state);
    const auto noChoice = empty.createPopupMenu();
    juce::PopupMenu::MenuItemIterator it (noChoice);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "No choice");
    EXPECT_FALSE (it.getItem().isEnabled);
}

TEST (SelectControl, ConverterOutlivingTheControlAnswersEmpty)
{
    KitTestEditor editor;
    IntState<3> state (0);
    auto select = std::make_unique<SelectControl> (editor.provider, state);
    select->setMenu (menuOf ({ { 1, "A" } }));
    const auto converter = select->createStringConverterFromItemValues();
    EXPECT_EQ (converter (0), "A");
    select.reset();
    EXPECT_EQ (converter (0), "");
}

// The control and its real popup draw with the editor's look-and-feel service: the markup sets row heights and
// colours, and the popup opens with the current value's entry highlighted.
TEST (SelectControl, PopupDrawsTheMarkupWithTheLookAndFeelServiceAndOpensOnTheCurrentEntry)
{
    Gallery::ensureDisplay();
    KitTestEditor editor;
    EmbeddedFonts::Scope fonts;
    auto* lookAndFeel = new BxLookAndFeel (editor.provider);
    editor.provider.addService<BxLookAndFeel> (ServiceDomain::editor, std::unique_ptr<BxLookAndFeel> (lookAndFeel));
    lookAndFeel->setAccentColour (juce::Colour (0xff00ff00));

    IntState<3> state (2);
    juce::Component parent;
    parent.setSize (400, 300);
    SelectControl select (editor.provider, state);
    select.setMenu (menuOf ({ { 1, "#=FFFF0000Red" }, { 2, "#(30)Tall" }, { 3, "Third" } }));
    select.setBounds (10, 10, 80, 20);
    parent.addAndMakeVisible (select);
    EXPECT_EQ (&select.getLookAndFeel(), lookAndFeel);

    const auto options = select.createPopupOptions();
    EXPECT_EQ (options.getInitiallySelectedItemId(), 3);
    EXPECT_EQ (options.getTargetComponent(), &select);
    select.createPopupMenu().showMenuAsync (options.withParentComponent (&parent));

    juce::Component* window = nullptr;
    for (auto* child : parent.getChildren())
        if (child->getName() == "menu")
            window = child;
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->getNumChildComponents(), 3);
    EXPECT_EQ (window->getChildComponent (1)->getHeight(), 30);

    juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        window->paintEntireComponent (g, true);
    }
    const auto count = [&] (int row, const std::function<bool (juce::Colour)>& match)
    {
        const auto area = window->getChildComponent (row)->getBounds();
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += match (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    const auto red = [] (juce::Colour c) { return c.getRed() > 0xc0 && c.getGreen() < 0x40 && c.getBlue() < 0x40; };
    const auto green = [] (juce::Colour c) { return c.getGreen() > 0xc0 && c.getRed() < 0x40 && c.getBlue() < 0x40; };
    EXPECT_GT (count (0, red), 10) << "the first entry's text colour";
    EXPECT_GT (count (2, green), 100) << "the current entry is highlighted";
    EXPECT_EQ (count (0, green), 0);

    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

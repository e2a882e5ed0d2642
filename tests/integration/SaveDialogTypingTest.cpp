// The name typed at once after choosing "Save" in the main menu reaches the name dialog whole, in the product's own
// editor in this process on a screen: a busy host hands the click and the keys typed right after it over in one go,
// so that the first keys reach the closing menu and wait for the entry's action, and the next come before the
// message loop turns again. Needs an X display with a window manager (ctest runs it under a virtual one); skipped
// without.

#include "JuceXQueue.h"
#include "ScreenPixels.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/ui/ComponentSearch.h"

#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainMenu.h"
#include "ui/editor/MainScreen.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/EditorControl.h"
#include "ui/kit/EditorKeyRouter.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"

#include <gtest/gtest.h>

namespace SaveDialogTypingTestDetail
{
/** The text field shown in the tree, or null. */
EditorControl* findField (juce::Component& root)
{
    return TestSupport::findDescendant<EditorControl> (root, [] (EditorControl& field) { return field.isShowing(); });
}

/** The open popup menu's window on the desktop, or null. */
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing() && c->isCurrentlyModal (false))
            return c;
    return nullptr;
}

/** The entry of the menu's window with the text, or null. */
juce::Component* findEntry (juce::Component& root, const juce::String& text)
{
    return TestSupport::findDescendant<juce::Component> (root,
                                                         [&] (juce::Component& c)
                                                         {
                                                             auto* handler = c.getAccessibilityHandler();
                                                             return handler != nullptr && handler->getTitle() == text;
                                                         });
}

/** Closes the name dialog with its Escape key, so that the next editor of this process does not open it again. */
void cancel (AudioEditor& editor, EditorControl& field)
{
    field.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    TestSupport::runMessageLoopUntil ([&] { return findField (*editor.getDialogLayer()) == nullptr; });
}

/** Types the keys into the field as the keyboard does, without a turn of the message loop between them. */
void type (juce::TextEditor& field, const juce::String& text)
{
    for (auto c : text)
        field.keyPressed (juce::KeyPress (0, {}, c));
}

/** The button shown with that caption, or null. */
ClickControl* findButton (juce::Component& root, const juce::String& caption)
{
    return TestSupport::findDescendant<ClickControl> (root,
                                                      [&] (ClickControl& button)
                                                      {
                                                          auto* label = dynamic_cast<LabelElement*> (
                                                              button.findPart (PartKeys::LABEL));
                                                          return button.isShowing() && label != nullptr
                                                                 && label->getCurrentText() == caption;
                                                      });
}

/** The product's editor in its own window on the screen, with the keyboard focus; the question a fresh instance
    asks (whether to download the library's sound files) answered "Later", and the note after it closed. */
struct OnScreenEditor
{
    OnScreenEditor()
        : created (instance.processor->createEditorIfNeeded())
        , editor (dynamic_cast<AudioEditor*> (created.get()))
    {
        if (editor == nullptr)
            return;
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        shown = TestSupport::runMessageLoopUntil (
            [&] { return editor->isShowing() && editor->getMainScreen() != nullptr && editor->getPeer()->isFocused(); });
        for (const auto* caption : { "Later", "OK" })
        {
            ClickControl* button = nullptr;
            asked = asked
                    && TestSupport::runMessageLoopUntil (
                        [&] { return (button = findButton (*editor->getDialogLayer(), caption)) != nullptr; });
            if (button != nullptr)
                button->click ({});
        }
        asked = asked
                && TestSupport::runMessageLoopUntil ([&] { return editor->getDialogLayer()->getNumChildComponents() == 0; });
    }

    ProductTestInstance instance;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    AudioEditor* editor = nullptr;
    bool shown = false;
    bool asked = true;
};
} // namespace SaveDialogTypingTestDetail

struct SaveDialogTypingTest : ::testing::Test
{
    void SetUp() override
    {
        if (! ScreenPixels::displayAvailable())
            GTEST_SKIP() << "no X display with a window manager: ctest runs this test under a virtual one";
        screen = std::make_unique<SaveDialogTypingTestDetail::OnScreenEditor>();
        ASSERT_TRUE (screen->shown) << "the editor's window is on the screen with the keyboard focus";
        ASSERT_TRUE (screen->asked) << "the question about the sound files is answered and its note closed";
    }

    std::unique_ptr<SaveDialogTypingTestDetail::OnScreenEditor> screen;
};

TEST_F (SaveDialogTypingTest, ANameTypedAtOnceAfterChoosingSaveLandsWholeInTheNameField)
{
    using namespace SaveDialogTypingTestDetail;
    auto* editor = screen->editor;
    auto& instance = screen->instance;

    auto* mainMenu = editor->getMainScreen()->getMainMenu();
    CallbackPopupMenu menu (instance.processor->getProductFactory());
    mainMenu->buildMenu (menu);
    int saveId = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Save")
            saveId = it.getItem().itemID;
    ASSERT_GT (saveId, 0);
    auto* router = EditorKeyRouter::find (*mainMenu->getButton());
    ASSERT_NE (router, nullptr);

    // The menu's result handler, as the menu's window gets it when the click on "Save" ends the menu.
    const auto chosen = CallbackPopupMenu::makeResultHandler (menu.getActions(), mainMenu->getButton());
    for (auto c : juce::String ("Ub0"))
        ASSERT_TRUE (router->holdKey (juce::KeyPress (0, {}, c))) << "the closing menu's keys wait for the action";
    chosen (saveId);
    auto* field = findField (*editor->getDialogLayer());
    ASSERT_NE (field, nullptr) << "\"Save\" opens the name dialog";
    type (field->getEditor(), "0w300");
    TestSupport::runMessageLoopUntil ([] { return false; }, 300);
    EXPECT_EQ (field->getEditor().getText(), "Ub00w300")
        << "the typed name replaced \"Init\" and stays whole once the field's own messages have come";
    cancel (*editor, *field);
}

TEST_F (SaveDialogTypingTest, KeysTheDisplaySentTheMenuAsItClosesReachTheNameField)
{
    // The click on "Save" gives the menu's window the input focus: on a busy host the keys typed right after it are
    // still addressed to that window, unread, when the menu has ended and its window goes.
    using namespace SaveDialogTypingTestDetail;
    auto* mainMenu = screen->editor->getMainScreen()->getMainMenu();
    mainMenu->openMenu();
    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return (menuWindow = findMenuWindow()) != nullptr; }))
        << "the main menu opens in a window of its own";
    const auto window = (unsigned long) (juce::pointer_sized_uint) menuWindow->getPeer()->getNativeHandle();
    // "Save" highlighted (as the pointer over it does) and chosen with the Return key.
    auto* save = findEntry (*menuWindow, "Save");
    ASSERT_NE (save, nullptr);
    save->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::focus);
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The menu has ended; its window goes on the next turn of the message loop, with these keys unread.
    for (const auto* key : { "u", "b" })
    {
        JuceXQueue::sendKeyIntoTheQueue (window, key, true);
        JuceXQueue::sendKeyIntoTheQueue (window, key, false);
    }

    EditorControl* field = nullptr;
    TestSupport::runMessageLoopUntil (
        [&]
        {
            field = findField (*screen->editor->getDialogLayer());
            return field != nullptr && field->getEditor().getText() == "ub";
        });
    ASSERT_NE (field, nullptr) << "\"Save\" opens the name dialog";
    EXPECT_EQ (field->getEditor().getText(), "ub") << "the keys replaced \"Init\"";
    cancel (*screen->editor, *field);
}

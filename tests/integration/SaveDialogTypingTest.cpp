// The name typed at once after choosing "Save" in the main menu reaches the name dialog whole, in the product's own
// editor in this process on a screen: a busy host hands the click and the keys typed right after it over in one go,
// so that the first keys reach the closing menu and wait for the entry's action, and the next come before the
// message loop turns again. Needs an X display with a window manager (ctest runs it under a virtual one); skipped
// without.

#include "ScreenPixels.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainMenu.h"
#include "ui/editor/MainScreen.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/EditorControl.h"
#include "ui/kit/EditorKeyRouter.h"
#include "ui/kit/menus/CallbackPopupMenu.h"

#include <gtest/gtest.h>

namespace SaveDialogTypingTestDetail
{
/** The topmost visible text field in the tree (the last child first), or null. */
EditorControl* findField (juce::Component& root)
{
    if (! root.isVisible())
        return nullptr;
    if (auto* field = dynamic_cast<EditorControl*> (&root))
        return field;
    for (int i = root.getNumChildComponents(); --i >= 0;)
        if (auto* field = findField (*root.getChildComponent (i)))
            return field;
    return nullptr;
}

/** Types the keys into the field as the keyboard does, without a turn of the message loop between them. */
void type (juce::TextEditor& field, const juce::String& text)
{
    for (auto c : text)
        field.keyPressed (juce::KeyPress (0, {}, c));
}
} // namespace SaveDialogTypingTestDetail

TEST (SaveDialogTypingTest, ANameTypedAtOnceAfterChoosingSaveLandsWholeInTheNameField)
{
    using namespace SaveDialogTypingTestDetail;
    if (! ScreenPixels::displayAvailable())
        GTEST_SKIP() << "no X display with a window manager: ctest runs this test under a virtual one";

    ProductTestInstance instance;
    std::unique_ptr<juce::AudioProcessorEditor> created (instance.processor->createEditorIfNeeded());
    auto* editor = dynamic_cast<AudioEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&] { return editor->isShowing() && editor->getMainScreen() != nullptr && editor->getPeer()->isFocused(); }))
        << "the editor's window is on the screen with the keyboard focus";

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
}

#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/ui/LabelTexts.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/texts/TextManager.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

/** The product processor with an editor opened as a host opens one; the editor can be closed and another opened. */
struct EditorDialogsFixture : ::testing::Test
{
    EditorDialogsFixture() { openEditor(); }

    void openEditor()
    {
        editor = std::make_unique<AudioEditor> (
            *instance.processor,
            [] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 }); });
        EXPECT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getMainScreen() != nullptr; }));
    }

    const ServiceProvider& registry() const { return instance.processor->getProductFactory(); }
    Dialogs& dialogs() const { return *registry().getService<Dialogs> (ServiceDomain::editor); }

    /** Lets the processor's message timer deliver posted events until `done`. */
    bool deliverUntil (const std::function<bool()>& done) const
    {
        return TestSupport::runMessageLoopUntil (
            [&]
            {
                instance.processor->timerCallback();
                return done();
            });
    }

    ProductTestInstance instance;
    std::unique_ptr<AudioEditor> editor;
};

TEST_F (EditorDialogsFixture, AnUpdateOfferWaitingWhenTheEditorClosesIsShownByTheNextEditor)
{
    // A question stands open (the logo's website prompt), and the update check's answer comes: its offer waits.
    dialogs().confirmOpenWebsite ("Visit the Website", juce::URL ("https://example.com"));
    registry().getService<Preferences> (ServiceDomain::shared)
        ->setValue (PreferenceKeys::lastUpdateCheckMessage(), "Version 3.7 is out.");
    registry().getService<EventFactory> (ServiceDomain::editor)
        ->post (ActionEvent (EventIds::updateCheckFinished), nullptr);
    ASSERT_TRUE (deliverUntil ([this] { return dialogs().getNumWaitingDialogs() == 1; }));

    // The user closes the editor before answering; the offer says it will not be shown again, so the next editor
    // must show it. The question, whose answer went with its editor, is not asked again.
    editor.reset();
    openEditor();
    auto* layer = editor->getDialogLayer();
    ASSERT_NE (layer, nullptr);
    ASSERT_TRUE (deliverUntil ([layer] { return layer->getNumChildComponents() > 0; }))
        << "the next editor shows no dialog";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    instance.processor->timerCallback();
    const auto shown = TestSupport::labelTextsBelow (*layer).joinIntoString ("\n");
    EXPECT_TRUE (shown.contains ("Version 3.7 is out.")) << shown;
    EXPECT_TRUE (shown.contains ("will not be shown again")) << shown;
    EXPECT_FALSE (shown.contains ("example.com")) << shown;
    EXPECT_EQ (layer->getNumChildComponents(), 1);
    EXPECT_EQ (dialogs().getNumWaitingDialogs(), 0);

    // Closed again before it was ever on screen (no window here): the editor after that shows it once more.
    editor.reset();
    openEditor();
    auto* third = editor->getDialogLayer();
    ASSERT_TRUE (deliverUntil ([third] { return third->getNumChildComponents() > 0; }));
    EXPECT_TRUE (TestSupport::labelTextsBelow (*third).joinIntoString ("\n").contains ("Version 3.7 is out."));
}

TEST_F (EditorDialogsFixture, ANoticesPathWiderThanTheDialogWrapsInsideItsNamesAndStaysInsideTheFrame)
{
    // A home folder whose name has blanks and is wider than the dialog, as the library's start tells it.
    const juce::String folder ("/home/A Home Folder Whose Name Has Blanks And Is Far Wider Than The Dialog For Mixing "
                               "Sessions/.config/Brellinox/Kestrelon 3");
    const auto path = folder + "/presets-20261216-224100.db";
    if (! texts().isLoaded())
        texts().initialise (TextSource{}, false);
    postStringEvent (*registry().getService<EventFactory> (ServiceDomain::editor),
                     TextManager::format (texts().libraryKeptAside, { { "file", path } }));
    auto* layer = editor->getDialogLayer();
    ASSERT_TRUE (deliverUntil ([layer] { return layer->getNumChildComponents() > 0; }));

    std::vector<TextElement*> elements;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& component)
    {
        if (auto* text = dynamic_cast<TextElement*> (&component); text != nullptr && text->getText().contains ("presets-"))
            elements.push_back (text);
        for (auto* child : component.getChildren())
            collect (*child);
    };
    collect (*layer);
    ASSERT_EQ (elements.size(), 1u);
    auto& element = *elements[0];
    // Every character of the path is there, blanks as blanks the eye reads.
    EXPECT_TRUE (element.getText().replaceCharacter (juce::juce_wchar (0x00a0), ' ').contains (path));

    // No line runs past the text's right edge, and the text lies inside the dialog's frame.
    const auto area = element.ensureLayout();
    const auto& layout = element.getLayout();
    ASSERT_GT (layout.getNumLines(), 2);
    for (int i = 0; i < layout.getNumLines(); ++i)
        EXPECT_LE (layout.getLine (i).getLineBoundsX().getEnd(), area.getWidth() + 0.5f) << "line " << i;
    auto* frame = layer->getChildComponent (0);
    juce::Component* dialogFrame = &element;
    while (dialogFrame->getParentComponent() != nullptr && dialogFrame->getParentComponent() != frame)
        dialogFrame = dialogFrame->getParentComponent();
    const auto inFrame = dialogFrame->getLocalArea (&element, element.getLocalBounds());
    EXPECT_TRUE (dialogFrame->getLocalBounds().contains (inFrame))
        << inFrame.toString() << " in " << dialogFrame->getLocalBounds().toString();
}

#include "support/ui/ComponentSearch.h"
#include "support/ui/KitTestEditor.h"
#include "support/ui/LabelTexts.h"

#include "model/MidiState.h"
#include "ui/factory/ProductUiFactory.h"
#include "ui/kit/EditorControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/menus/SelectControl.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

namespace
{
/** The editor's dialog layer with the dialog service of a test editor. */
struct DialogRig
{
    explicit DialogRig (bool initialise = true)
    {
        auto owned = std::make_unique<Dialogs> (editor.provider);
        // The rig's style sheet is a test sheet, not the product's: these dialogs are laid out unstyled (what the
        // product's dialogs look like is checked through the opened editor).
        owned->setStyles ({});
        dialogs = owned.get();
        editor.provider.addService<Dialogs> (ServiceDomain::editor, std::move (owned));
        layer = std::make_unique<BxComponent> (editor.provider);
        layer->setBounds (0, 0, 800, 600);
        layer->setVisible (true);
        if (initialise)
            dialogs->initialize (*layer);
    }

    void click (ClickControl& button)
    {
        MouseDriver mouse (button);
        mouse.enter();
        mouse.press ({ 5, 5 });
        mouse.release ({ 5, 5 });
    }

    int openDialogs() const { return layer->getNumChildComponents(); }

    KitTestEditor editor;
    Dialogs* dialogs = nullptr;
    std::unique_ptr<BxComponent> layer;
};
} // namespace

TEST (Dialogs, UserMessagesSplitIntoTitleAndParagraphs)
{
    struct SplitCase
    {
        const char* text;
        const char* title;
        juce::StringArray messages;
    };
    const SplitCase cases[] = {
        { "A\nB\n\nC", "A", { "B", "C" } },
        { "A\nB \"one\n\ntwo\"\n\nC", "A", { "B \"one\n\ntwo\"", "C" } },
        { "Only a title", "Only a title", {} },
        { "Title\n", "Title", {} },
    };
    for (const auto& c : cases)
    {
        const auto [title, messages] = Dialogs::splitUserMessage (c.text);
        EXPECT_EQ (title, c.title) << c.text;
        EXPECT_EQ (messages, c.messages) << c.text;
    }
    EXPECT_EQ (Dialogs::shownAddress ("https://www.example.org/x"), "example.org/x");
    EXPECT_EQ (Dialogs::shownAddress ("example.org"), "example.org");
}

TEST (Dialogs, ButtonRowGeometryFollowsTheFrame)
{
    DialogRig rig;
    int result = -2;
    auto* dialog =
        rig.dialogs->createDialog<ConfirmDialog> (416, "Question", "Sure?", "", juce::StringArray ("A", "B", "C"));
    dialog->open ([&] (const int& r) { result = r; });

    auto* frame = dialog->getFrame();
    EXPECT_EQ (frame->getBounds(), juce::Rectangle<int> (400 - 208, 300 - 82, 416, 164));
    EXPECT_EQ (dialog->getTitleLabel()->getBounds(), juce::Rectangle<int> (25, 25, 366, 16));
    EXPECT_EQ (dialog->getTitleLabel()->getCurrentText(), "QUESTION");
    EXPECT_EQ (dialog->getContent()->getBounds(), juce::Rectangle<int> (25, 58, 366, 164 - 123));
    auto* row = dialog->getButtonRow();
    EXPECT_EQ (row->getWidth(), 318);
    EXPECT_EQ (row->getBounds().getCentreX(), 25 + 366 / 2);
    EXPECT_EQ (row->getY(), 164 - 51);

    dialog->grow ({ 0, -30 });
    EXPECT_EQ (frame->getHeight(), 134);
    EXPECT_EQ (frame->getY(), 300 - 82 + 15);
    EXPECT_EQ (row->getY(), 164 - 51 - 30) << "the buttons follow the bottom";

    rig.click (*dialog->getButtons()[1]);
    EXPECT_EQ (result, 1);
    EXPECT_EQ (rig.openDialogs(), 0) << "the dialog went away with its overlay";
}

TEST (Dialogs, ClosingTheEditorReportsTheTeardownOnce)
{
    DialogRig rig;
    std::vector<int> results;
    rig.dialogs->createDialog<ConfirmDialog> (416, "Q", "?", "", juce::StringArray ("OK", "Cancel"))
        ->open ([&] (const int& r) { results.push_back (r); });
    rig.dialogs->createDialog<MultiMessageDialog> (416, 400, "List", juce::StringArray ("OK"), juce::StringArray ("m"))
        ->open ([&] (const int& r) { results.push_back (10 + r); });
    EXPECT_EQ (rig.openDialogs(), 1) << "the second waits for the first";
    EXPECT_EQ (rig.dialogs->getNumWaitingDialogs(), 1);

    // A dialog waiting with an attachment (the MIDI setup's info panel): neither ever showed, so no component owns
    // them.
    struct CountedAttachment : AbstractDialog
    {
        explicit CountedAttachment (int& gone)
            : m_gone (gone)
        {
        }
        ~CountedAttachment() override { ++m_gone; }
        int& m_gone;
    };
    int attachmentsGone = 0;
    auto* third = rig.dialogs->createDialog<ConfirmDialog> (416, "Midi", "?", "", juce::StringArray ("OK"));
    third->attach (*new CountedAttachment (attachmentsGone));
    third->open ([&] (const int& r) { results.push_back (20 + r); });
    EXPECT_EQ (rig.dialogs->getNumWaitingDialogs(), 2);

    // The waiting ones end as the open one does: once, with the empty result, and their attachments with them.
    rig.layer.reset();
    EXPECT_EQ (results, (std::vector<int>{ -1, 19, 9 }));
    EXPECT_EQ (attachmentsGone, 1);
}

TEST (Dialogs, OneDialogAtATimeTheOthersFollowInTheOrderTheyWereOpened)
{
    DialogRig rig;
    std::vector<int> results;
    std::vector<ConfirmDialog*> opened;
    for (const auto* title : { "Download Sound Files", "New Update", "Third" })
    {
        auto* dialog = rig.dialogs->createDialog<ConfirmDialog> (416, title, "?", "", juce::StringArray ("OK"));
        const auto index = (int) opened.size();
        dialog->open ([&results, index] (const int& r) { results.push_back (index * 10 + r); });
        opened.push_back (dialog);
    }
    juce::StringArray titles;
    for (size_t i = 0; i < opened.size(); ++i)
    {
        ASSERT_EQ (rig.openDialogs(), 1) << "one overlay, never two stacked";
        EXPECT_EQ (rig.dialogs->getNumWaitingDialogs(), (int) (opened.size() - i - 1));
        auto* shown = opened[i];
        ASSERT_NE (shown->getOverlay(), nullptr);
        EXPECT_EQ (rig.layer->getChildComponent (0), shown->getOverlay());
        titles.add (shown->getTitleLabel()->getCurrentText());
        rig.click (*shown->getButtons()[0]);
        // The next one shows once the closed one is gone.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    EXPECT_EQ (titles, juce::StringArray ("DOWNLOAD SOUND FILES", "NEW UPDATE", "THIRD"));
    EXPECT_EQ (results, (std::vector<int>{ 0, 10, 20 }));
    EXPECT_EQ (rig.openDialogs(), 0);
}

TEST (Dialogs, AUserMessageToldAgainAndAgainIsShownOnceNotAsAStack)
{
    DialogRig rig;
    juce::StringArray seen;
    rig.dialogs->onMessageSeen = [&seen] (const juce::String& text) { seen.add (text); };
    const juce::String error ("SQL Error\ndatabase disk image is malformed");
    for (int i = 0; i < 16; ++i)
        postStringEvent (*rig.editor.eventFactory, error);
    postStringEvent (*rig.editor.eventFactory, "Other\nA different fault");
    rig.editor.drain();
    EXPECT_EQ (rig.openDialogs(), 1);
    EXPECT_EQ (rig.dialogs->getNumWaitingDialogs(), 1) << "one of each distinct text";
    EXPECT_TRUE (seen.isEmpty()) << "a layer that is not on screen shows nothing to anyone";

    // Dismissed: seen. Told again later, it shows again (a second save tells "Preset Saved" again), once.
    auto* button = TestSupport::findDescendant<ClickControl> (
        *rig.layer->getChildComponent (0),
        [] (ClickControl& control) { return TestSupport::labelTextsBelow (control).contains ("OK"); });
    ASSERT_NE (button, nullptr);
    rig.click (*button);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (seen, juce::StringArray (error));
    EXPECT_EQ (rig.openDialogs(), 1) << "the other fault";
    for (int i = 0; i < 16; ++i)
        postStringEvent (*rig.editor.eventFactory, error);
    rig.editor.drain();
    EXPECT_EQ (rig.openDialogs(), 1);
    EXPECT_EQ (rig.dialogs->getNumWaitingDialogs(), 1);
}

TEST (Dialogs, MessagesPostedWithoutAnEditorAppearInTheNextOne)
{
    DialogRig rig (false);
    rig.editor.eventFactory->holdCollected(); // as the editor domain's factories do while no editor is open
    postStringEvent (*rig.editor.eventFactory, "First\nOne");
    postStringEvent (*rig.editor.eventFactory, "Second\nTwo\n\nThree");
    rig.editor.drain();
    EXPECT_EQ (rig.openDialogs(), 0) << "held while no dialog layer exists";

    rig.dialogs->initialize (*rig.layer);
    rig.editor.drain();
    ASSERT_EQ (rig.openDialogs(), 1);
    EXPECT_EQ (rig.dialogs->getNumWaitingDialogs(), 1);
    EXPECT_TRUE (rig.layer->getChildComponent (0)->isVisible());

    // The layer goes before anyone saw them (it was never on screen): they are held for the next editor again, and
    // so is what comes from now on.
    rig.layer.reset();
    postStringEvent (*rig.editor.eventFactory, "Third\nFour");
    rig.editor.drain();
    EXPECT_EQ (rig.editor.eventFactory->getCollectedCount(), 3);
}

TEST (Dialogs, MultiMessageDialogShrinksToItsMessages)
{
    DialogRig rig;
    auto* dialog = rig.dialogs->createDialog<MultiMessageDialog> (416,
                                                                  400,
                                                                  "Title",
                                                                  juce::StringArray ("OK"),
                                                                  juce::StringArray ("One line", "Another line"));
    dialog->open();
    ASSERT_EQ (dialog->getMessageBlocks().size(), 2u);
    const auto* first = dialog->getMessageBlocks()[0];
    const auto expected = first->getHeight() + 14 + dialog->getMessageBlocks()[1]->getHeight() + 14;
    EXPECT_EQ (dialog->getViewport()->getHeight(), expected);
    EXPECT_LT (dialog->getFrame()->getHeight(), 400);
    rig.click (*dialog->getButtons()[0]);
    EXPECT_EQ (rig.openDialogs(), 0);
}

TEST (Dialogs, LinksInDialogTextsReachTheUrlHandler)
{
    DialogRig rig;
    std::vector<juce::String> opened;
    rig.dialogs->setUrlHandler ([&] (const juce::String& a) { opened.push_back (a); });
    AttributeList linkLook;
    linkLook.set (TextElementKindAttributes::get().KIND_COLOUR, juce::Colours::orange);
    rig.editor.styles->sets["link"] = { linkLook, linkLook };
    DialogStyles styles;
    styles.textLink = StyleWrapper (&TestStyles::named, std::tuple<juce::String> ("link"));
    rig.dialogs->setStyles (styles);
    auto* dialog = rig.dialogs->createDialog<ConfirmDialog> (416,
                                                             "T",
                                                             "See [site|link|https://example.org]",
                                                             "",
                                                             juce::StringArray ("OK"));
    dialog->open ({});
    auto* block = dialog->getMessageBlock();
    auto* text = dynamic_cast<TextElement*> (block->findPart (PartKeys::FRONT));
    ASSERT_NE (text, nullptr);
    text->ensureLayout();
    ASSERT_EQ (text->getRegionBounds().size(), 2u);
    ASSERT_FALSE (text->getRegionBounds()[1].empty());
    const auto p = text->getRegionBounds()[1].front().getCentre();
    MouseDriver mouse (*block);
    mouse.enter (p);
    mouse.move (p);
    mouse.press (p);
    mouse.release (p);
    EXPECT_EQ (opened, (std::vector<juce::String>{ "https://example.org" }));
}

TEST (InputDialog, DeliversTheTextAndCanBeKeptOpen)
{
    DialogRig rig;
    std::vector<std::tuple<int, juce::String>> results;
    auto* dialog = rig.dialogs->createDialog<InputDialog> ("Name",
                                                           "Enter a name",
                                                           "!Hint",
                                                           juce::StringArray ("Cancel", "OK"),
                                                           "First");
    dialog->m_maxLength = 5;
    bool keep = true;
    dialog->open (
        [&] (const std::tuple<int, juce::String>& r)
        {
            results.push_back (r);
            dialog->m_keepOpen = keep;
            keep = false;
        });
    EXPECT_EQ (dialog->getNote(), "Hint");
    auto& field = dialog->getEditor()->getEditor();
    EXPECT_EQ (field.getText(), "First");
    field.setText ({});
    field.insertTextAtCaret ("Second");
    EXPECT_EQ (field.getText(), "Secon") << "the length limit holds";

    rig.click (*dialog->getButtons()[1]);
    EXPECT_EQ (rig.openDialogs(), 1) << "kept open by its callback";
    rig.click (*dialog->getButtons()[1]);
    EXPECT_EQ (rig.openDialogs(), 0);
    EXPECT_EQ (results, (std::vector<std::tuple<int, juce::String>>{ { 1, "Secon" }, { 1, "Secon" } }));
}

TEST (InputDialog, ClosingTheEditorReportsCancelOnce)
{
    DialogRig rig;
    std::vector<std::tuple<int, juce::String>> results;
    rig.dialogs->createDialog<InputDialog> ("Name", "Enter", "", juce::StringArray ("Cancel", "OK"), "typed")
        ->open ([&] (const std::tuple<int, juce::String>& r) { results.push_back (r); });
    rig.layer.reset();
    EXPECT_EQ (results, (std::vector<std::tuple<int, juce::String>>{ { -1, "" } }));
}

TEST (EditorControl, PlaceholderShowsOnlyWhileEmptyAndStyleSetsTheField)
{
    KitTestEditor editor;
    EditorControl control (editor.provider, {});
    auto* placeholder = new LabelElement (editor.provider, LabelText ("Search"), {});
    control.addPart (PartKeys::EMPTY_ELEMENT, placeholder);
    control.updateEmptyElement();
    EXPECT_TRUE (placeholder->isVisible());
    int changes = 0;
    control.onChange = [&] { ++changes; };
    // The field reports changes through its own command messages.
    control.getEditor().setText ("a", true);
    pumpMessagesUntil ([&] { return changes == 1; });
    EXPECT_FALSE (placeholder->isVisible());
    EXPECT_EQ (changes, 1);
    control.getEditor().setText ({}, true);
    pumpMessagesUntil ([&] { return changes == 2; });
    EXPECT_TRUE (placeholder->isVisible());

    AttributeList style;
    const auto& a = EditorControlAttributes::get();
    style.set (a.TEXT, juce::Colours::orange);
    style.set (a.BORDERS, juce::BorderSize<float> (0.0f, 2.7f, 0.0f, 0.0f));
    control.applyStyle ({ style });
    EXPECT_EQ (control.getEditor().getBorder().getLeft(), 2);
    EXPECT_EQ (control.getEditor().findColour (juce::CaretComponent::caretColourId), juce::Colours::orange)
        << "the caret takes the text colour";
}

TEST (EditorControl, KeysTypedBeforeTheFieldsOwnMessagesComeStayInIt)
{
    // A dialog sets its field's text and the user types at once, before the message loop turns: the messages the
    // field sends about the set text come after the keys and keep them.
    KitTestEditor editor;
    EditorControl control (editor.provider, {});
    int changes = 0;
    control.onChange = [&] { ++changes; };
    control.getEditor().setText ("Init", true);
    control.getEditor().setHighlightedRegion ({ 0, 4 });
    control.getEditor().insertTextAtCaret ("Ub00w300");
    pumpMessagesUntil ([&] { return changes >= 2; });
    EXPECT_EQ (control.getEditor().getText(), "Ub00w300");
    EXPECT_EQ (changes, 2) << "one change for the set text, one for the typed";
}

TEST (Dialogs, UserMessagesAreShownAsPlainText)
{
    DialogRig rig;
    postStringEvent (*rig.editor.eventFactory, "Load failed\nCannot read [file|link|https://x.example] ^ here");
    rig.editor.drain();
    ASSERT_EQ (rig.openDialogs(), 1);
    auto* overlay = rig.layer->getChildComponent (0);
    std::vector<TextElement*> texts;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* t = dynamic_cast<TextElement*> (&c))
            texts.push_back (t);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (*overlay);
    ASSERT_EQ (texts.size(), 1u);
    const auto& regions = texts[0]->getRegions();
    texts[0]->ensureLayout();
    ASSERT_EQ (regions.size(), 1u);
    EXPECT_EQ (regions[0].text, "Cannot read [file|link|https://x.example] ^ here");
    EXPECT_TRUE (regions[0].kind.isEmpty());
}

TEST (SystemInformationDialog, ClipboardValuesLineUpAtTabStops)
{
    juce::ValueTree report ("Report");
    juce::ValueTree section ("Section");
    section.setProperty ("SectionTitle", "Host", nullptr);
    section.setProperty ("Abc", "one", nullptr);
    section.setProperty ("SixteenCharsLong", "two", nullptr);
    report.appendChild (section, nullptr);
    EXPECT_EQ (SystemInformationDialog::toClipboardText (report),
               "Host\n    Abc:\t\tone\n    SixteenCharsLong:\ttwo\n");
}

TEST (SystemInformationDialog, ShowsTheReportLiterallyAndClosesOnOk)
{
    DialogRig rig;
    juce::ValueTree report ("Report");
    juce::ValueTree section ("Section");
    section.setProperty ("SectionTitle", "Paths", nullptr);
    section.setProperty ("Folder", "/home/[user|link|x]", nullptr);
    report.appendChild (section, nullptr);
    auto* dialog = rig.dialogs->createDialog<SystemInformationDialog> (500,
                                                                       400,
                                                                       "SYSTEM INFORMATION",
                                                                       juce::StringArray ("OK", "Copy"),
                                                                       report);
    dialog->open();
    EXPECT_LT (dialog->getFrame()->getHeight(), 400) << "a short report shrinks the dialog";
    rig.click (*dialog->getButtons()[0]);
    EXPECT_EQ (rig.openDialogs(), 0);
}

TEST (SetPresetNameDialog, CancelDeliversAnEmptyNameAndSaveTheField)
{
    DialogRig rig;
    std::vector<juce::String> names;
    auto* dialog = rig.dialogs->createDialog<SetPresetNameDialog> ("My preset", "Save Preset");
    dialog->open ([&] (const SetPresetNameDialogResult& r) { names.push_back (r.name); });
    EXPECT_EQ (dialog->getEditor()->getEditor().getText(), "My preset");
    rig.click (*dialog->getButtons()[0]);
    EXPECT_EQ (names, (std::vector<juce::String>{ "" }));

    auto* second = rig.dialogs->createDialog<SetPresetNameDialog> ("Kept", "Save Preset");
    second->open ([&] (const SetPresetNameDialogResult& r) { names.push_back (r.name); });
    rig.click (*second->getButtons()[1]);
    EXPECT_EQ (names.back(), "Kept");
    EXPECT_EQ (rig.openDialogs(), 0);
}

TEST (DialogInfoAttachment, SitsBesideItsHostAndGrowsWithIt)
{
    DialogRig rig;
    rig.layer->setSize (800, 600);
    auto* dialog = rig.dialogs->createDialog<ConfirmDialog> (476, "Midi", "Choose", "", juce::StringArray ("OK"), 300);
    auto* info = new DialogInfoAttachment (*dialog, 3, 292, "Some [help|link|https://example.org]");
    dialog->open ({});

    EXPECT_EQ (dialog->getFrame()->getBounds(), juce::Rectangle<int> (15, 150, 476, 300));
    EXPECT_EQ (info->getPanel()->getBounds(), juce::Rectangle<int> (494, 150, 292, 300));
    EXPECT_EQ (info->getTextControl()->getBounds().getWidth(), 264);
    EXPECT_EQ (info->getTextControl()->getBounds().getHeight(), 272);

    dialog->grow ({ 0, 40 });
    EXPECT_EQ (dialog->getFrame()->getY(), 130);
    EXPECT_EQ (info->getPanel()->getBounds(), juce::Rectangle<int> (494, 130, 292, 340));
    EXPECT_EQ (info->getTextControl()->getBounds().getHeight(), 312);

    rig.click (*dialog->getButtons()[0]);
    EXPECT_EQ (rig.openDialogs(), 0) << "the attachment went with the host's overlay";
}

TEST (Dialogs, TheProductsHelpButtonOpensItsHelpDialog)
{
    DialogRig rig;
    ProductUiFactory factory (rig.editor.provider);
    const auto setup = factory.makeMainScreenSetup();
    ASSERT_TRUE (setup.helpAction);
    setup.helpAction();
    EXPECT_EQ (rig.openDialogs(), 1);
}

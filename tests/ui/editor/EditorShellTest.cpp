#include "Gallery.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "core/EventFactory.h"
#include "core/Notifications.h"
#include "core/Preferences.h"
#include "document/FxpFile.h"
#include "engine/ProductNotifications.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/EditorMenuEntries.h"
#include "ui/editor/MainMenu.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/editor/MainScreen.h"
#include "model/LfoEnums.h"
#include "ui/editor/NotificationDisplay.h"
#include "ui/editor/Splash.h"
#include "ui/editor/WelcomeScreen.h"
#include "ui/kit/Box.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/TipView.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/TextElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/kit/menus/PopupCloseClickAbsorber.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleAttributeCatalogue.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

#include <gtest/gtest.h>

namespace EditorShellTestDetail
{
/** One row of a built menu: headers and spacers by their text, items by text, enabled and tick. */
struct Row
{
    juce::String text;
    bool header = false;
    bool enabled = true;
    bool ticked = false;
    int itemId = 0;
};

std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.text, item.isSectionHeader, item.isEnabled, item.isTicked, item.itemID });
    }
    return rows;
}

std::vector<juce::String> headersOf (const juce::PopupMenu& menu)
{
    std::vector<juce::String> headers;
    for (const auto& row : rowsOf (menu))
        if (row.header)
            headers.push_back (row.text);
    return headers;
}

const Row* findRow (const std::vector<Row>& rows, const juce::String& text)
{
    for (const auto& row : rows)
        if (row.text == text)
            return &row;
    return nullptr;
}

bool treeHoldsGenericEditor (juce::Component& root)
{
    if (dynamic_cast<juce::GenericAudioProcessorEditor*> (&root) != nullptr)
        return true;
    for (auto* child : root.getChildren())
        if (treeHoldsGenericEditor (*child))
            return true;
    return false;
}
} // namespace EditorShellTestDetail

/** The product processor with its editor opened and initialised, on a large display. */
struct EditorShellFixture : ::testing::Test
{
    EditorShellFixture()
    {
        editor = std::make_unique<AudioEditor> (
            *instance.processor,
            [] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 }); });
        EXPECT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getMainScreen() != nullptr; }));
        screen = editor->getMainScreen();
    }

    const ServiceProvider& registry() const { return instance.processor->getProductFactory(); }
    Preferences& preferences() const { return *registry().getService<Preferences> (ServiceDomain::shared); }

    /** The main menu as one opening builds it. */
    std::unique_ptr<CallbackPopupMenu> buildMainMenu() const
    {
        auto menu = std::make_unique<CallbackPopupMenu> (registry());
        screen->getMainMenu()->buildMenu (*menu);
        return menu;
    }

    /** Runs the entry of the menu with the given text. */
    static void choose (CallbackPopupMenu& menu, const juce::String& text)
    {
        const auto rows = EditorShellTestDetail::rowsOf (menu);
        const auto* row = EditorShellTestDetail::findRow (rows, text);
        ASSERT_NE (row, nullptr) << text;
        ASSERT_GT (row->itemId, 0) << text;
        (*menu.getActions())[(size_t) row->itemId - 1]();
    }

    /** Lets the processor's message timer deliver posted events. */
    void deliverEvents() const
    {
        for (int i = 0; i < 3; ++i)
        {
            instance.processor->timerCallback();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    ProductTestInstance instance;
    std::unique_ptr<AudioEditor> editor;
    MainScreen* screen = nullptr;
};

TEST_F (EditorShellFixture, TheProductEditorShowsItsTopBarAtItsCoordinatesAndNeverTheGenericEditor)
{
    ASSERT_NE (screen, nullptr);
    EXPECT_FALSE (EditorShellTestDetail::treeHoldsGenericEditor (*editor));
    EXPECT_EQ (editor->getIndexOfChildComponent (screen), 0) << "the main screen is the bottom layer";
    EXPECT_EQ (screen->getBounds(), juce::Rectangle<int> (0, 0, 1040, 635));
    EXPECT_TRUE (screen->isOpaque());

    auto* layer = screen->getOverlayLayer();
    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->getParentComponent(), editor.get());
    bool takesClicks = true, childrenTake = false;
    layer->getInterceptsMouseClicks (takesClicks, childrenTake);
    EXPECT_FALSE (takesClicks);
    EXPECT_TRUE (childrenTake);

    struct Expected
    {
        const char* what;
        juce::Component* component;
        juce::Point<int> topLeft;
    };
    const Expected placed[] = {
        { "main-menu button", screen->getMainMenu()->getButton(), { 317, 7 } },
        { "help button", screen->getHelpButton(), { 354, 7 } },
        { "power switch", editor->getPowerButton(), { 8, 7 } },
        { "product logo", screen->getProductLogo(), { 45, 7 } },
        { "maker logo", screen->getMakerLogo(), { 980, 7 } },
    };
    for (const auto& e : placed)
    {
        ASSERT_NE (e.component, nullptr) << e.what;
        EXPECT_EQ (e.component->getPosition(), e.topLeft) << e.what;
        EXPECT_EQ (e.component->getParentComponent(), layer) << e.what;
        EXPECT_TRUE (e.component->isVisible()) << e.what;
    }
    EXPECT_EQ (editor->getNotificationStrip()->getBounds(), juce::Rectangle<int> (730, 7, 244, 30));
    EXPECT_EQ (editor->getTopBar()->getBounds(), juce::Rectangle<int> (0, 0, 1040, 44));
    EXPECT_EQ (layer->getIndexOfChildComponent (editor->getTopBar()), 0) << "the top bar lies behind its controls";
    EXPECT_EQ (editor->getMasterMixSlider()->getParentComponent()->getBounds(), juce::Rectangle<int> (653, 7, 70, 30));
    EXPECT_EQ (screen->getTipView()->getBounds(), juce::Rectangle<int> (20, 614, 1000, 18));
    EXPECT_EQ (editor->getModuleArea()->getBounds(), juce::Rectangle<int> (0, 92, 1040, 517));
    EXPECT_EQ (editor->getModuleLine()->getBounds(), juce::Rectangle<int> (0, 44, 1040, 48));
    auto* welcome = screen->getWelcomeScreen();
    ASSERT_NE (welcome, nullptr);
    EXPECT_FALSE (welcome->isVisible()) << "the welcome overlay starts hidden";
    EXPECT_TRUE (welcome->isAlwaysOnTop());
    EXPECT_EQ (registry().findService<MainScreen> (ServiceDomain::editor), screen);
    EXPECT_EQ (registry().findService<PopupCloseClickAbsorber> (ServiceDomain::editor), screen->getAbsorber());
}

TEST_F (EditorShellFixture, TipsStressTheirMarkedWordsInTheBoldEmphasis)
{
    auto* tip = screen->getTipView();
    ASSERT_NE (tip, nullptr);
    auto* text = dynamic_cast<TextElement*> (tip->findPart (PartKeys::TEXT_ELEMENT));
    ASSERT_NE (text, nullptr);
    registry().getService<EventFactory> (ServiceDomain::message)
        ->post (StringEvent (EventIds::statusText, "Hold [Shift|e] for fine steps."), nullptr);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            deliverEvents();
            return text->getText().isNotEmpty();
        }));

    text->ensureLayout();
    const auto& regions = text->getRegions();
    const auto stressed = std::find_if (regions.begin(), regions.end(), [] (const auto& r) { return r.kind == "e"; });
    ASSERT_NE (stressed, regions.end());
    EXPECT_EQ (stressed->text, "Shift");
    const juce::String shown ("Hold Shift for fine steps.");
    std::map<juce::String, bool> boldByWord;
    for (const auto& line : text->getLayout())
        for (const auto* run : line.runs)
            for (const auto& word : juce::StringArray::fromTokens (
                     shown.substring (run->stringRange.getStart(), run->stringRange.getEnd()), " ", ""))
                boldByWord[word] = run->font.isBold();
    EXPECT_TRUE (boldByWord["Shift"]) << "the stressed word is bold";
    EXPECT_FALSE (boldByWord["Hold"]);
    EXPECT_TRUE (tip->isVisible());

    // Drawn: the stressed word's pixels differ from the same text without the stress.
    const auto picture = [&] { return tip->createComponentSnapshot (tip->getLocalBounds(), true, 1.0f); };
    const auto stressedPicture = picture();
    registry().getService<EventFactory> (ServiceDomain::message)
        ->post (StringEvent (EventIds::statusText, "Hold Shift for fine steps."), nullptr);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            deliverEvents();
            return text->getText() == "Hold Shift for fine steps.";
        }));
    const auto plain = picture();
    int differing = 0;
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            differing += plain.getPixelAt (x, y) != stressedPicture.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20);
}

TEST_F (EditorShellFixture, PowerSwitchBypassesThePluginAndGreysTheLogoAndTheMasterMix)
{
    auto* power = editor->getPowerButton();
    auto* logoPicture = dynamic_cast<Configurable*> (screen->getProductLogo()->findPart (PartKeys::FRONT));
    auto* slot = dynamic_cast<Configurable*> (editor->getMasterMixSlider()->findPart (PartKeys::SLOT));
    ASSERT_NE (logoPicture, nullptr);
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (logoPicture->getNumStyles(), 2);
    EXPECT_EQ (logoPicture->getSelectedStyleIndex(), 0);
    const auto enabledSlot = slot->getStyle();

    power->click ({});
    EXPECT_TRUE (instance.message().bypassed.getValue());
    EXPECT_EQ (logoPicture->getSelectedStyleIndex(), 1) << "grey while bypassed";
    EXPECT_FALSE (slot->getStyle() == enabledSlot) << "the master mix takes its disabled look";
    instance.run (512);
    EXPECT_TRUE (instance.audio().bypassed.getValue()) << "the bypass reaches the audio side";

    power->click ({});
    EXPECT_FALSE (instance.message().bypassed.getValue());
    EXPECT_EQ (logoPicture->getSelectedStyleIndex(), 0);
    EXPECT_TRUE (slot->getStyle() == enabledSlot);
}

TEST_F (EditorShellFixture, MainMenuShowsItsSectionsInOrderEachFollowedByASpacer)
{
    auto menu = buildMainMenu();
    const auto rows = EditorShellTestDetail::rowsOf (*menu);
    std::vector<juce::String> headers;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].header && ! rows[i].text.startsWith ("##"))
            headers.push_back (rows[i].text);
    EXPECT_EQ (headers, (std::vector<juce::String>{ "PRESET", "PRESET LIBRARY", "NOISE & REVERB FILES", "SCALING", "SETTINGS", "HELP" }));

    // Every section ends in the spacer of height 3, right before the next header (text blocks bring spacers too).
    ASSERT_FALSE (rows.empty());
    EXPECT_EQ (rows.back().text, "##3");
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].header && ! rows[i].text.startsWith ("##"))
            EXPECT_EQ (rows[i - 1].text, "##3") << "before " << rows[i].text;
    EXPECT_NE (EditorShellTestDetail::findRow (rows, "Load FXP"), nullptr);
    EXPECT_NE (EditorShellTestDetail::findRow (rows, "Save FXP"), nullptr);
    EXPECT_EQ (EditorShellTestDetail::findRow (rows, "Reset TimeFlexer"), nullptr) << "no module in the chain";
}

// A menu no wider than half the screen fits beside the point where it opens, on one side or the other: the main menu
// at 125 % on a 1600-pixel screen stays within 800 pixels, its long hints wrapped over lines that keep their text.
TEST_F (EditorShellFixture, TheMainMenuAt125PercentFitsBesideItsButtonOnA1600PixelScreen)
{
    auto menu = buildMainMenu();
    auto* lookAndFeel = registry().getService<BxLookAndFeel> (ServiceDomain::editor);
    ASSERT_NE (lookAndFeel, nullptr);
    const juce::PopupMenu::Options options;
    int widest = 0;
    juce::String hints;
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
    {
        const auto& item = it.getItem();
        int width = 0, height = 0;
        lookAndFeel->getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, 22, width, height, options);
        widest = std::max (widest, width);
        if (item.itemID == MenuBuilder::textBlockItemId)
            hints << SelectControl::getPlainText (item.text) << " ";
    }
    EXPECT_LE (widest * 1.25, 800.0) << "the widest row measures " << widest << " pixels at 100 %";
    for (const auto* hint : { &texts().mainMenuAlways16SamplesHintKestrelon,
                              &texts().mainMenuTriggerSmoothingUpTo6msLatencyHint,
                              &texts().mainMenuShowLegacyPresetsHint })
        EXPECT_TRUE (hints.contains (hint->value)) << hint->value << " in " << hints;
}

TEST_F (EditorShellFixture, SettingsEntriesFollowAndChangeTheirStateAndPreferences)
{
    auto menu = buildMainMenu();
    auto rows = EditorShellTestDetail::rowsOf (*menu);
    const auto latency = texts().mainMenuAlways16SamplesKestrelon.value;
    const auto smoothing = texts().mainMenuTriggerSmoothingUpTo6msLatency.value;
    ASSERT_NE (EditorShellTestDetail::findRow (rows, "High Contrast"), nullptr);
    EXPECT_FALSE (EditorShellTestDetail::findRow (rows, "High Contrast")->ticked);
    EXPECT_TRUE (EditorShellTestDetail::findRow (rows, latency)->ticked);
    EXPECT_TRUE (EditorShellTestDetail::findRow (rows, smoothing)->ticked);

    choose (*menu, "High Contrast");
    EXPECT_EQ (preferences().getValue (PreferenceKeys::colourMode()), "highContrast");
    choose (*menu, latency);
    EXPECT_EQ (preferences().getValue (PreferenceKeys::useConstantBaseLatency()), "N");
    EXPECT_FALSE (instance.message().useConstantBaseLatency.getValue());
    choose (*menu, smoothing);
    EXPECT_FALSE (instance.message().triggerSmoothing.getValue());

    menu = buildMainMenu();
    rows = EditorShellTestDetail::rowsOf (*menu);
    EXPECT_TRUE (EditorShellTestDetail::findRow (rows, "High Contrast")->ticked);
    EXPECT_FALSE (EditorShellTestDetail::findRow (rows, latency)->ticked);
    choose (*menu, "High Contrast");
    EXPECT_EQ (preferences().getValue (PreferenceKeys::colourMode()), "default");
    choose (*menu, latency);
    EXPECT_EQ (preferences().getValue (PreferenceKeys::useConstantBaseLatency()), "Y");
}

TEST_F (EditorShellFixture, HighContrastIsStoredForTheNextEditorWhileTheOpenOneKeepsItsColoursAndSaysSo)
{
    const auto topBar = [this] { return editor->createComponentSnapshot ({ 0, 0, 1040, 92 }, true, 1.0f); };
    const auto before = topBar();
    const auto countDifferences = [] (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };

    auto menu = buildMainMenu();
    choose (*menu, "High Contrast");
    EXPECT_EQ (preferences().getValue (PreferenceKeys::colourMode()), "highContrast");
    EXPECT_EQ (countDifferences (before, topBar()), 0) << "the open editor keeps its colours";

    auto* layer = editor->getDialogLayer();
    const auto dialogsBefore = layer->getNumChildComponents();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            deliverEvents();
            return layer->getNumChildComponents() > dialogsBefore;
        }))
        << "a message says when the new colours come";

    // The next editor of the instance draws the high-contrast palette.
    editor.reset();
    editor = std::make_unique<AudioEditor> (
        *instance.processor,
        [] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 }); });
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getMainScreen() != nullptr; }));
    screen = editor->getMainScreen();
    EXPECT_GT (countDifferences (before, topBar()), 500);
}

TEST_F (EditorShellFixture, HelpSectionFollowsTheHelpScreenAndTheUpdateMessage)
{
    const auto helpRows = [this]
    {
        CallbackPopupMenu menu (registry());
        screen->addHelpEntries (menu);
        std::vector<juce::String> texts;
        for (const auto& row : EditorShellTestDetail::rowsOf (menu))
            if (! row.text.startsWith ("##"))
                texts.push_back (row.text);
        return texts;
    };
    const auto tutorials = texts().mainMenuOpenWebTutorials.value;
    EXPECT_EQ (helpRows(),
               (std::vector<juce::String>{ "Show Help", tutorials, "Check for Updates (3.6.1)", "System Information" }));

    preferences().setValue (PreferenceKeys::lastUpdateCheckMessage(), "Version 3.7 is out.");
    EXPECT_EQ (helpRows(), (std::vector<juce::String>{ "Show Help", tutorials, "Update Available", "System Information" }));

    screen->setHelpScreen (UiResources::find ("help_screen.png"));
    EXPECT_EQ (helpRows().front(), "Show Help Screen");
    auto* help = screen->getHelpScreen();
    ASSERT_NE (help, nullptr);
    EXPECT_FALSE (help->isVisible());
    screen->toggleHelpScreen();
    screen->toggleHelpScreen();
    EXPECT_FALSE (help->isVisible()) << "two toggles leave it as it was";
    screen->toggleHelpScreen();
    EXPECT_TRUE (help->isVisible());
    EXPECT_EQ (editor->getIndexOfChildComponent (help) + 1, editor->getIndexOfChildComponent (screen->getContentLayer()))
        << "directly behind the content layer";
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent click (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, help, help, juce::Time(), {}, juce::Time(), 1, false);
    help->mouseUp (click);
    EXPECT_FALSE (help->isVisible()) << "a click on the help screen hides it";
}

TEST_F (EditorShellFixture, ModuleAreaFollowsTheChainAndTheSelectedModule)
{
    auto& state = instance.message();
    editor->timerCallback();
    EXPECT_EQ (editor->getFlexerUi(), nullptr);
    EXPECT_TRUE (editor->getModuleScreen()->isVisible()) << "an empty chain shows the module screen";
    EXPECT_FALSE (editor->getShownModule().has_value());

    state.volume.visible.set (true, StateUpdateContext::make (StateUpdateContext::userEdit));
    state.selectedSection.set (SectionId{ VolumeFlexerId, 0 }, StateUpdateContext::make (StateUpdateContext::userEdit));
    EXPECT_TRUE (editor->isRefreshPending()) << "listeners only mark the work";
    editor->timerCallback();
    auto* shown = editor->getFlexerUi();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getParentComponent(), editor->getModuleArea());
    EXPECT_EQ (editor->getShownModule(), std::optional<FlexerId> (VolumeFlexerId));
    EXPECT_FALSE (editor->getModuleScreen()->isVisible());

    // Another section of the same module keeps the editor; another module replaces it.
    state.selectedSection.set (SectionId{ VolumeFlexerId, 1 }, StateUpdateContext::make (StateUpdateContext::userEdit));
    editor->timerCallback();
    EXPECT_EQ (editor->getFlexerUi(), shown);
    state.pan.visible.set (true, StateUpdateContext::make (StateUpdateContext::userEdit));
    state.selectedSection.set (SectionId{ PanFlexerId, 0 }, StateUpdateContext::make (StateUpdateContext::userEdit));
    editor->timerCallback();
    EXPECT_EQ (editor->getShownModule(), std::optional<FlexerId> (PanFlexerId));
    EXPECT_EQ (editor->getModuleArea()->getNumChildComponents(), 1);

    state.volume.visible.set (false, StateUpdateContext::make (StateUpdateContext::userEdit));
    state.pan.visible.set (false, StateUpdateContext::make (StateUpdateContext::userEdit));
    editor->timerCallback();
    EXPECT_EQ (editor->getFlexerUi(), nullptr);
    EXPECT_TRUE (editor->getModuleScreen()->isVisible());
}

TEST_F (EditorShellFixture, NotificationStripShowsTheMostImportantAndClearsAsTheServiceSays)
{
    auto* strip = dynamic_cast<NotificationDisplay*> (editor->getNotificationStrip());
    ASSERT_NE (strip, nullptr);
    auto* events = registry().getService<EventFactory> (ServiceDomain::message);
    EXPECT_FALSE (strip->getControl()->isVisible()) << "nothing to show";

    const auto raise = [&] (int id) { events->post (IntEvent (EventIds::raiseNotification, id), nullptr); };
    const auto clear = [&] (int id) { events->post (IntEvent (EventIds::clearNotification, id), nullptr); };
    const auto label = [&]
    { return dynamic_cast<LabelElement*> (strip->getControl()->findPart (PartKeys::LABEL))->getCurrentText(); };
    const auto icon = [&] { return strip->getControl()->findPart (PartKeys::FRONT)->isVisible(); };

    raise (1);
    raise (3);
    raise (3);
    deliverEvents();
    ASSERT_TRUE (strip->getControl()->isVisible());
    EXPECT_EQ (registry().getService<Notifications> (ServiceDomain::message)->getNotifications().size(), 2)
        << "a raised id is not raised twice";
    EXPECT_EQ (label(), texts().kestrelonNotificationLatencyChanged.value);
    EXPECT_FALSE (icon());
    bool clicks = true, childClicks = true;
    strip->getControl()->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "the latency notice takes no clicks";

    clear (3);
    deliverEvents();
    EXPECT_EQ (label(), texts().kestrelonNotificationNoMidiTriggersMessage.value);
    EXPECT_TRUE (icon());
    strip->getControl()->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_TRUE (clicks);

    // Equal priorities: the later one shows.
    raise (4);
    raise (2);
    clear (1);
    deliverEvents();
    EXPECT_EQ (label(), texts().kestrelonNotificationGlobalSidechainSettingChanged.value);
    clear (2);
    clear (4);
    deliverEvents();
    EXPECT_FALSE (strip->getControl()->isVisible());
}

TEST_F (EditorShellFixture, EveryNotificationFitsTheStripAndALongerOneIsShortenedWithAnEllipsisBeforeItsIcon)
{
    auto* strip = dynamic_cast<NotificationDisplay*> (editor->getNotificationStrip());
    ASSERT_NE (strip, nullptr);
    auto* events = registry().getService<EventFactory> (ServiceDomain::message);
    auto* control = strip->getControl();
    auto* label = dynamic_cast<LabelElement*> (control->findPart (PartKeys::LABEL));
    auto* icon = control->findPart (PartKeys::FRONT);
    ASSERT_NE (label, nullptr);
    const auto inStrip = [&] (juce::Component& c)
    { return strip->getLocalArea (c.getParentComponent(), c.getBounds()); };

    // The product's own messages are written to fit: each one shows whole, its icon beside it.
    for (int id = 0; id < 5; ++id)
    {
        events->post (IntEvent (EventIds::raiseNotification, id), nullptr);
        deliverEvents();
        ASSERT_TRUE (control->isVisible()) << id;
        EXPECT_EQ (label->getWidth(), label->getPreferredSize()->width) << "shown whole: " << label->getCurrentText();
        EXPECT_TRUE (strip->getLocalBounds().contains (control->getBounds())) << label->getCurrentText();
        if (icon->isVisible())
            EXPECT_TRUE (strip->getLocalBounds().contains (inStrip (*icon))) << label->getCurrentText();
        events->post (IntEvent (EventIds::clearNotification, id), nullptr);
        deliverEvents();
    }

    // A translation from the user's texts file may run longer than the strip's 244 pixels.
    auto& text = texts().kestrelonNotificationNoMidiTriggersMessage;
    const auto original = text.value;
    text.value = "Keine MIDI-Noten empfangen. Klicken Sie hier, um die MIDI-Ausloesung einzurichten.";
    events->post (IntEvent (EventIds::raiseNotification, 1), nullptr);
    deliverEvents();
    text.value = original;
    ASSERT_TRUE (control->isVisible());
    ASSERT_TRUE (icon->isVisible());
    const auto message = label->getCurrentText();
    ASSERT_GT (label->getFont().getStringWidthFloat (message), (float) strip->getWidth())
        << "the case needs a long text";

    EXPECT_TRUE (strip->getLocalBounds().contains (control->getBounds()));
    EXPECT_TRUE (strip->getLocalBounds().contains (inStrip (*label))) << inStrip (*label).toString();
    EXPECT_TRUE (strip->getLocalBounds().contains (inStrip (*icon)))
        << "the info icon stays in sight: " << inStrip (*icon).toString();
    EXPECT_LE (label->getRight(), icon->getX() + 5) << "the label ends where the icon begins (less the label's border)";

    // What the label draws in its text area: the message cut short, ending in an ellipsis inside the area.
    const auto area = label->getTextArea();
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (label->getFont(),
                          message,
                          (float) area.getX(),
                          (float) area.getY(),
                          (float) area.getWidth(),
                          (float) area.getHeight(),
                          juce::Justification::centredLeft,
                          1,
                          1.0f);
    juce::String drawn;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    EXPECT_TRUE (drawn.endsWith ("...")) << drawn;
    EXPECT_TRUE (message.startsWith (drawn.dropLastCharacters (3).trimEnd())) << drawn;
    EXPECT_LE (glyphs.getBoundingBox (0, -1, true).getRight(), (float) area.getRight() + 0.01f);
}

TEST_F (EditorShellFixture, TheClickThatDismissesAPopupIsSwallowedAboveEveryControl)
{
    editor->setVisible (true);
    auto* absorber = screen->getAbsorber();
    auto* button = screen->getMainMenu()->getButton();
    ASSERT_NE (absorber, nullptr);
    EXPECT_FALSE (absorber->isVisible());

    int closed = 0, after = 0;
    absorber->openFor (button, [&] { ++closed; }, [&] { ++after; });
    EXPECT_TRUE (absorber->isVisible());
    EXPECT_EQ (absorber->getBounds(), editor->getLocalBounds());
    const auto onButton = button->getBounds().getCentre();
    EXPECT_EQ (editor->getComponentAt (onButton), absorber) << "a press anywhere reaches the absorber first";

    const auto& id = registry().getService<BxLookAndFeel> (ServiceDomain::editor)->getMenuStyle().menuCloseListenerId;
    auto* listener = dynamic_cast<BxLookAndFeel::MenuCloseListener*> (button->getProperties()[id].getObject());
    ASSERT_NE (listener, nullptr) << "the look-and-feel finds the listener on the target";
    listener->onMenuOpened();
    EXPECT_TRUE (absorber->isArmed());

    // The closing press: the look-and-feel reports the window gone while the press is held.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent press (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, absorber, absorber, juce::Time(), {}, juce::Time(), 1, false);
    absorber->mouseDown (press);
    EXPECT_TRUE (absorber->isClickPending());
    listener->onMenuClosed();
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (absorber->isVisible()) << "still covering until the release";
    absorber->mouseUp (press);
    EXPECT_EQ (absorber->getTarget(), nullptr);
    EXPECT_EQ (after, 0) << "after-close runs on a later turn";
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return after == 1; }));
    EXPECT_FALSE (absorber->isVisible());
    EXPECT_TRUE (absorber->getBounds().isEmpty());
    EXPECT_TRUE (button->getProperties()[id].isVoid()) << "the listener is released";

    // A choice inside the menu closes without a click to wait for.
    absorber->openFor (button, {}, [&] { ++after; });
    listener = dynamic_cast<BxLookAndFeel::MenuCloseListener*> (button->getProperties()[id].getObject());
    listener->onMenuOpened();
    listener->onMenuClosed();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return after == 2; }));
    EXPECT_FALSE (absorber->isVisible());
}

TEST_F (EditorShellFixture, OpeningAndClosingTheEditorManyTimesLeavesTheEditorDomainEmpty)
{
    editor.reset();
    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> opened (instance.processor->createEditorIfNeeded());
        auto* product = dynamic_cast<AudioEditor*> (opened.get());
        ASSERT_NE (product, nullptr);
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([product] { return product->getMainScreen() != nullptr; }));
        instance.processor->editorBeingDeleted (opened.get());
        opened.reset();
        EXPECT_EQ (registry().findService<MainScreen> (ServiceDomain::editor), nullptr);
        EXPECT_EQ (registry().findService<MainMenuBuilder> (ServiceDomain::editor), nullptr);
    }
    EXPECT_FALSE (instance.message().getMetaData().editorOpen.getValue());
}

//==============================================================================
TEST (FxpFile, HeaderHasTheFxBankLayout)
{
    const auto header = FxpFile::makeHeader (1000);
    ASSERT_EQ (header.getSize(), 160u);
    const auto* b = static_cast<const juce::uint8*> (header.getData());
    const juce::uint8 expected[] = { 'C', 'c', 'n', 'K', 0, 0, 0x04, 0x80, 'F', 'B', 'C', 'h', 0, 0, 0, 1,
                                     'V', 'R', 'N', '8', 0, 3, 6, 1,     0,   0,   0,   1 };
    EXPECT_EQ (std::memcmp (b, expected, sizeof (expected)), 0);
    for (int i = 28; i < 156; ++i)
        ASSERT_EQ (b[i], 0) << "reserved byte " << i;
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (b + 156), 1000u);
}

TEST (FxpFile, ChunkIsFoundOnlyWhereTheSizesAgreeAndTheKindIsKnown)
{
    const auto bankFile = [] (const juce::String& chunk, int extra = 0, int sizeDelta = 0)
    {
        auto file = FxpFile::makeHeader ((juce::uint32) chunk.getNumBytesAsUTF8());
        file.append (chunk.toRawUTF8(), chunk.getNumBytesAsUTF8());
        if (extra > 0)
            file.append (juce::String::repeatedString ("x", extra).toRawUTF8(), (size_t) extra);
        auto* b = static_cast<juce::uint8*> (file.getData());
        const auto byteSize = juce::ByteOrder::bigEndianInt (b + 4) + (juce::uint32) sizeDelta;
        b[4] = (juce::uint8) (byteSize >> 24);
        b[5] = (juce::uint8) (byteSize >> 16);
        b[6] = (juce::uint8) (byteSize >> 8);
        b[7] = (juce::uint8) byteSize;
        return file;
    };
    const auto programFile = [] (const juce::String& chunk)
    {
        juce::MemoryBlock file (60, true);
        auto* b = static_cast<juce::uint8*> (file.getData());
        const auto size = (juce::uint32) chunk.getNumBytesAsUTF8();
        std::memcpy (b + 28, "any name bytes at all here", 26);
        file.append (chunk.toRawUTF8(), size);
        while (file.getSize() < 170)
            file.append ("\0", 1);
        b = static_cast<juce::uint8*> (file.getData());
        const auto writeBig = [] (juce::uint8* at, juce::uint32 value)
        {
            for (int i = 0; i < 4; ++i)
                at[i] = (juce::uint8) (value >> (24 - 8 * i));
        };
        writeBig (b + 4, (juce::uint32) file.getSize() - 8);
        writeBig (b + 56, (juce::uint32) file.getSize() - 60);
        return file;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
        std::optional<size_t> expected;
    };
    auto truncated = bankFile ("#zip#0123456789");
    truncated.setSize (truncated.getSize() - 3);
    auto tooShort = bankFile ("<?xml 0123");
    tooShort.setSize (169);
    Case cases[] = {
        { "xml chunk of 10 bytes (170 in all)", bankFile ("<?xml 0123"), 160 },
        { "169 bytes", tooShort, std::nullopt },
        { "zip chunk", bankFile ("#zip#0123456789"), 160 },
        { "zipFile chunk", bankFile ("#zipFile#0123456789"), 160 },
        { "unknown chunk", bankFile ("plain text, no document"), std::nullopt },
        { "size field disagrees", bankFile ("#zip#0123456789", 0, 1), std::nullopt },
        { "cut short: the chunk runs past the end", truncated, std::nullopt },
        { "program layout", programFile ("#zip#0123456789"), 60 },
        { "byte size far beyond the file", bankFile ("#zip#0123456789", 0, 0x7fffff00), std::nullopt },
    };
    for (auto& c : cases)
        EXPECT_EQ (FxpFile::findChunk (c.file.getData(), c.file.getSize()), c.expected) << c.what;
}

TEST (FxpFile, SavePathTakesTheExtensionOnceAndTheProposedNameAvoidsInit)
{
    EXPECT_EQ (FxpFile::withExtension (juce::File ("/tmp/a/Bright")).getFullPathName(), "/tmp/a/Bright.fxp");
    EXPECT_EQ (FxpFile::withExtension (juce::File ("/tmp/a/Bright.FXP")).getFullPathName(), "/tmp/a/Bright.FXP");
    EXPECT_EQ (FxpFile::proposedFileName ("Init"), "Untitled.fxp");
    EXPECT_EQ (FxpFile::proposedFileName ("Warm Pad"), "Warm Pad.fxp");
}

TEST_F (EditorShellFixture, SavedPresetFileLoadsBackAndOverwritesALongerFileExactly)
{
    auto& state = instance.message();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("fxp-roundtrip");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Take.fxp");
    // A longer file is there already: the saved file must not keep its tail.
    file.replaceWithData (juce::MemoryBlock (400000, true).getData(), 400000);

    state.masterMix.set (0.25f, StateUpdateContext::make (StateUpdateContext::userEdit));
    state.volume.visible.set (true, StateUpdateContext::make (StateUpdateContext::userEdit));
    ASSERT_TRUE (screen->writeFxpFile (folder.getChildFile ("Take"), 1));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    const auto chunk = juce::ByteOrder::bigEndianInt (b + 156);
    EXPECT_EQ (bytes.getSize(), 160u + chunk);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (b + 4), chunk + 152);
    EXPECT_EQ (std::memcmp (b + 160, "#zip#\0", 6), 0);
    EXPECT_EQ (preferences().getValue (PreferenceKeys::fxpDirectory()), folder.getFullPathName());

    state.masterMix.set (0.9f, StateUpdateContext::make (StateUpdateContext::userEdit));
    state.volume.visible.set (false, StateUpdateContext::make (StateUpdateContext::userEdit));
    screen->readFxpFile (file);
    EXPECT_FLOAT_EQ (state.masterMix.getValue(), 0.25f);
    EXPECT_TRUE (state.volume.visible.getValue());
}

TEST_F (EditorShellFixture, RefusedPresetFilesKeepTheStateAndReportTheSystemText)
{
    auto& state = instance.message();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("fxp-refused");
    folder.createDirectory();
    ASSERT_TRUE (screen->writeFxpFile (folder.getChildFile ("Good"), 1));
    juce::MemoryBlock good;
    folder.getChildFile ("Good.fxp").loadFileAsData (good);

    state.masterMix.set (0.5f, StateUpdateContext::make (StateUpdateContext::userEdit));
    auto* layer = editor->getDialogLayer();
    const auto shown = layer->getNumChildComponents();

    const auto cut = folder.getChildFile ("Cut.fxp");
    cut.replaceWithData (good.getData(), good.getSize() - 10);
    const auto tiny = folder.getChildFile ("Tiny.fxp");
    tiny.replaceWithData (good.getData(), 169);
    for (const auto& refused : { cut, tiny })
    {
        screen->readFxpFile (refused);
        EXPECT_FLOAT_EQ (state.masterMix.getValue(), 0.5f) << refused.getFileName();
    }
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            deliverEvents();
            return layer->getNumChildComponents() >= shown + 1;
        }))
        << "the refusal is shown as a message";
}

TEST_F (EditorShellFixture, UserFolderIsMadeWithItsPlaceholderOnceAndAnImpossibleFolderIsReported)
{
    KestrelonContext::DialogSettings settings;
    settings.caption = "NOISES";
    settings.text = &texts().kestrelonCustomNoiseDialogText;
    settings.cannotCreateFolderErrorTitle = &texts().kestrelonCannotCreateCustomNoiseFolderErrorTitle;
    settings.cannotCreateFolderErrorText = &texts().kestrelonCannotCreateCustomNoiseFolderErrorText;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("user/Noises");
    ASSERT_TRUE (EditorMenuEntries::openUserFolder (registry(), settings, folder));
    const auto marker = folder.getChildFile ("PLACE YOUR NOISES HERE.txt");
    ASSERT_TRUE (marker.existsAsFile());
    const auto written = marker.loadFileAsString();
    EXPECT_FALSE (written.contains ("\n") && ! written.contains ("\r\n")) << "line ends are CR LF";
    marker.replaceWithText ("kept");
    ASSERT_TRUE (EditorMenuEntries::openUserFolder (registry(), settings, folder));
    EXPECT_EQ (marker.loadFileAsString(), "kept") << "an existing placeholder is not rewritten";

    const auto blocker = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a-file");
    blocker.replaceWithText ("x");
    auto* layer = editor->getDialogLayer();
    const auto before = layer->getNumChildComponents();
    EXPECT_FALSE (EditorMenuEntries::openUserFolder (registry(), settings, blocker.getChildFile ("Noises")));
    EXPECT_GT (layer->getNumChildComponents(), before) << "the error dialog is shown";
}

//==============================================================================
#include "ui/editor/WaveExchangeFile.h"
#include "wave/FlexerFavoriteWaveHandler.h"
#include "wave/WaveStateModel.h"

namespace EditorShellTestDetail
{
std::unique_ptr<WaveStateModel> favouriteAt (float level)
{
    auto wave = WaveStateModel::createEmpty();
    wave->setPointValues ({ { 0, level, 3 }, { 8192, -level, 1 } });
    return wave;
}

/** A favourite-wave store in a scratch folder, with the file a test imports. */
struct WaveExchangeRig
{
    explicit WaveExchangeRig (const char* name = "waves-exchange")
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name))
    {
        folder.createDirectory();
    }

    bool import (const juce::String& text)
    {
        file.replaceWithText (text);
        return WaveExchangeFile::importFrom (store, file);
    }

    float levelAt (int module, int slot) const
    {
        const auto* wave = store.getFavoriteWave (module, slot);
        return wave != nullptr ? wave->getPointValues().front().y : -99.0f;
    }

    juce::File folder;
    FlexerFavoriteWaveHandler store{ folder, 1 };
    juce::File file = folder.getChildFile ("exchange.json");
};
} // namespace EditorShellTestDetail

TEST (WaveExchangeFile, ExportOfEmptySlotsIsVersionOneWithNineNullsPerModule)
{
    EditorShellTestDetail::WaveExchangeRig rig;
    const auto text = WaveExchangeFile::write (rig.store);
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto root = juce::JSON::parse (text);
    EXPECT_TRUE (root.getProperty ("version", {}).isInt());
    int modules = 0;
    for (int module = 0; module < 16; ++module)
    {
        const auto slots = root.getProperty (getFlexerConfig ((FlexerId) module).name, {});
        if (! WaveExchangeFile::exchangesModule (module))
        {
            EXPECT_TRUE (slots.isVoid()) << module;
            continue;
        }
        ++modules;
        ASSERT_TRUE (slots.isArray()) << module;
        ASSERT_EQ (slots.size(), 9);
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE (slots[i].isVoid());
    }
    EXPECT_EQ (modules, 11) << "every offered module but Dynamics and Oscilloscope";
    EXPECT_TRUE (root.getProperty ("Volume", {}).isArray());
}

TEST (WaveExchangeFile, ImportTakesNineSlotArraysWhereNullEmptiesAndAnInvalidElementKeeps)
{
    EditorShellTestDetail::WaveExchangeRig rig;
    rig.store.setFavoriteWave (VolumeFlexerId, 0, EditorShellTestDetail::favouriteAt (0.5f));
    rig.store.setFavoriteWave (VolumeFlexerId, 1, EditorShellTestDetail::favouriteAt (0.5f));
    rig.store.setFavoriteWave (PanFlexerId, 0, EditorShellTestDetail::favouriteAt (0.5f));

    // Export a store with one wave in Time's slot 3, then import it with Volume's slots edited.
    EditorShellTestDetail::WaveExchangeRig source ("waves-source");
    source.store.setFavoriteWave (TimeFlexerId, 3, EditorShellTestDetail::favouriteAt (0.25f));
    auto root = juce::JSON::parse (WaveExchangeFile::write (source.store));
    auto* volume = root.getProperty ("Volume", {}).getArray();
    volume->set (0, juce::var ("not a wave"));
    // Volume slot 1 stays null: it empties.
    root.getDynamicObject()->setProperty ("Pan", juce::Array<juce::var> ({ juce::var(), juce::var() }));
    ASSERT_TRUE (rig.import (juce::JSON::toString (root)));

    EXPECT_FLOAT_EQ (rig.levelAt (TimeFlexerId, 3), 0.25f);
    EXPECT_FLOAT_EQ (rig.levelAt (VolumeFlexerId, 0), 0.5f) << "an invalid element keeps the slot";
    EXPECT_EQ (rig.store.getFavoriteWave (VolumeFlexerId, 1), nullptr) << "null empties the slot";
    EXPECT_FALSE (rig.store.getSlotFile (VolumeFlexerId, 1).existsAsFile()) << "and deletes its file";
    EXPECT_FLOAT_EQ (rig.levelAt (PanFlexerId, 0), 0.5f) << "an array of another length is skipped";
}

TEST (WaveExchangeFile, RefusedFilesChangeNothing)
{
    EditorShellTestDetail::WaveExchangeRig rig;
    rig.store.setFavoriteWave (VolumeFlexerId, 0, EditorShellTestDetail::favouriteAt (0.5f));
    const juce::String nulls = "[null,null,null,null,null,null,null,null,null]";
    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
    };
    const Case cases[] = {
        { "version 1 and no modules", "{\"version\": 1}", true },
        { "version 1.0", "{\"version\": 1.0, \"Volume\": " + nulls + "}", false },
        { "version as text", "{\"version\": \"1\", \"Volume\": " + nulls + "}", false },
        { "version 2", "{\"version\": 2, \"Volume\": " + nulls + "}", false },
        { "not an object", "[1, 2]", false },
        { "not JSON", "{version", false },
        { "empty", "", false },
        // JUCE's JSON parser recurses per level: this once took the host down.
        { "200,000 nested arrays", juce::String::repeatedString ("[", 200000), false },
        { "a slot nested 20 deep",
          "{\"version\": 1, \"Volume\": " + juce::String::repeatedString ("[", 20) + "]}",
          false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (rig.import (c.text), c.accepted) << c.what;
        EXPECT_FLOAT_EQ (rig.levelAt (VolumeFlexerId, 0), 0.5f) << c.what;
    }

    // The size limit: 10,000,000 bytes are read, one more is refused.
    auto padded = [] (juce::int64 size)
    {
        juce::String text ("{\"version\": 1}");
        return text + juce::String::repeatedString (" ", (int) (size - text.length()));
    };
    EXPECT_TRUE (rig.import (padded (WaveExchangeFile::maximumFileSize)));
    EXPECT_FALSE (rig.import (padded (WaveExchangeFile::maximumFileSize + 1)));
    EXPECT_FALSE (WaveExchangeFile::importFrom (rig.store, rig.folder)) << "a folder";
}

TEST (WaveExchangeFile, FailedExportIsReportedAndKeepsWhatWasThere)
{
    EditorShellTestDetail::WaveExchangeRig rig;
    // A target that cannot be replaced (a folder of that name, which holds a file) and one whose folder is a file.
    const auto blocked = rig.folder.getChildFile ("old.json");
    blocked.createDirectory();
    blocked.getChildFile ("inside.txt").replaceWithText ("kept");
    EXPECT_TRUE (WaveExchangeFile::exportTo (rig.store, blocked).failed());
    EXPECT_EQ (blocked.getChildFile ("inside.txt").loadFileAsString(), "kept");

    const auto notAFolder = rig.folder.getChildFile ("plain.txt");
    notAFolder.replaceWithText ("plain");
    EXPECT_TRUE (WaveExchangeFile::exportTo (rig.store, notAFolder.getChildFile ("waves.json")).failed());
    EXPECT_EQ (notAFolder.loadFileAsString(), "plain");
}

//==============================================================================
#include <atomic>
#include <thread>

TEST_F (EditorShellFixture, EditorsOpenWhileAudioRunsAndCloseDuringHostRestores)
{
    editor.reset();
    juce::MemoryBlock saved;
    instance.processor->getStateInformation (saved);

    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 }, restores{ 0 };
    // The host's audio thread, processing all along.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! stop)
            {
                buffer.clear();
                instance.processor->processBlock (buffer, midi);
                ++blocks;
            }
        });
    // The host's own thread restoring the state again and again; the restores take the message thread's lock.
    std::thread host (
        [&]
        {
            while (! stop)
            {
                instance.processor->setStateInformation (saved.getData(), (int) saved.getSize());
                ++restores;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> opened (instance.processor->createEditorIfNeeded());
        auto* product = dynamic_cast<AudioEditor*> (opened.get());
        ASSERT_NE (product, nullptr);
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([product] { return product->getMainScreen() != nullptr; }));
        product->timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        instance.processor->editorBeingDeleted (opened.get());
        opened.reset(); // often while a restore is on its way
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    // Let both threads make progress with no editor, then stop them.
    const auto restoresSoFar = restores.load();
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return restores > restoresSoFar + 2; }));
    stop = true;
    // A restore waiting for the message thread is served while the threads are joined.
    std::atomic<bool> joined{ false };
    std::thread joiner (
        [&]
        {
            host.join();
            audio.join();
            joined = true;
        });
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return joined.load(); }));
    joiner.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_FALSE (instance.message().getMetaData().editorOpen.getValue());
}

TEST (EditorShellScale, TheEditorAt150PercentIsThe100PercentPictureScaled)
{
    ProductTestInstance instance;
    auto& preferences = *instance.processor->getProductFactory().getService<Preferences> (ServiceDomain::shared);
    const auto render = [&] (int scale)
    {
        preferences.setValue (PreferenceKeys::scaling(), juce::String (scale));
        AudioEditor editor (*instance.processor,
                            [] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 }); });
        EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return editor.getMainScreen() != nullptr; }));
        editor.timerCallback();
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        return image;
    };
    const auto base = render (100);
    const auto scaled = render (150);
    ASSERT_EQ (base.getBounds(), juce::Rectangle<int> (0, 0, 1040, 635));
    ASSERT_EQ (scaled.getBounds(), juce::Rectangle<int> (0, 0, 1560, 952));

    // Every point of a coarse grid has the colour of its scaled point (edges and text may differ by resampling).
    int same = 0, total = 0;
    for (int y = 3; y < 635; y += 16)
        for (int x = 3; x < 1040; x += 16)
        {
            const auto a = base.getPixelAt (x, y);
            const auto b = scaled.getPixelAt ((int) ((float) x * 1.5f + 0.75f), (int) ((float) y * 1.5f + 0.75f));
            ++total;
            if (std::abs ((int) a.getRed() - (int) b.getRed()) <= 8 && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= 8
                && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= 8)
                ++same;
        }
    EXPECT_GE (same * 100, total * 97) << same << " of " << total << " grid points agree";
}

TEST_F (EditorShellFixture, AssemblyStylesGiveTheBoxesTheirLooksAndResetLeavesTwoEmptyLists)
{
    const auto& cache = *registry().getService<StylesCache> (ServiceDomain::editor);
    const auto& trigger = StyleWrapper (&ProductStyles::triggerPanelBoxStyle) (cache);
    const auto& line = StyleWrapper (&ProductStyles::flexerLineBoxStyle) (cache);
    const auto overlayOf = [] (const AttributeListSet& set, const ColourAttribute& attribute)
    {
        const auto* colour = set.front().get (attribute);
        return colour != nullptr ? *colour : juce::Colour();
    };
    EXPECT_EQ (overlayOf (trigger, AudioTriggerPanelAttributes::get().BYPASS_OVERLAY), juce::Colour (0xb238383b));
    EXPECT_EQ (overlayOf (line, FlexerLineAttributes::get().BYPASS_OVERLAY), juce::Colour (0xb238383b));
    EXPECT_EQ (StyleWrapper (&ProductStyles::twoStateLogoStyle) (cache).size(), 2u);

    Box box (registry(), StyleWrapper (&ProductStyles::plainBoxStyle));
    box.resetStyleLists();
    EXPECT_EQ (box.getNumStyles(), 2);
    EXPECT_EQ (box.getSelectedStyleIndex(), 0);
    EXPECT_TRUE (box.getStyleLists()[0].isEmpty() && box.getStyleLists()[1].isEmpty());
}

TEST_F (EditorShellFixture, UpdateMarkerFollowsTheUpdateMessageAndTheMessageIsShown)
{
    auto* marker = screen->getMainMenu()->getButton()->findPart (PartKeys::FRONT3);
    ASSERT_NE (marker, nullptr);
    EXPECT_FALSE (marker->isVisible());
    auto* layer = editor->getDialogLayer();
    const auto before = layer->getNumChildComponents();

    preferences().setValue (PreferenceKeys::lastUpdateCheckMessage(), "Version 3.7 is out.");
    registry().getService<EventFactory> (ServiceDomain::editor)->post (ActionEvent (EventIds::updateCheckFinished), nullptr);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            deliverEvents();
            return marker->isVisible();
        }));
    EXPECT_GT (layer->getNumChildComponents(), before) << "the \"New Update\" message opens";
}

TEST_F (EditorShellFixture, ResetSubMenuListsTheSelectedModulesQuickPresets)
{
    auto& state = instance.message();
    state.volume.visible.set (true, StateUpdateContext::make (StateUpdateContext::userEdit));
    state.selectedSection.set (SectionId{ VolumeFlexerId, 0 }, StateUpdateContext::make (StateUpdateContext::userEdit));
    state.volume.on.set (false, StateUpdateContext::make (StateUpdateContext::userEdit));

    auto menu = buildMainMenu();
    const juce::PopupMenu::Item* reset = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
        if (it.getItem().text == "Reset VolumeFlexer")
            reset = &it.getItem();
    ASSERT_NE (reset, nullptr);
    ASSERT_NE (reset->subMenu, nullptr);
    const auto rows = EditorShellTestDetail::rowsOf (*reset->subMenu);
    const auto* init = EditorShellTestDetail::findRow (rows, "Init");
    ASSERT_NE (init, nullptr);
    (*menu->getActions())[(size_t) init->itemId - 1]();
    EXPECT_TRUE (state.volume.on.getValue()) << "the reset preset switches the module on again";

    state.volume.visible.set (false, StateUpdateContext::make (StateUpdateContext::userEdit));
    menu = buildMainMenu();
    for (juce::PopupMenu::MenuItemIterator it (*menu); it.next();)
        EXPECT_NE (it.getItem().text, "Reset VolumeFlexer") << "no reset for a module outside the chain";
}

TEST_F (EditorShellFixture, TriggerNotificationsActOnlyForModulesThatUseTheirTriggering)
{
    auto& state = instance.message();
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    EXPECT_TRUE (NotificationDisplay::collectTriggeredModules (state, true).empty());

    state.volume.visible.set (true, edit);
    state.volume.on.set (true, edit);
    auto& lfo = state.getFlexerState (VolumeFlexerId)->getBandState (Defs::Band::mid)->getSections().front()->lfo;
    lfo.triggerMode.set (LfoTriggerMode::Loop, edit);
    lfo.triggerSource.set (LfoTriggerSource::Audio, edit);
    EXPECT_EQ (NotificationDisplay::collectTriggeredModules (state, false), std::set<FlexerId> ({ VolumeFlexerId }));
    EXPECT_TRUE (NotificationDisplay::collectTriggeredModules (state, true).empty());
    lfo.triggerSource.set (LfoTriggerSource::Midi, edit);
    EXPECT_EQ (NotificationDisplay::collectTriggeredModules (state, true), std::set<FlexerId> ({ VolumeFlexerId }));
    state.volume.on.set (false, edit);
    EXPECT_TRUE (NotificationDisplay::collectTriggeredModules (state, true).empty()) << "a module switched off counts not";

    // No module waits for audio triggers: clicking the notice opens nothing.
    auto* layer = editor->getDialogLayer();
    const auto before = layer->getNumChildComponents();
    NotificationDisplay::onClick (0, registry());
    EXPECT_EQ (layer->getNumChildComponents(), before);
}

//==============================================================================
#include "document/FileStateModel.h"
#include "engine/KestrelonFilePathProvider.h"
#include "support/engine/FakeDownloadableFiles.h"
#include "ui/editor/KestrelonFileMenuAutoUpdater.h"
#include "ui/kit/menus/SelectControl.h"

namespace EditorShellTestDetail
{
/** Counts what a built file menu shows directly under "User" and inside "More...". */
struct UserSection
{
    int direct = 0;
    int more = 0;
    bool hasMore = false;
};

UserSection userSectionOf (const juce::PopupMenu& menu)
{
    UserSection section;
    bool inUser = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            if (item.text == "User")
                inUser = true;
            continue;
        }
        if (! inUser)
            continue;
        if (item.text == "More..." && item.subMenu != nullptr)
        {
            section.hasMore = true;
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                if (sub.getItem().itemID >= KestrelonFileMenuAutoUpdater::firstItemId)
                    ++section.more;
        }
        else if (item.itemID >= KestrelonFileMenuAutoUpdater::firstItemId || item.subMenu != nullptr)
            ++section.direct;
    }
    return section;
}
} // namespace EditorShellTestDetail

struct FileMenuFixture : EditorShellFixture
{
    FileMenuFixture()
    {
        userFolder.createDirectory();
        auto owned = std::make_unique<FakeDownloadableFiles>();
        owned->folders["noise"] = base.getChildFile ("downloads").getFullPathName();
        downloads = owned.get();
        services.addService (ServiceDomain::shared, std::move (owned));
    }

    std::unique_ptr<KestrelonFilePathProvider> makeProvider (bool reverb)
    {
        auto settings = reverb ? KestrelonFilePathProvider::reverbSettings (true) : KestrelonFilePathProvider::noiseSettings (true);
        settings.userFolder = userFolder.getFullPathName();
        return std::make_unique<KestrelonFilePathProvider> (services, settings);
    }

    void addUserFiles (int count)
    {
        for (int i = 0; i < count; ++i)
            userFolder.getChildFile (juce::String::formatted ("Take %02d.wav", i)).replaceWithText ("x");
    }

    juce::File base =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("file-menus", {}, false);
    juce::File userFolder = base.getChildFile ("User Noises");
    ServiceProvider services;
    FakeDownloadableFiles* downloads = nullptr;
};

TEST_F (FileMenuFixture, UserFilesBeyondTheLimitGoIntoMoreAndEmptyFoldersDoNotCount)
{
    addUserFiles (41);
    userFolder.getChildFile ("00 empty folder").createDirectory();
    struct Case
    {
        bool reverb;
        int limit;
        int direct;
        int more;
    };
    for (const auto& c : { Case{ false, 40, 40, 1 }, Case{ true, 32, 32, 9 } })
    {
        auto provider = makeProvider (c.reverb);
        FileStateModel file ({}, provider->getSettings().id);
        SelectControl control (registry(), ValueAdapterCarrier (file));
        KestrelonFileMenuAutoUpdater updater (registry(), { &control, &file, provider.get(), "User", "More...", c.limit });
        const auto section = EditorShellTestDetail::userSectionOf (control.getMenu());
        EXPECT_EQ (section.direct, c.direct) << (c.reverb ? "reverb" : "noise");
        EXPECT_TRUE (section.hasMore);
        EXPECT_EQ (section.more, c.more) << "the empty folder, after the limit, goes with the rest";
    }
}

TEST_F (FileMenuFixture, MenuFollowsTheFoldersBeforeOpeningAndAMissingFileShowsItsName)
{
    addUserFiles (2);
    auto provider = makeProvider (false);
    provider->rescanFiles();
    const auto* source = provider->findSource (provider->getSettings().sourceName);
    ASSERT_NE (source, nullptr);
    ASSERT_FALSE (source->children.empty());
    FileStateModel file (source->children.front()->path, provider->getSettings().id);
    SelectControl control (registry(), ValueAdapterCarrier (file));
    control.resetStyleLists();
    KestrelonFileMenuAutoUpdater updater (registry(), { &control, &file, provider.get() });
    EXPECT_EQ (control.getSelectedStyleIndex(), 0);
    const auto rebuilds = updater.getNumRebuilds();

    updater.refreshBeforeOpen();
    EXPECT_EQ (updater.getNumRebuilds(), rebuilds) << "nothing changed: no rebuild";
    // Folder times have whole seconds: each change moves the folder's time on, as a later second would.
    const auto touch = [this] (int seconds)
    { userFolder.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (seconds)); };
    addUserFiles (3);
    touch (2);
    updater.refreshBeforeOpen();
    EXPECT_EQ (updater.getNumRebuilds(), rebuilds + 1);
    EXPECT_EQ (EditorShellTestDetail::userSectionOf (control.getMenu()).direct, 3);

    userFolder.getChildFile ("Take 00.wav").deleteFile();
    touch (4);
    updater.refreshBeforeOpen();
    EXPECT_EQ (control.getSelectedStyleIndex(), 1) << "the missing file takes the second style";
    EXPECT_FALSE (KestrelonFileMenuAutoUpdater::isFileAvailable (*provider, file.getValue()));
    EXPECT_EQ (KestrelonFileMenuAutoUpdater::fileEntryDisplayName (*provider, file.getValue()), "Take 00");
    // Tips name a user file by its path below the user folder, a library file by its shown name.
    EXPECT_EQ (KestrelonFileMenuAutoUpdater::currentFileDisplayName (*provider, ":custom/Drums/Take 00.wav"), "Drums/Take 00.wav");
    EXPECT_EQ (KestrelonFileMenuAutoUpdater::currentFileDisplayName (*provider, ":custom"), "");
    EXPECT_EQ (KestrelonFileMenuAutoUpdater::currentFileDisplayName (*provider, "01 Basic/1 White Noise 110.wav"), "White Noise");
    EXPECT_TRUE (KestrelonFileMenuAutoUpdater::isFileAvailable (*provider, "1 White Noise 110.generated"));
}

namespace EditorShellTestDetail
{
/** A library of two folders: "Basic" with two of its three noises downloaded, "Textures" with none. */
void fillLibrary (FakeDownloadableFiles& downloads)
{
    downloads.rows["noise"] = { { "01 Basic/1 White Noise 110.wav", true },
                                { "01 Basic/2 Pink Noise 110.wav", true },
                                { "01 Basic/3 Brown Noise 110.wav", false },
                                { "02 Textures/1 Rain 110.wav", false },
                                { "02 Textures/2 Vinyl 110.wav", false } };
}

int indexOfRow (const std::vector<Row>& rows, const juce::String& text)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].text == text)
            return (int) i;
    return -1;
}

int countRows (const std::vector<Row>& rows, const juce::String& text)
{
    return (int) std::count_if (rows.begin(), rows.end(), [&] (const Row& row) { return row.text.endsWith (text); });
}
} // namespace EditorShellTestDetail

TEST_F (FileMenuFixture, EntriesNotDownloadedAreGreyedAndTheInfoTextComesOnceBeforeTheUserFilesOrAtTheEnd)
{
    using namespace EditorShellTestDetail;
    fillLibrary (*downloads);
    const juce::String info = "Greyed-out entries have not been downloaded yet.";
    for (const bool withUserFiles : { true, false })
    {
        if (withUserFiles)
            addUserFiles (2);
        else
            userFolder.deleteRecursively();
        auto provider = makeProvider (false);
        FileStateModel file ({}, provider->getSettings().id);
        SelectControl control (registry(), ValueAdapterCarrier (file));
        KestrelonFileMenuAutoUpdater::Settings settings{ &control, &file, provider.get() };
        settings.missingInfoText = info;
        KestrelonFileMenuAutoUpdater updater (registry(), settings);
        const auto rows = rowsOf (control.getMenu());
        const auto context = withUserFiles ? "with user files" : "without user files";

        const auto white = indexOfRow (rows, "White Noise");
        ASSERT_GE (white, 0) << context;
        EXPECT_TRUE (rows[(size_t) white].enabled);
        const auto brown = indexOfRow (rows, "Brown Noise");
        ASSERT_GE (brown, 0) << "a noise not downloaded is listed, greyed";
        EXPECT_FALSE (rows[(size_t) brown].enabled);
        EXPECT_EQ (rows[(size_t) brown].itemId, KestrelonFileMenuAutoUpdater::missingItemId);

        const auto textures = indexOfRow (rows, "Textures");
        ASSERT_GE (textures, 0) << "a folder with nothing downloaded is one greyed row";
        EXPECT_FALSE (rows[(size_t) textures].header);
        EXPECT_FALSE (rows[(size_t) textures].enabled);
        EXPECT_EQ (rows[(size_t) textures].itemId, KestrelonFileMenuAutoUpdater::missingItemId);
        EXPECT_EQ (indexOfRow (rows, "Rain"), -1) << "its noises are not listed";

        EXPECT_EQ (countRows (rows, info), 1) << context;
        const auto infoRow = (int) (std::find_if (rows.begin(), rows.end(), [&] (const Row& r) { return r.text.endsWith (info); })
                                    - rows.begin());
        EXPECT_GT (infoRow, textures);
        const auto user = indexOfRow (rows, "User");
        if (withUserFiles)
        {
            ASSERT_GE (user, 0);
            EXPECT_LT (infoRow, user) << "the text comes before the user's files";
        }
        else
        {
            EXPECT_EQ (user, -1);
            for (size_t i = (size_t) infoRow + 1; i < rows.size(); ++i)
                EXPECT_TRUE (rows[i].text.startsWith ("##")) << "only layout rows follow the text at the end: " << rows[i].text;
        }
    }
}

TEST_F (FileMenuFixture, EachSectionIsAColumnWhoseHeaderTheOpenMenuHighlightsUnderTheMouse)
{
    using namespace EditorShellTestDetail;
    fillLibrary (*downloads);
    downloads->rows["noise"].push_back ({ "03 Tones/1 Hum 110.wav", true });
    addUserFiles (2);
    auto provider = makeProvider (false);
    FileStateModel file ({}, provider->getSettings().id);
    SelectControl control (registry(), ValueAdapterCarrier (file));
    auto updater = std::make_unique<KestrelonFileMenuAutoUpdater> (registry(), KestrelonFileMenuAutoUpdater::Settings{ &control, &file, provider.get() });

    // The control carries the highlighter the look-and-feel picks up when its menu opens.
    auto& lookAndFeel = *registry().findService<BxLookAndFeel> (ServiceDomain::editor);
    const auto* attached = control.getProperties().getVarPointer (lookAndFeel.getMenuStyle().columnHighlighterId);
    ASSERT_NE (attached, nullptr);
    auto& highlighter = updater->getColumnHighlighter();
    EXPECT_EQ (attached->getObject(), &highlighter);

    const std::vector<juce::String> titles{ "Basic", "Tones", "User" };
    ASSERT_EQ (highlighter.columns.size(), titles.size());
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (control.getMenu()); it.next();)
        items.push_back (it.getItem());
    for (size_t c = 0; c < titles.size(); ++c)
    {
        const auto& column = highlighter.columns[c];
        EXPECT_EQ (column.columnId, (int) c);
        EXPECT_EQ (column.columnName, titles[c]);
        ASSERT_LT ((size_t) column.columnKey, items.size());
        EXPECT_TRUE (items[(size_t) column.columnKey].isSectionHeader);
        EXPECT_EQ (items[(size_t) column.columnKey].text, titles[c]) << "the key is the header's position";
        const auto breaks = std::count_if (items.begin(), items.begin() + column.columnKey, [] (const auto& i) { return i.shouldBreakAfter; });
        EXPECT_EQ ((size_t) breaks, c) << "the header opens its column";
    }

    // The real menu: three columns side by side, the one under the mouse highlighted.
    Gallery::ensureDisplay();
    juce::Component parent;
    parent.setSize (1000, 700);
    control.setBounds (20, 20, 200, 24);
    parent.addAndMakeVisible (control);
    auto menu = control.createPopupMenu();
    menu.showMenuAsync (control.createPopupOptions().withParentComponent (&parent));
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return highlighter.menuWindow != nullptr; }));
    for (const auto& column : highlighter.columns)
        EXPECT_NE (column.headerItem, nullptr) << column.columnName;
    const auto& user = highlighter.columns.back();
    EXPECT_GT (user.minX, highlighter.columns.front().maxX) << "the user column stands right of the first";
    highlighter.isTopmost = true;
    highlighter.updateHighlight (juce::Point<int> ((user.minX + user.maxX) / 2, 40));
    ASSERT_NE (lookAndFeel.getHighlightedColumnName(), nullptr);
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "User");
    highlighter.updateHighlight (juce::Point<int> (5, 40));
    EXPECT_EQ (*lookAndFeel.getHighlightedColumnName(), "Basic");
    juce::PopupMenu::dismissAllActiveMenus();
    TestSupport::runMessageLoopUntil ([&] { return highlighter.menuWindow == nullptr; });
    parent.removeChildComponent (&control);

    updater.reset();
    EXPECT_EQ (control.getProperties().getVarPointer (lookAndFeel.getMenuStyle().columnHighlighterId), nullptr)
        << "the updater takes its highlighter with it";
}

TEST_F (FileMenuFixture, StepButtonsNeverReachTheEntryThatIsNoFile)
{
    EditorShellTestDetail::fillLibrary (*downloads);
    auto provider = makeProvider (false);
    provider->rescanFiles();
    FileStateModel file ({}, provider->getSettings().id);
    file.setProvider (provider.get());
    auto* adapter = &static_cast<ValueAdapter&> (file);
    SelectControl control (registry(), ValueAdapterCarrier (file));
    auto* left = new FlipControl (registry(), {}, {}, 1, false);
    auto* right = new FlipControl (registry(), {}, {}, 0, false);
    control.addPart (PartKeys::LEFT, left);
    control.addPart (PartKeys::RIGHT, right);
    KestrelonFileMenuAutoUpdater updater (registry(), { &control, &file, provider.get() });
    const auto n = adapter->getNumChoices();
    ASSERT_GE (n, 3) << "no file, White Noise, Pink Noise";

    adapter->setValueIndex (1, {});
    EXPECT_FALSE (left->isEnabled()) << "at the first file";
    EXPECT_TRUE (right->isEnabled());
    left->click ({});
    EXPECT_EQ (adapter->getValueIndex(), 1) << "a click on the disabled step selects nothing";
    right->click ({});
    EXPECT_EQ (adapter->getValueIndex(), 2);
    EXPECT_TRUE (left->isEnabled());

    adapter->setValueIndex (n - 1, {});
    EXPECT_FALSE (right->isEnabled()) << "at the last file";
    right->click ({});
    EXPECT_EQ (adapter->getValueIndex(), n - 1) << "no wrapping round to entry 0";
}

#include "library/PresetManager.h"
#include "library/sync/SyncThread.h"
#include "ui/editor/LibraryDownloadCheck.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"

TEST_F (EditorShellFixture, NotificationStripStepsAsideWhileTheLibrarySyncsAndTheBrowserTellsHowFar)
{
    auto* strip = dynamic_cast<NotificationDisplay*> (editor->getNotificationStrip());
    ASSERT_NE (strip, nullptr);
    auto* manager = registry().getService<PresetManager> (ServiceDomain::shared);
    ASSERT_NE (manager->getSyncThread(), nullptr);
    auto& status = manager->getSyncThread()->getStatus();
    const auto label = [&]
    { return dynamic_cast<LabelElement*> (strip->getControl()->findPart (PartKeys::LABEL))->getCurrentText(); };

    registry().getService<EventFactory> (ServiceDomain::message)->post (IntEvent (EventIds::raiseNotification, 1), nullptr);
    deliverEvents();
    ASSERT_TRUE (strip->isVisible());
    ASSERT_TRUE (strip->getControl()->isVisible());

    // Visible exactly while the sync's state number is 0.
    for (const int state : { 1, 3, 4 })
    {
        status.set ({ "Get file 51/120", 0.42f, state });
        EXPECT_FALSE (strip->isVisible()) << "state " << state;
    }
    status.set ({ "", 0.0f, 0 });
    EXPECT_TRUE (strip->isVisible());
    EXPECT_EQ (label(), texts().kestrelonNotificationNoMidiTriggersMessage.value) << "the notification is back";
}

TEST_F (EditorShellFixture, MissingSoundFilesAreOfferedOnceAndARefusalIsRemembered)
{
    auto* layer = registry().getService<Dialogs> (ServiceDomain::editor)->getDialogLayer();
    ASSERT_NE (layer, nullptr);
    auto* manager = registry().getService<PresetManager> (ServiceDomain::shared);
    ASSERT_TRUE (manager->getDatabase()
                     .executeRaw ("INSERT INTO files1(kind, path, downloaded) VALUES('noise', 'noise/01 Rain Outside 48k.wav', '0');",
                                  nullptr)
                     .succeeded());
    // Each dialog the service opens puts one overlay on its layer, or waits for the open one to close.
    auto* dialogs = registry().getService<Dialogs> (ServiceDomain::editor);
    const int before = layer->getNumChildComponents() + dialogs->getNumWaitingDialogs();
    const auto opened = [&] { return layer->getNumChildComponents() + dialogs->getNumWaitingDialogs() - before; };

    preferences().setValue (PreferenceKeys::downloadFileDialog(), "123");
    LibraryDownloadCheck::run (registry());
    EXPECT_EQ (opened(), 1) << "the first check of an instance asks even after a refusal";

    const auto minutes = juce::Time::currentTimeMillis() / 60000;
    LibraryDownloadCheck::answer (registry(), 0);
    EXPECT_EQ (opened(), 2) << "the refusal is confirmed by a message";
    const auto stored = preferences().getValue (PreferenceKeys::downloadFileDialog()).getLargeIntValue();
    EXPECT_GE (stored, minutes);
    EXPECT_LE (stored, juce::Time::currentTimeMillis() / 60000);

    LibraryDownloadCheck::run (registry());
    EXPECT_EQ (opened(), 2) << "a later check of the same instance respects the refusal";
    preferences().setValue (PreferenceKeys::downloadFileDialog(), "");
    LibraryDownloadCheck::run (registry());
    EXPECT_EQ (opened(), 3);
}

//==============================================================================
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"

namespace EditorShellTestDetail
{
/** The texts of every text element under a component, depth first. */
void collectTexts (juce::Component& root, juce::StringArray& texts)
{
    if (auto* text = dynamic_cast<TextElement*> (&root))
        texts.add (text->getText());
    for (auto* child : root.getChildren())
        collectTexts (*child, texts);
}

/** What the MIDI set-up shows: the frame's texts, and the side panel's place and texts. */
struct MidiSetupView
{
    juce::StringArray frameTexts;
    juce::Rectangle<int> frame;
    juce::Rectangle<int> panel;
    juce::StringArray panelTexts;

    /** The info line that names the modules MIDI retriggers. */
    juce::String usersLine() const
    {
        for (const auto& text : frameTexts)
            if (text.contains ("retriggered by MIDI:"))
                return text.fromFirstOccurrenceOf ("retriggered by MIDI:", false, false);
        return "(no info line)";
    }
};
} // namespace EditorShellTestDetail

/** The product editor whose library service is out of reach: nothing listens at its address. */
struct UnreachableServiceFixture : ::testing::Test
{
    UnreachableServiceFixture()
    {
        editor = std::make_unique<AudioEditor> (*instance.processor,
                                                [] (juce::Point<int>) {
                                                    return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 });
                                                });
        EXPECT_TRUE (TestSupport::runMessageLoopUntil ([this] { return editor->getMainScreen() != nullptr; }));
    }

    ~UnreachableServiceFixture() override
    {
        if (auto* sync = registry().getService<PresetManager> (ServiceDomain::shared)->getSyncThread())
            TestSupport::runMessageLoopUntil ([sync] { return ! sync->isRunning(); });
    }

    const ServiceProvider& registry() const { return instance.processor->getProductFactory(); }

    /** The texts of the labels and text elements of the topmost dialog, in tree order. */
    juce::StringArray topDialogTexts() const
    {
        juce::StringArray shown;
        auto* layer = registry().getService<Dialogs> (ServiceDomain::editor)->getDialogLayer();
        if (layer->getNumChildComponents() == 0)
            return shown;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
        {
            if (auto* label = dynamic_cast<LabelElement*> (&c))
                shown.add (label->getCurrentText());
            if (auto* text = dynamic_cast<TextElement*> (&c))
                shown.add (text->getText());
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (*layer->getChildComponent (layer->getNumChildComponents() - 1));
        return shown;
    }

    /** The button of the topmost dialog with that caption, or null. */
    ClickControl* topDialogButton (const juce::String& caption) const
    {
        auto* layer = registry().getService<Dialogs> (ServiceDomain::editor)->getDialogLayer();
        std::function<ClickControl*(juce::Component&)> find = [&] (juce::Component& c) -> ClickControl*
        {
            if (auto* button = dynamic_cast<ClickControl*> (&c))
                if (auto* label = dynamic_cast<LabelElement*> (button->findPart (PartKeys::LABEL));
                    label != nullptr && label->getCurrentText() == caption)
                    return button;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        const int n = layer->getNumChildComponents();
        return n > 0 ? find (*layer->getChildComponent (n - 1)) : nullptr;
    }

    ProductTestInstance instance{ {}, 48000.0, 512, { { "ServiceAddress", "http://127.0.0.1:9/" } } };
    std::unique_ptr<AudioEditor> editor;
};

// "Download" in the first-start offer with the service out of reach: the error report takes the announcement's
// place (one dialog, one shade) and shows its whole text, though it is one line longer than a title line.
TEST_F (UnreachableServiceFixture, AFailedDownloadReplacesItsAnnouncementAndShowsTheWholeReport)
{
    auto* layer = registry().getService<Dialogs> (ServiceDomain::editor)->getDialogLayer();
    auto* manager = registry().getService<PresetManager> (ServiceDomain::shared);
    // One missing sound file: the row another test of this process may have made already, never a second one.
    ASSERT_TRUE (
        manager->getDatabase()
            .executeRaw (
                "INSERT INTO files1(kind, path, downloaded) SELECT 'noise', 'noise/01 Rain Outside 48k.wav', '0' "
                "WHERE NOT EXISTS (SELECT 1 FROM files1 WHERE path = 'noise/01 Rain Outside 48k.wav');",
                nullptr)
            .succeeded());
    const int before = layer->getNumChildComponents();

    LibraryDownloadCheck::run (registry());
    auto* download = topDialogButton (texts().downloadFilesDialogButtonDownload.value);
    ASSERT_NE (download, nullptr);
    download->click ({});
    const auto startedTitle = texts().downloadFilesConfirmedTitle.value.toUpperCase();
    // The announcement shows once the offer it answers has closed.
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return topDialogTexts().contains (startedTitle); }, 10000))
        << "the download is announced";

    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! topDialogTexts().contains (startedTitle); }, 10000));
    EXPECT_EQ (layer->getNumChildComponents(), before + 1) << "the announcement closed: one dialog, one shade";

    // Title and message together: the whole report, the title line showing its part unshortened.
    auto* overlay = layer->getChildComponent (layer->getNumChildComponents() - 1);
    ASSERT_GT (overlay->getNumChildComponents(), 0);
    auto* frame = overlay->getChildComponent (0);
    LabelElement* title = nullptr;
    for (auto* child : frame->getChildren())
        if (auto* label = dynamic_cast<LabelElement*> (child))
            title = label;
    ASSERT_NE (title, nullptr);
    juce::StringArray messages;
    EditorShellTestDetail::collectTexts (*frame, messages);
    const auto report = texts().errorInternetNoConnection.value;
    ASSERT_FALSE (messages.isEmpty());
    EXPECT_EQ ((title->getCurrentText() + " " + messages.joinIntoString (" ")).toLowerCase(), report.toLowerCase());
    EXPECT_LE (title->getFont().getStringWidthFloat (title->getCurrentText()), (float) title->getTextArea().getWidth())
        << title->getCurrentText();
}

TEST_F (EditorShellFixture, MidiSetupNamesTheModulesMidiRetriggersNowAndCarriesItsInfoPanel)
{
    using namespace EditorShellTestDetail;
    auto* layer = editor->getDialogLayer();
    ASSERT_NE (layer, nullptr);
    const auto info = texts().kestrelonDialogMidiSetupInfoText.value;
    // The set-up opens as the missing-trigger notification and the wave buttons open it: event 11 to the editor.
    const auto open = [&]
    {
        const int before = layer->getNumChildComponents();
        registry()
            .getService<EventFactory> (ServiceDomain::editor)
            ->post (ActionEvent (EventIds::triggerAction), nullptr);
        EXPECT_TRUE (TestSupport::runMessageLoopUntil (
            [&]
            {
                deliverEvents();
                return layer->getNumChildComponents() > before;
            }));
        MidiSetupView view;
        auto* overlay = layer->getChildComponent (layer->getNumChildComponents() - 1);
        for (auto* child : overlay->getChildren())
        {
            juce::StringArray found;
            collectTexts (*child, found);
            if (found.contains (info))
            {
                view.panel = child->getBounds();
                view.panelTexts = found;
            }
            else if (! found.isEmpty())
            {
                view.frame = child->getBounds();
                view.frameTexts.addArray (found);
            }
        }
        delete overlay;
        return view;
    };

    // A fresh instance: nothing in the chain, notes switch no waves.
    const auto fresh = open();
    EXPECT_TRUE (fresh.usersLine().trim().isEmpty()) << fresh.usersLine();
    EXPECT_FALSE (fresh.frameTexts.joinIntoString ("\n").contains ("MIDI Wave Switching"));
    ASSERT_FALSE (fresh.panel.isEmpty()) << "the info panel stands beside the dialog";
    EXPECT_EQ (fresh.panel.getX(), fresh.frame.getRight() + 3);
    EXPECT_EQ (fresh.panel.getWidth(), 292);
    EXPECT_EQ (fresh.panel.getY(), fresh.frame.getY());
    EXPECT_EQ (fresh.panel.getHeight(), fresh.frame.getHeight());

    // A Filter in the chain whose middle band runs on notes, a Pan with a free LFO, and wave switching on.
    auto& state = instance.message();
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    for (auto* module : { static_cast<FlexerStateBase*> (&state.filter), static_cast<FlexerStateBase*> (&state.pan) })
    {
        module->on.set (true, edit);
        module->visible.set (true, edit);
    }
    state.filter.getBandState (Defs::Band::mid)->getSections().front()->lfo.timingMode.set (LfoTimingMode::Note, edit);
    state.fireWavesViaMidi.set (true, edit);
    const auto triggered = open();
    EXPECT_EQ (triggered.usersLine().trim(), getFlexerConfig (FilterFlexerId).name + ", MIDI Wave Switching");
}

//==============================================================================
#include "support/ui/KitTestEditor.h"
#include "ui/kit/elements/SvgElement.h"

TEST_F (EditorShellFixture, MainMenuAndHelpButtonsTakeTheirPaletteAndAnswerTheMouse)
{
    ASSERT_NE (screen->getMainMenu(), nullptr);
    for (auto* button : { screen->getMainMenu()->getButton(), screen->getHelpButton() })
    {
        ASSERT_NE (button, nullptr);
        auto* face = dynamic_cast<SvgElement*> (button->findPart (PartKeys::FRONT));
        ASSERT_NE (face, nullptr);
        ASSERT_NE (face->getVisibleSvg(), nullptr);
        EXPECT_EQ (&face->getVisibleSvg()->getColourSpace(), &Svg::IndexedColourSpace::SINGLE_JOIN_ALPHA());
        ASSERT_FALSE (face->getLocalBounds().isEmpty());

        // The brightest opaque colour of the face as drawn now.
        const auto drawn = [face]
        {
            const auto image = face->createComponentSnapshot (face->getLocalBounds(), true, 1.0f);
            juce::Colour brightest (0x00000000);
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (const auto c = image.getPixelAt (x, y);
                        c.getAlpha() > 200 && c.getBrightness() > brightest.getBrightness())
                        brightest = c;
            return brightest.withAlpha ((juce::uint8) 0xff);
        };
        const auto idle = drawn();
        EXPECT_NE (idle, juce::Colour (0xffffffff)) << "the palette's colour, not the drawing's raw white";
        MouseDriver mouse (*button);
        mouse.enter ({ 3, 3 });
        mouse.move ({ 4, 4 });
        EXPECT_NE (drawn(), idle) << "the hover colour";
        mouse.exit();
        EXPECT_EQ (drawn(), idle);
    }
}

#include "engine/DawParameterHandler.h"

TEST_F (EditorShellFixture, MasterMixIsTheControlFactorysSliderWithItsHostParameterMarker)
{
    auto* slider = editor->getMasterMixSlider();
    ASSERT_NE (slider, nullptr);
    auto* handler = registry().getService<DawParameterHandler> (ServiceDomain::audio);
    const auto parameter = handler->findParameterForModel (instance.audio().masterMix);
    ASSERT_TRUE (parameter.has_value());
    EXPECT_EQ (slider->getParameterIndex(), parameter) << "linked to the host's Master Mix";

    // The marker the host's automation lights stands at (2, 2) and takes no clicks.
    const SvgBox* marker = nullptr;
    for (auto* child : slider->getChildren())
        if (auto* box = dynamic_cast<const SvgBox*> (child))
            marker = box;
    ASSERT_NE (marker, nullptr);
    EXPECT_EQ (marker->getPosition(), juce::Point<int> (2, 2));
    for (const auto& part : { PartKeys::BACK, PartKeys::SLOT, PartKeys::BAR, PartKeys::CAPTION, PartKeys::VALUE })
        EXPECT_NE (slider->findPart (part), nullptr) << part.toString();
    EXPECT_EQ (dynamic_cast<LabelElement*> (slider->findPart (PartKeys::CAPTION))->getCurrentText(), "Master Mix");
}

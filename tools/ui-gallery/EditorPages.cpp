#include "Gallery.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "engine/AudioProcessor.h"
#include "engine/MemoryPreferencesProductFactory.h"
#include "model/PluginState.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/AudioEditor.h"
#include "ui/editor/MainMenu.h"
#include "ui/editor/MainScreen.h"
#include "ui/factory/SetupProviders.h"
#include "ui/kit/ClickControl.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/BxLookAndFeel.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/texts/Texts.h"

namespace EditorPagesDetail
{
/** The product's processor with its message-side timer reachable: the pictures deliver posted events at once. */
class PagesProcessor : public ::AudioProcessor
{
public:
    using ::AudioProcessor::AudioProcessor;
    using ::AudioProcessor::timerCallback;
};

void settle (int milliseconds = 60)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** One opened editor of a fresh instance, with the palette and the scale asked for. */
struct OpenEditor
{
    OpenEditor (bool highContrast, int scale)
    {
        processor = std::make_unique<PagesProcessor> (std::make_unique<MemoryPreferencesProductFactory>());
        auto& preferences = *processor->getProductFactory().getService<Preferences> (ServiceDomain::shared);
        preferences.setValue (PreferenceKeys::colourMode(), highContrast ? "highContrast" : "default");
        preferences.setValue (PreferenceKeys::scaling(), juce::String (scale));
        editor = std::make_unique<AudioEditor> (
            *processor, [] (juce::Point<int>) { return std::optional<juce::Rectangle<int>> ({ 0, 0, 4000, 4000 }); });
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        while (editor->getMainScreen() == nullptr && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        deliver();
    }

    ~OpenEditor()
    {
        editor.reset();
        processor.reset();
    }

    const ServiceProvider& registry() const { return processor->getProductFactory(); }
    Dialogs& dialogs() const { return *registry().getService<Dialogs> (ServiceDomain::editor); }

    /** Lets posted events and the first ticks through. */
    void deliver()
    {
        for (int i = 0; i < 4; ++i)
        {
            processor->timerCallback();
            editor->timerCallback();
            settle (15);
        }
    }

    juce::Image picture() { return Gallery::snapshot (*editor); }

    std::unique_ptr<PagesProcessor> processor;
    std::unique_ptr<AudioEditor> editor;
};

/** A popup menu painted item by item through the look-and-feel, as JUCE's menu window paints it (the gallery
    runs without a window manager, so no real menu window is made). */
juce::Image paintMenu (const juce::PopupMenu& menu, BxLookAndFeel& lookAndFeel)
{
    const juce::PopupMenu::Options options;
    struct Row
    {
        juce::PopupMenu::Item item;
        int height;
    };
    std::vector<Row> rows;
    int width = 120;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        lookAndFeel.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, 22, w, h, options);
        width = std::max (width, w + 30);
        rows.push_back ({ item, h });
    }
    int height = 0;
    for (const auto& row : rows)
        height += row.height;
    juce::Image image (juce::Image::ARGB, width, std::max (1, height), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuBackground (g, width, height);
    int y = 0;
    for (const auto& row : rows)
    {
        const juce::Rectangle<int> area (0, y, width, row.height);
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        if (row.item.isSectionHeader)
            lookAndFeel.drawPopupMenuSectionHeader (g, area, row.item.text);
        else
            lookAndFeel.drawPopupMenuItemWithOptions (g, area, row.item.text == "Load FXP", row.item, options);
        y += row.height;
    }
    return image;
}

/** The editor with its main menu open below the menu button. */
juce::Image withMainMenuOpen (OpenEditor& open)
{
    auto* screen = open.editor->getMainScreen();
    auto* button = screen->getMainMenu()->getButton();
    auto* lookAndFeel = open.registry().findService<BxLookAndFeel> (ServiceDomain::editor);
    CallbackPopupMenu menu (open.registry(), lookAndFeel);
    screen->getMainMenu()->buildMenu (menu);
    auto editorImage = open.picture();
    if (lookAndFeel == nullptr)
        return editorImage;
    const auto menuImage = paintMenu (menu, *lookAndFeel);
    juce::Image combined (juce::Image::ARGB,
                          editorImage.getWidth(),
                          std::max (editorImage.getHeight(), menuImage.getHeight() + 44),
                          true,
                          juce::SoftwareImageType());
    juce::Graphics g (combined);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (editorImage, 0, 0);
    const auto at = button->getBounds().getBottomLeft();
    g.drawImageAt (menuImage, at.x, at.y + 2);
    return combined;
}

/** The main menu of an editor at `scale` % on a screen 1600 pixels wide, the editor's window 280 pixels from the
    screen's left edge (where jalv put it): the menu opens below its button and must end on the screen. */
juce::Image withMainMenuOnAScreen (OpenEditor& open, int scale)
{
    auto* screen = open.editor->getMainScreen();
    auto* button = screen->getMainMenu()->getButton();
    auto* lookAndFeel = open.registry().findService<BxLookAndFeel> (ServiceDomain::editor);
    CallbackPopupMenu menu (open.registry(), lookAndFeel);
    screen->getMainMenu()->buildMenu (menu);
    const auto editorImage = open.picture();
    if (lookAndFeel == nullptr)
        return editorImage;
    const auto factor = (float) scale / 100.0f;
    const auto menuImage = paintMenu (menu, *lookAndFeel);
    constexpr int screenWidth = 1600, windowX = 280;
    juce::Image combined (juce::Image::ARGB,
                          screenWidth,
                          std::max (editorImage.getHeight(), juce::roundToInt ((float) menuImage.getHeight() * factor) + 60),
                          true,
                          juce::SoftwareImageType());
    juce::Graphics g (combined);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (editorImage, windowX, 0);
    const auto at = button->getBounds().getBottomLeft().toFloat() * factor + juce::Point<float> ((float) windowX, 2.0f);
    g.drawImageTransformed (menuImage, juce::AffineTransform::scale (factor).translated (at.x, at.y));
    return combined;
}

/** The empty chain at 100 % and 150 %, bypassed, and with the main menu open. */
std::vector<GalleryPicture> renderShell (GallerySession& session)
{
    const auto highContrast = session.isHighContrast();
    std::vector<GalleryPicture> pictures;
    for (const auto scale : { 100, 150 })
    {
        OpenEditor open (highContrast, scale);
        pictures.push_back ({ "empty_chain_" + juce::String (scale), open.picture() });
    }
    {
        OpenEditor open (highContrast, 100);
        auto& state = dynamic_cast<PluginState&> (*open.registry().getService<PluginStateBase> (ServiceDomain::message));
        state.bypassed.set (true, StateUpdateContext::make (StateUpdateContext::userEdit));
        open.deliver();
        pictures.push_back ({ "bypassed", open.picture() });
    }
    {
        OpenEditor open (highContrast, 100);
        pictures.push_back ({ "main_menu", withMainMenuOpen (open) });
    }
    {
        OpenEditor open (highContrast, 125);
        pictures.push_back ({ "main_menu_125_on_1600", withMainMenuOnAScreen (open, 125) });
    }
    return pictures;
}

/** Every dialog the shell opens, each over a fresh editor. */
std::vector<GalleryPicture> renderDialogs (GallerySession& session)
{
    struct DialogPage
    {
        const char* name;
        std::function<void (OpenEditor&)> open;
    };
    const DialogPage dialogs[] = {
        { "dialog_help",
          [] (OpenEditor& o)
          {
              if (auto* setup = o.registry().findService<MainScreenSetupProvider> (ServiceDomain::editor))
                  setup->getSetup().helpAction();
          } },
        { "dialog_system_information", [] (OpenEditor& o) { o.editor->getMainScreen()->showSystemInformation(); } },
        { "dialog_visit_website",
          [] (OpenEditor& o)
          { o.dialogs().confirmOpenWebsite (texts().dialogVisitWebsiteTitleBrellinox.value, MainScreen::getMakerHomePage()); } },
        { "dialog_user_message",
          [] (OpenEditor& o)
          {
              o.registry().getService<EventFactory> (ServiceDomain::editor)->post (
                  StringEvent (EventIds::errorText,
                               texts().kestrelonColourModeDialogTitle.value + "\n" + texts().kestrelonColourModeDialogMessage.value),
                  nullptr);
          } },
        { "dialog_midi_setup",
          [] (OpenEditor& o) { o.registry().getService<EventFactory> (ServiceDomain::editor)->post (ActionEvent (EventIds::triggerAction), nullptr); } },
        { "dialog_new_update",
          [] (OpenEditor& o)
          {
              o.dialogs()
                  .createDialog<MessageDialog> (400,
                                                "New Update",
                                                "Kestrelon 3.7 is available.",
                                                "Hint: This message will not be shown again.",
                                                juce::StringArray{ "OK" })
                  ->open();
          } },
    };
    std::vector<GalleryPicture> pictures;
    for (const auto& page : dialogs)
    {
        OpenEditor open (session.isHighContrast(), 100);
        page.open (open);
        open.deliver();
        pictures.push_back ({ page.name, open.picture() });
    }
    return pictures;
}

/** Each notification in the top bar, and the help screen. */
std::vector<GalleryPicture> renderNotices (GallerySession& session)
{
    std::vector<GalleryPicture> pictures;
    for (int id = 0; id < 5; ++id)
    {
        OpenEditor open (session.isHighContrast(), 100);
        open.registry().getService<EventFactory> (ServiceDomain::message)->post (IntEvent (EventIds::raiseNotification, id), nullptr);
        open.deliver();
        pictures.push_back ({ "notification_" + juce::String (id), open.picture().getClippedImage ({ 0, 0, 1040, 92 }) });
    }
    OpenEditor open (session.isHighContrast(), 100);
    open.editor->getMainScreen()->setHelpScreen (UiResources::find ("help_screen.png"));
    open.editor->getMainScreen()->toggleHelpScreen();
    pictures.push_back ({ "help_screen", open.picture() });
    return pictures;
}
} // namespace EditorPagesDetail

KESTRELON_GALLERY_PAGE_IN ("editor", editorShellScreens, EditorPagesDetail::renderShell);
KESTRELON_GALLERY_PAGE_IN ("editor", editorShellDialogs, EditorPagesDetail::renderDialogs);
KESTRELON_GALLERY_PAGE_IN ("editor", editorShellNotices, EditorPagesDetail::renderNotices);

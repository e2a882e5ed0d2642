#pragma once

#include "library/SyncStatus.h"
#include "ui/factory/SetupProviders.h"
#include "ui/kit/ImagePanel.h"
#include "ui/kit/TimerSlaves.h"
#include "core/Service.h"

class CallbackPopupMenu;
class ClickControl;
class DatabaseController;
class Dialogs;
class EventFactory;
class LabelElement;
class MainMenuBuilder;
class MainScreen;
class PluginStateBase;
class Preferences;
class PresetBrowserControl;
class PresetChooser;
class PresetManager;
class ProgressBar;
class StateListener;
class SyncStatusDisplay;

/** The editor's preset library panel: an overlay over the main screen (below the top bar) that holds the preset
    browser, and the owner of the library's other controls: the preset chooser and the sync controls in the top bar
    and the main-menu entries "Init", "Save", "Sync Presets" and "Show Legacy Presets". Registered as "LibraryView"
    (editor domain) without ownership; the editor owns it as a child. Message thread. */
class LibraryView : public ImagePanel, public TimerSlave, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (LibraryView)

    explicit LibraryView (const ServiceProvider& serviceProvider);
    ~LibraryView() override;

    /** The browser (then its close button's action), and the sync controls. */
    void createUi();
    /** Follows the library sync's status. */
    void registerListeners();
    /** Lies over the main screen, puts the chooser into the top bar and adds the main-menu entries. */
    void attachTo (MainScreen& screen);
    /** Re-hosts the sync button, progress bar and status label. */
    void moveSyncControlsTo (juce::Component& parent, bool detached, bool visible);
    /** Shows the library (and hides the main screen) or the other way round. */
    void setLibraryVisible (bool show);
    void setPresetChooserVisible (bool show);
    void setImage (const BinaryObject& resource, bool halfSize) override;
    void tick() override;

    /** "Init": the default state, recorded as the default preset. */
    void resetToDefaultPreset();
    /** "Save": asks for a name and adds the live state to the library. */
    void savePreset();
    /** "Sync Presets" and the sync button: starts a pass of the library's sync worker; nothing while one runs. */
    void startSync();
    /** "Show Legacy Presets". */
    void toggleLegacyPresets();

    /** "Edit Pack Profile": the pack's teaser and picture in the pack dialog; "Save" writes them into the pack's row
        (made when the library has none) and queues the edit for the next sync. */
    void editPack (const juce::String& packName);
    /** The menu of a pack button of the browser's pack column. */
    void addPackEntries (CallbackPopupMenu& menu, const juce::String& packName);

    /** The main-menu entries of the sections "PRESET" and "PRESET LIBRARY". */
    void addPresetEntries (CallbackPopupMenu& menu);
    void addSyncEntry (CallbackPopupMenu& menu);
    void addLegacyEntry (CallbackPopupMenu& menu);

    PresetBrowserControl* getBrowser() const noexcept { return m_browser; }
    PresetChooser* getPresetChooser() const noexcept { return m_chooser; }
    ClickControl* getSyncButton() const noexcept { return m_syncButton; }
    ProgressBar* getSyncProgress() const noexcept { return m_progress; }
    LabelElement* getSyncLabel() const noexcept { return m_statusLabel; }
    const SyncStatus& getStatus() const noexcept { return m_status; }

    /** The set-up's rectangles and points, by their meaning. */
    static juce::Rectangle<int> chooserBounds (const LibraryViewSetup& setup);
    static juce::Rectangle<int> browserBounds (const LibraryViewSetup& setup);
    static juce::Rectangle<int> progressBounds (const LibraryViewSetup& setup);
    static juce::Rectangle<int> labelBounds (const LibraryViewSetup& setup);
    static juce::Point<int> syncButtonOrigin (const LibraryViewSetup& setup);

protected:
    virtual void browserCreated() {}
    virtual ClickControl* createSyncButton();
    virtual void createSyncProgress();
    virtual void createSyncLabel();
    virtual PresetBrowserControl* createPresetBrowserControl();
    virtual PresetChooser* createPresetChooser();

    /** The sync button's action, enablement, tip, size and place. */
    void setUpSyncButton (ClickControl& button);
    void toggleVisible();
    void statusChanged (const SyncStatus& status);
    void postStatusMessage (const juce::String& text);
    /** "Library in Use" for a write that waits: naming another instance when its sync holds the library. */
    juce::String libraryWriteWaitingText() const;

public:
    /** The time a saved preset records (milliseconds since 1970; 0: now). Tests fix it. */
    std::function<juce::int64()> m_saveTime;

protected:

    PresetManager& m_presetManager;
    DatabaseController& m_controller;
    Preferences& m_preferences;
    EventFactory* m_eventFactory;
    Dialogs& m_dialogs;
    MainScreen& m_mainScreen;
    MainMenuBuilder& m_menuBuilder;
    PluginStateBase& m_pluginState;
    LibraryViewSetup m_setup;
    PresetChooser* m_chooser = nullptr;
    ProgressBar* m_progress = nullptr;
    LabelElement* m_statusLabel = nullptr;
    int m_dotCounter = 0;
    ClickControl* m_syncButton = nullptr;
    bool m_syncControlsDetached = true;
    PresetBrowserControl* m_browser = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
    SyncStatus m_status;

private:
    std::unique_ptr<SyncStatusDisplay> m_statusDisplay;
};

/** The product's library view: the product's browser, chooser and an icon-only sync button. */
class LibraryViewKestrelon : public LibraryView
{
public:
    explicit LibraryViewKestrelon (const ServiceProvider& serviceProvider);

protected:
    ClickControl* createSyncButton() override;
    PresetBrowserControl* createPresetBrowserControl() override;
    PresetChooser* createPresetChooser() override;
};

#include "library/browser/LibraryView.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "document/PluginStateTransmitter.h"
#include "library/PresetManager.h"
#include "library/browser/PresetBrowserControl.h"
#include "library/browser/PresetChooser.h"
#include "library/browser/PresetLine.h"
#include "library/browser/PresetPackFilterControl.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/DatabaseColumnFilters.h"
#include "library/sync/SyncThread.h"
#include "model/PluginStateBase.h"
#include "tables/PreferenceKeys.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/editor/MainScreen.h"
#include "ui/editor/PassingNotification.h"
#include "ui/kit/SearchControl.h"
#include "ui/kit/SyncStatusDisplay.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/dialogs/EditPackDialog.h"
#include "ui/kit/dialogs/MessageDialogs.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/CallbackPopupMenu.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/styles/LibraryBaseStyles.h"
#include "ui/texts/Texts.h"

juce::Rectangle<int> LibraryView::chooserBounds (const LibraryViewSetup& setup)
{
    return { setup.first[1], setup.first[2], setup.first[3], setup.second[0] };
}

juce::Rectangle<int> LibraryView::browserBounds (const LibraryViewSetup& setup)
{
    return { setup.second[2], setup.second[3], setup.third[0], setup.third[1] };
}

juce::Rectangle<int> LibraryView::progressBounds (const LibraryViewSetup& setup)
{
    return { setup.fourth[1], setup.fourth[2], setup.fourth[3], setup.fifth[0] };
}

juce::Rectangle<int> LibraryView::labelBounds (const LibraryViewSetup& setup)
{
    return { setup.fifth[2], setup.fifth[3], setup.sixth[0], setup.sixth[1] };
}

juce::Point<int> LibraryView::syncButtonOrigin (const LibraryViewSetup& setup)
{
    return { setup.eighth[0], setup.eighth[1] };
}

LibraryView::LibraryView (const ServiceProvider& serviceProvider)
    : ImagePanel (serviceProvider)
    , TimerSlave (serviceProvider)
    , m_presetManager (*serviceProvider.getService<PresetManager> (ServiceDomain::shared))
    , m_controller (*serviceProvider.getService<DatabaseController> (ServiceDomain::shared))
    , m_preferences (*serviceProvider.getService<Preferences> (ServiceDomain::shared))
    , m_eventFactory (serviceProvider.findService<EventFactory> (ServiceDomain::editor))
    , m_dialogs (*serviceProvider.getService<Dialogs> (ServiceDomain::editor))
    , m_mainScreen (*serviceProvider.getService<MainScreen> (ServiceDomain::editor))
    , m_menuBuilder (*serviceProvider.getService<MainMenuBuilder> (ServiceDomain::editor))
    , m_pluginState (*serviceProvider.getService<PluginStateBase> (ServiceDomain::editor))
    , m_setup (serviceProvider.getService<LibraryViewSetupProvider> (ServiceDomain::editor)->getSetup())
{
    serviceProvider.addExternalService<LibraryView> (ServiceDomain::editor, this);
}

LibraryView::~LibraryView()
{
    m_statusDisplay.reset();
    while (! m_listeners.empty())
        m_listeners.pop_back();
    deleteOwnedChildren();
}

void LibraryView::createUi()
{
    m_browser = createPresetBrowserControl();
    if (auto* close = m_browser->getCloseButton())
        close->setOnClick ([this] { toggleVisible(); });
    if (auto* packs = m_browser->getPackFilter())
        packs->m_packMenuEntries = [this] (CallbackPopupMenu& menu, const juce::String& pack)
        { addPackEntries (menu, pack); };
    browserCreated();
    m_syncButton = createSyncButton();
    createSyncProgress();
    createSyncLabel();
}

void LibraryView::toggleVisible()
{
    setLibraryVisible (! isVisible());
}

ClickControl* LibraryView::createSyncButton()
{
    const auto& sp = getServiceProvider();
    auto* button = new ClickControl (sp);
    button->setLayout (std::make_unique<IndexRowControlLayout>());
    button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createSyncButtonBackground)));
    button->addPart (0, new SvgElement (sp, UiResources::find ("preset_sync.1a.svg"), StyleWrapper (&LibraryBaseStyles::createSyncButtonIcon)));
    button->addPart (1, new LabelElement (sp, LabelText ("Sync"), StyleWrapper (&LibraryBaseStyles::createSyncButtonLabel)));
    setUpSyncButton (*button);
    return button;
}

void LibraryView::setUpSyncButton (ClickControl& button)
{
    button.setOnClick ([this] { startSync(); });
    button.setEnabled (m_status.state == 0);
    button.setTip (texts().sync.value);
    sizeToPartsOr (button, { 30, 30 });
    button.place (*this, TopLeft (syncButtonOrigin (m_setup).x, syncButtonOrigin (m_setup).y));
}

void LibraryView::createSyncProgress()
{
    m_progress = new ProgressBar (getServiceProvider(), StyleWrapper (&LibraryBaseStyles::createSyncProgressBar));
    m_progress->setBounds (progressBounds (m_setup));
    addChildComponent (m_progress);
}

void LibraryView::createSyncLabel()
{
    m_statusLabel = new LabelElement (getServiceProvider(), LabelText(), StyleWrapper (&LibraryBaseStyles::createSyncStatusLabel));
    m_statusLabel->setBounds (labelBounds (m_setup));
    m_statusLabel->setInterceptsMouseClicks (false, false);
    addChildComponent (m_statusLabel);
}

PresetBrowserControl* LibraryView::createPresetBrowserControl()
{
    auto* browser = new PresetBrowserControl (getServiceProvider(), m_presetManager.getPresetViewState(), true);
    browser->getPackFilter()->createPackButtons();
    browser->setBounds (browserBounds (m_setup));
    addAndMakeVisible (browser);
    return browser;
}

PresetChooser* LibraryView::createPresetChooser()
{
    auto& meta = m_pluginState.getMetaData();
    auto* chooser = new PresetChooser (getServiceProvider(),
                                       m_presetManager.getPresetViewState(),
                                       meta.pluginStateDirty,
                                       meta.programName,
                                       [this] { toggleVisible(); },
                                       true);
    chooser->setBounds (chooserBounds (m_setup));
    return chooser;
}

void LibraryView::registerListeners()
{
    m_statusDisplay = std::make_unique<SyncStatusDisplay> (SyncStatusDisplay::Parts{
        m_syncButton,
        m_progress,
        m_statusLabel,
        {},
        [this]
        {
            auto& filter = m_presetManager.getPresetFilter();
            filter.update (0);
            if (m_browser != nullptr && m_browser->getPackFilter() != nullptr)
                m_browser->getPackFilter()->createPackButtons();
        } });
    // Without a worker handler (a bare test set-up) there is no sync worker: the view stays idle.
    auto* sync = m_presetManager.getSyncThread();
    if (sync == nullptr)
        return;
    m_listeners.push_back (sync->getStatus().createSimpleListener ([this] (const SyncStatus& status) { statusChanged (status); }));
    statusChanged (sync->getStatus().getValue());
}

void LibraryView::statusChanged (const SyncStatus& status)
{
    m_status = status;
    m_statusDisplay->update (status);
}

void LibraryView::attachTo (MainScreen& screen)
{
    if (auto* parent = screen.getParentComponent())
    {
        parent->addAndMakeVisible (this, -1);
        parent->setInterceptsMouseClicks (true, true);
        parent->setWantsKeyboardFocus (true);
        parent->setMouseClickGrabsKeyboardFocus (true);
    }
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    auto* target = screen.getTopBarLayer();
    m_menuBuilder.addSectionBuilder (MainMenuBuilder::preset, [this] (CallbackPopupMenu& menu) { addPresetEntries (menu); });
    m_menuBuilder.addSectionBuilder (MainMenuBuilder::preset, screen.addFxpMenuEntriesToPresetMenuSection());
    m_menuBuilder.addSectionBuilder (MainMenuBuilder::presetLibrary, [this] (CallbackPopupMenu& menu) { addSyncEntry (menu); });
    if (m_setup.enabled)
        m_menuBuilder.addSectionBuilder (MainMenuBuilder::presetLibrary, [this] (CallbackPopupMenu& menu) { addLegacyEntry (menu); });

    m_chooser = createPresetChooser();
    target->addAndMakeVisible (m_chooser);
}

void LibraryView::setImage (const BinaryObject& resource, bool halfSize)
{
    ImagePanel::setImage (resource, halfSize);
    setOpaque (true);
}

void LibraryView::tick()
{
    if (m_status.state != 2 && m_status.state != 3)
        return;
    m_dotCounter = (m_dotCounter + 1) % 80;
    if (m_statusLabel != nullptr)
    {
        m_statusLabel->setText (LabelText (m_status.message + juce::String::repeatedString (".", m_dotCounter / 10)));
        m_statusLabel->repaint();
    }
}

void LibraryView::setLibraryVisible (bool show)
{
    m_mainScreen.setVisible (! show);
    if (! m_syncControlsDetached)
        for (auto* control : { static_cast<juce::Component*> (m_syncButton), static_cast<juce::Component*> (m_progress),
                               static_cast<juce::Component*> (m_statusLabel) })
            if (control != nullptr)
                control->setVisible (show);
    setVisible (show);
}

void LibraryView::moveSyncControlsTo (juce::Component& parent, bool detached, bool visible)
{
    m_syncControlsDetached = detached;
    for (auto* control : { static_cast<juce::Component*> (m_syncButton), static_cast<juce::Component*> (m_progress),
                           static_cast<juce::Component*> (m_statusLabel) })
        if (control != nullptr)
        {
            parent.addChildComponent (control);
            control->setVisible (visible);
        }
}

void LibraryView::setPresetChooserVisible (bool show)
{
    if (m_chooser != nullptr)
        m_chooser->setVisible (show);
}

void LibraryView::addPresetEntries (CallbackPopupMenu& menu)
{
    menu.addItem ([this] { resetToDefaultPreset(); }, "Init");
    menu.addItem ([this] { savePreset(); }, "Save");
}

void LibraryView::addSyncEntry (CallbackPopupMenu& menu)
{
    const bool idle = m_status.state == 0;
    menu.addItem ([this] { startSync(); }, idle ? "Sync Presets" : "Syncing...", idle);
}

void LibraryView::addLegacyEntry (CallbackPopupMenu& menu)
{
    menu.addItem ([this] { toggleLegacyPresets(); },
                  "Show Legacy Presets",
                  true,
                  m_preferences.getValue (PreferenceKeys::showLegacyPresets()) == "Yes");
    menu.getBuilder().addTextBlock (texts().mainMenuShowLegacyPresetsHint.value);
}

void LibraryView::addPackEntries (CallbackPopupMenu& menu, const juce::String& packName)
{
    menu.addItem ([this, packName] { editPack (packName); }, "Edit Pack Profile");
}

void LibraryView::editPack (const juce::String& packName)
{
    // The row as the library holds it now; a pack without one (or a failed read) starts from its name alone.
    const DatabaseTableColumnFilter<PackInfo, juce::String> byName (packName);
    const auto row = RowsCollector<PackInfo>::collectFirst (m_controller.getPacks(), byName, 0);
    const auto pack = row.hasValue() ? row.getValue() : PackInfo{ packName, {}, {} };

    auto* dialog = EditPackDialog::createForPack (m_dialogs, pack, m_presetManager.getDataFolder().getFullPathName());
    const juce::Component::SafePointer<LibraryView> self (this);
    dialog->open (
        [self] (const std::tuple<PackInfo, int>& result)
        {
            const auto& [edited, index] = result;
            if (self == nullptr || index != 1)
                return;
            const auto outcome =
                self->m_controller.setPackProfile (edited,
                                                   [self] (bool written)
                                                   {
                                                       // The pack buttons carry the teasers as their tips.
                                                       if (self != nullptr && written && self->m_browser != nullptr)
                                                           if (auto* packs = self->m_browser->getPackFilter())
                                                               packs->createPackButtons();
                                                   });
            // Held elsewhere: the profile lands once the library is free (or at the next start), and the user is
            // told that it waits rather than seeing it as saved.
            if (outcome == DatabaseController::Outcome::pending)
                self->postStatusMessage (self->libraryWriteWaitingText());
        });
}

void LibraryView::resetToDefaultPreset()
{
    m_mainScreen.setVisible (true);
    setVisible (false);
    if (auto* transmitter = getServiceProvider().findService<PluginStateTransmitter> (ServiceDomain::shared))
        transmitter->loadAndTransmit (transmitter->getDefaultSource());
    m_presetManager.setCurrentPreset (PresetManager::getDefaultPresetHash(), PackFilter{ PackFilter::ALL, {} });
}

juce::String LibraryView::libraryWriteWaitingText() const
{
    // Another instance is named only when its sync heartbeat says so (the sync holds the library for seconds); any
    // other holder (a second connection of this process, a tool, another program) is not known by name.
    const auto* sync = m_presetManager.getSyncThread();
    const auto ownSync = sync != nullptr && sync->isRunning();
    if (! ownSync
        && PreferenceKeys::isSyncRunningElsewhere (juce::Time::currentTimeMillis(),
                                                   m_preferences.getValue (PreferenceKeys::sync())))
        return texts().libraryWriteWaitingSync.value;
    return texts().libraryWriteWaiting.value;
}

void LibraryView::postStatusMessage (const juce::String& text)
{
    if (m_eventFactory != nullptr)
        m_eventFactory->post (StringEvent (EventIds::errorText, text), nullptr);
}

void LibraryView::savePreset()
{
    auto* dialog = m_dialogs.createDialog<SetPresetNameDialog> (m_pluginState.getMetaData().programName.getValue(),
                                                                texts().dialogSetPresetNameTitle.value);
    dialog->m_maxLength = PresetBrowserControl::maxNameLength (getServiceProvider());
    dialog->m_allowedCharacters = InputCharacters::name;
    const juce::Component::SafePointer<LibraryView> self (this);
    dialog->open (
        [self, dialog] (const SetPresetNameDialogResult& result)
        {
            if (self == nullptr || result.name.isEmpty())
                return;
            const auto time = self->m_saveTime ? self->m_saveTime() : juce::int64 (0);
            // Told at once, or when a library held elsewhere lets the row in (the dialog has closed by then).
            const auto told = [self] (PresetManager::AddStatus status)
            {
                if (self == nullptr)
                    return;
                if (status == PresetManager::AddStatus::known)
                    self->postStatusMessage (texts().presetAlreadyKnown.value);
                else if (status == PresetManager::AddStatus::stored)
                {
                    // A notice in the editor's strip that passes by itself: nothing to click away.
                    PresetSavedNotice::get (self->getServiceProvider()).raise (presetSavedNoticeMs);
                    self->m_presetManager.getPresetFilter().update (0);
                }
                else
                    self->postStatusMessage ("The preset could not be saved.");
            };
            const auto [status, hash] = self->m_presetManager.addPreset (result.name, time, told);
            // Known content, an unwritten data file or a refused row (the database reported its error) keep the
            // dialog open so that the user can try again; a stored or queued preset closes it.
            dialog->m_keepOpen =
                status != PresetManager::AddStatus::stored && status != PresetManager::AddStatus::queued;
        });
}

void LibraryView::startSync()
{
    if (m_status.state != 0)
        return;
    auto* sync = m_presetManager.getSyncThread();
    if (sync == nullptr)
        return;
    m_mainScreen.setEnabled (false);
    // A refusal (another instance is synchronising) is reported by the worker itself.
    sync->startSync();
    m_mainScreen.setEnabled (true);
}

void LibraryView::toggleLegacyPresets()
{
    const auto written = m_preferences.getValue (PreferenceKeys::showLegacyPresets()) == "Yes" ? "No" : "Yes";
    m_preferences.setValue (PreferenceKeys::showLegacyPresets(), written);
    m_presetManager.getPresetFilter().m_showLegacyPresets.set (juce::String (written) == "Yes");
}

//==============================================================================
LibraryViewKestrelon::LibraryViewKestrelon (const ServiceProvider& serviceProvider)
    : LibraryView (serviceProvider)
{
}

ClickControl* LibraryViewKestrelon::createSyncButton()
{
    const auto& sp = getServiceProvider();
    auto* button = new ClickControl (sp);
    button->addPart (PartKeys::BACK, new BackgroundElement (sp, StyleWrapper (&LibraryBaseStyles::createSyncButtonBackground)));
    button->addPart (PartKeys::FRONT, new SvgElement (sp, UiResources::find ("icon_sync.1a.svg"), StyleWrapper (&LibraryBaseStyles::createSyncButtonIcon)));
    setUpSyncButton (*button);
    return button;
}

PresetBrowserControl* LibraryViewKestrelon::createPresetBrowserControl()
{
    auto* browser = new PresetBrowserControlKestrelon (getServiceProvider(), m_presetManager.getPresetViewState());
    browser->getPackFilter()->createPackButtons();
    browser->setBounds (browserBounds (m_setup));
    addAndMakeVisible (browser);
    return browser;
}

PresetChooser* LibraryViewKestrelon::createPresetChooser()
{
    auto& meta = m_pluginState.getMetaData();
    auto* chooser = new PresetChooserKestrelon (getServiceProvider(),
                                                m_presetManager.getPresetViewState(),
                                                meta.pluginStateDirty,
                                                meta.programName,
                                                [this] { toggleVisible(); });
    chooser->setBounds (chooserBounds (m_setup));
    return chooser;
}

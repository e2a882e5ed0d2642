#include "ui/editor/AudioEditor.h"

#include "library/browser/LibraryView.h"

#include "ui/modules/FlexerUi.h"
#include "ui/modules/FlexerUiContext.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "engine/AbstractAudioTriggerProcessor.h"
#include "engine/AbstractMidiPortsProcessor.h"
#include "engine/AudioProcessorBase.h"
#include "engine/ProductFactory.h"
#include "library/PresetManager.h"
#include "library/sync/SyncThread.h"
#include "library/sync/UpdateCheck.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "tables/ProductIdentity.h"
#include "ui/displays/AudioTriggerPanel.h"
#include "ui/editor/EditorMenuEntries.h"
#include "ui/editor/FlexerLine.h"
#include "ui/editor/FlexerScreen.h"
#include "ui/editor/LibraryDownloadCheck.h"
#include "ui/editor/MainMenuBuilder.h"
#include "ui/editor/MainScreen.h"
#include "ui/editor/NotificationDisplay.h"
#include "ui/factory/UiFactory.h"
#include "ui/kit/Box.h"
#include "ui/kit/MoveControl.h"
#include "ui/kit/UiKeys.h"
#include "ui/kit/dialogs/Dialogs.h"
#include "ui/kit/elements/BarElement.h"
#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/SvgElement.h"
#include "ui/kit/menus/FlipControl.h"
#include "ui/lookandfeel/UiResources.h"
#include "ui/modules/FlexerControlFactory.h"
#include "ui/modules/FlexerUi.h"
#include "ui/modules/FlexerUiContext.h"
#include "ui/modules/MidiSetupDialog.h"
#include "ui/styles/ProductStyles.h"
#include "ui/styles/StyleWrapper.h"
#include "ui/texts/Texts.h"

namespace AudioEditorDetail
{
/** One listener on any number of state models, calling a function on every change. */
class ChangeListener final : public StateModel::Broadcaster::Listener, public StateListener
{
public:
    explicit ChangeListener (std::function<void()> function)
        : m_function (std::move (function))
    {
    }

    void listenTo (StateModel& model) { model.attach (this); }
    void stateChanged (StateUpdateContext, StateModel&) override { m_function(); }

private:
    std::function<void()> m_function;
};

/** The editor of a module that has no editor of its own yet: its name on the module area, nothing else. */
class ModuleNameView final : public BxComponent
{
public:
    ModuleNameView (const ServiceProvider& provider, juce::String name, juce::Colour colour)
        : BxComponent (provider)
        , m_name (std::move (name))
        , m_colour (colour)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (m_colour);
        g.setFont (juce::Font ("Verdana", 18.0f, juce::Font::plain));
        g.drawText (m_name, getLocalBounds(), juce::Justification::centred);
    }

private:
    juce::String m_name;
    juce::Colour m_colour;
};

PluginState* pluginStateOf (PluginStateBase* state)
{
    return dynamic_cast<PluginState*> (state);
}
} // namespace AudioEditorDetail

AudioEditor::AudioEditor (AudioProcessorBase& owner, DisplayAreaLookup displays)
    : AudioEditorBase (owner.getProductFactory(), owner, std::move (displays))
{
    applyStoredScale();
    init (
        [this]
        {
            m_penShapes = PenShape::createEditorShapes();
            createUi();
            if (auto* dispatcher = getDispatcher())
                dispatcher->addResponder (this, EventIds::triggerAction);
            registerStateListeners();
            // The new children take the scale.
            applyStoredScale();
            startTimer (tickIntervalMs);
            getServiceProvider().addExternalService<AudioEditorBase> (ServiceDomain::editor, this);
            postWelcomeText();
            followLibrarySync();
        });
}

AudioEditor::~AudioEditor()
{
    stopTimer();
    // Closing sends nothing to the host: a drag in progress is abandoned without a gesture end of its own.
    deleteChildrenLastFirst();
    m_fileChooser.reset();
    while (! m_stateListeners.empty())
        m_stateListeners.pop_back();
    m_controlFactory.reset();
    m_mainScreen = nullptr;
    m_moduleArea = nullptr;
    m_flexerUi = nullptr;
    m_moduleScreen = nullptr;
}

juce::Component* AudioEditor::getContent() const noexcept
{
    return m_mainScreen != nullptr ? m_mainScreen->getContentLayer() : nullptr;
}

void AudioEditor::createUi()
{
    const auto& provider = getServiceProvider();
    auto* mainScreen = new MainScreen (this);
    m_mainScreen = mainScreen;
    mainScreen->setImage (UiResources::find ("background.svg"), true);

    addMenuBuilders();
    auto& layer = *mainScreen->getTopBarLayer();
    // The browser comes first: the module line watches it.
    auto* library = new LibraryViewKestrelon (provider);
    m_libraryView = library;
    library->createUi();
    library->registerListeners();
    library->setImage (UiResources::find ("background_preset_browser.svg"), false);
    library->setBounds (0, 92, library->getWidth(), library->getHeight());
    library->attachTo (*mainScreen);
    library->moveSyncControlsTo (layer, true, true);
    library->setVisible (false);
    buildAudioTriggerPanel();

    auto* area = new BxComponent (provider);
    area->setBounds (0, 92, baseWidth, 517);
    area->setInterceptsMouseClicks (false, true);
    mainScreen->addAndMakeVisible (area);
    m_moduleArea = area;

    buildMasterMix (layer);

    auto* screen = new FlexerScreen (provider);
    screen->setBounds (0, 92, baseWidth, 517);
    mainScreen->addChildComponent (screen);
    m_moduleScreen = screen;

    auto* line = new FlexerLine (provider, *screen, m_libraryView, m_triggerPanel);
    line->setBounds (0, 44, baseWidth, 48);
    layer.addAndMakeVisible (line);
    m_moduleLine = line;

    mainScreen->addHelpButtons();

    auto* topBar = new Box (provider, StyleWrapper (&ProductStyles::plainBoxStyle));
    topBar->setBounds (0, 0, baseWidth, 44);
    layer.addAndMakeVisible (topBar);
    topBar->toBack();
    topBar->setOpaque (true);
    m_topBar = topBar;

    auto* power = new FlipControl (provider, ValueAdapterCarrier (AudioEditorDetail::pluginStateOf (m_pluginState)->bypassed));
    power->addPart (PartKeys::BACK,
                    new SvgElement (provider,
                                    UiResources::find ("icon_main_power_shape.1a.svg"),
                                    StyleWrapper (&ProductStyles::greyIconStyle)));
    power->addPart (PartKeys::FRONT,
                    new SvgElement (provider,
                                    UiResources::find ("icon_main_power.1a.svg"),
                                    StyleWrapper (&ProductStyles::accentIconStyle)));
    power->setTip (texts().bypass.value);
    if (const auto size = power->getPreferredSize(); size.has_value() && size->width > 0)
        power->setSize (size->width, size->height);
    else
        power->setSize (30, 30);
    power->setTopLeftPosition (8, 7);
    layer.addAndMakeVisible (power);
    m_powerButton = power;

    if (auto* logo = mainScreen->getProductLogo())
    {
        logo->resetStyleLists();
        if (auto* front = dynamic_cast<ConfigurableElement*> (logo->findPart (PartKeys::FRONT)))
        {
            front->resetStyleLists();
            front->setStyle (StyleWrapper (&ProductStyles::twoStateLogoStyle));
        }
    }

    auto* strip = new NotificationDisplay (provider);
    strip->setBounds (730, 7, 244, 30);
    layer.addAndMakeVisible (strip);
    m_notificationStrip = strip;

    if (m_eventFactory != nullptr)
        m_eventFactory->post (IntEvent (EventIds::clearNotification, notificationClearedOnOpen), nullptr);
}

void AudioEditor::addMenuBuilders()
{
    EditorMenuEntries::addTo (*this, *m_mainMenuBuilder, m_fileChooser);
    // The preset library view adds its PRESET entries and the preset-file entries after them when it attaches.
}

void AudioEditor::buildMasterMix (juce::Component& layer)
{
    const auto& provider = getServiceProvider();
    auto* state = AudioEditorDetail::pluginStateOf (m_pluginState);
    m_controlFactory = std::make_unique<FlexerControlFactory> (provider, NoFlexerId, (Defs::Band) 3, this);
    auto* box = new Box (provider, StyleWrapper());
    box->setBounds (653, 7, 70, 30);
    layer.addAndMakeVisible (box);
    m_masterMixBox = box;
    m_masterMix = m_controlFactory->addMasterSlider (*box,
                                                     state->masterMix,
                                                     false,
                                                     "Master Mix",
                                                     texts().kestrelonMasterMix.value,
                                                     true);
}

void AudioEditor::registerStateListeners()
{
    auto* state = AudioEditorDetail::pluginStateOf (m_pluginState);
    if (state == nullptr)
        return;

    auto layout = std::make_unique<AudioEditorDetail::ChangeListener> ([this] { m_refreshPending = true; });
    for (const auto id : getStandardFlexerIds())
        if (auto* module = state->getFlexerState (id))
        {
            layout->listenTo (module->visible);
            layout->listenTo (module->on);
            layout->listenTo (module->split.selectedBand);
            layout->listenTo (module->split.lowFrequencyParameter);
            layout->listenTo (module->split.highFrequencyParameter);
        }
    for (int slot = 0; slot < PluginState::numModuleSlots; ++slot)
        layout->listenTo (state->moduleSlots[slot]);
    layout->listenTo (state->selectedSection);
    m_stateListeners.push_back (std::move (layout));

    auto bypass = std::make_unique<AudioEditorDetail::ChangeListener> ([this, state] { applyBypass (state->bypassed.getValue()); });
    bypass->listenTo (state->bypassed);
    m_stateListeners.push_back (std::move (bypass));
    applyBypass (state->bypassed.getValue());
    registerAudioTriggerPanelListener();
}

void AudioEditor::applyBypass (bool bypassed)
{
    if (m_masterMix != nullptr && m_controlFactory != nullptr)
        m_controlFactory->styleMasterSlider (*m_masterMix, ! bypassed);

    if (auto* logo = m_mainScreen != nullptr ? m_mainScreen->getProductLogo() : nullptr)
        if (auto* front = dynamic_cast<ConfigurableElement*> (logo->findPart (PartKeys::FRONT)))
        {
            const int list = bypassed ? 1 : 0;
            if (list < front->getNumStyles() && list != front->getSelectedStyleIndex())
                front->selectStyle (list);
        }

    if (m_triggerPanel != nullptr)
        m_triggerPanel->setBypassOverlay (bypassed);
}

void AudioEditor::buildAudioTriggerPanel()
{
    auto* state = AudioEditorDetail::pluginStateOf (m_pluginState);
    auto* trigger = getServiceProvider().findService<AbstractAudioTriggerProcessor> (ServiceDomain::audio);
    if (state == nullptr || trigger == nullptr)
        return;
    m_triggerPanel = new AudioTriggerPanel (getServiceProvider(), state->audioTriggering, state->inputMonitoring);
    m_triggerPanel->createUi (trigger->getFloatingGraphData(), trigger->getSnapshotGraphData());
    m_triggerPanel->setBounds (0, 44, baseWidth, 170);
    addChildComponent (m_triggerPanel);
    if (m_libraryView != nullptr)
        m_triggerPanel->toBehind (m_libraryView);
}

void AudioEditor::registerAudioTriggerPanelListener()
{
    auto* state = AudioEditorDetail::pluginStateOf (m_pluginState);
    if (state == nullptr || m_triggerPanel == nullptr)
        return;
    auto& setup = state->audioTriggering.setupIsVisible;
    const auto apply = [this, &setup]
    {
        const auto visible = setup.getValue();
        const auto wasVisible = m_triggerPanel->isVisible();
        m_triggerPanel->setVisible (visible);
        auto* flexerUi = dynamic_cast<FlexerUi*> (m_flexerUi);
        if (flexerUi != nullptr)
            flexerUi->setSelectorsVisible (! visible);
        if (! visible || wasVisible)
            return;
        // Opening the set-up brings the main screen back with the module editor under the panel.
        if (flexerUi != nullptr)
            flexerUi->collapseWaveUi();
        if (m_libraryView != nullptr)
            m_libraryView->setLibraryVisible (false);
        if (m_mainScreen != nullptr)
            m_mainScreen->setVisible (true);
        if (m_moduleScreen != nullptr)
            m_moduleScreen->setVisible (false);
    };
    auto listener = std::make_unique<AudioEditorDetail::ChangeListener> (apply);
    listener->listenTo (setup);
    m_stateListeners.push_back (std::move (listener));
    apply();
}

void AudioEditor::postWelcomeText()
{
    if (m_eventFactory == nullptr)
        return;
    const auto version = ProductIdentity::getVersion();
    juce::String text;
    if (! version.containsChar ('a') && ! version.containsChar ('b'))
    {
        auto baseName = ProductIdentity::getDisplayName().trimCharactersAtEnd ("0123456789 ");
        text = TextManager::format (texts().extendedWelcome, { { "basePluginName", baseName }, { "pluginVersion", version } });
    }
    m_eventFactory->post (StringEvent (EventIds::statusText, text), nullptr);
}

void AudioEditor::followLibrarySync()
{
    const auto& provider = getServiceProvider();
    auto* manager = provider.findService<PresetManager> (ServiceDomain::shared);
    auto* sync = manager != nullptr ? manager->getSyncThread() : nullptr;
    if (sync == nullptr || m_notificationStrip == nullptr)
        return;
    // While the library syncs the browser's own status line tells how far it is; the strip steps aside.
    juce::Component::SafePointer<juce::Component> strip (m_notificationStrip);
    const auto follow = [strip] (const SyncStatus& status)
    {
        if (strip != nullptr)
            strip->setVisible (status.state == 0);
    };
    m_stateListeners.push_back (sync->getStatus().createSimpleListener (follow));
    follow (sync->getStatus().getValue());
}

void AudioEditor::timerCallback()
{
    AudioEditorBase::timerCallback();
    // The web service is asked, and the sound-file question put, once the user can see the editor: one update check
    // per plug-in instance (the main menu shows its answer), one download check per editor.
    // A library held elsewhere puts the download check off by half a second at a time.
    if (! m_downloadCheckDone && isShowing() && juce::Time::getMillisecondCounter() >= m_downloadCheckAt)
    {
        if (auto* updateCheck = getServiceProvider().findService<UpdateCheck> (ServiceDomain::shared))
            updateCheck->startOnce();
        m_downloadCheckDone = LibraryDownloadCheck::run (getServiceProvider());
        m_downloadCheckAt = juce::Time::getMillisecondCounter() + 500;
    }
    if (m_refreshPending)
    {
        m_refreshPending = false;
        updateFlexerUi();
    }
    // A module editor rebuilds the parts its listeners marked dirty on this tick.
    if (auto* flexerUi = dynamic_cast<FlexerUi*> (m_flexerUi))
        flexerUi->updateIfNeeded();
}

juce::Component* AudioEditor::createFlexerUi (FlexerId id)
{
    const auto& config = getFlexerConfig (id);
    if (config.createUi)
        if (auto* editor = config.createUi (FlexerUiContext::make (getServiceProvider(), id, m_moduleArea)))
            return editor;

    // A module without an editor of its own shows its name, honestly, and nothing else.
    juce::Colour colour (0xffafafb2);
    if (auto* styles = getServiceProvider().findService<StylesBase> (ServiceDomain::editor))
        if (auto* product = dynamic_cast<ProductStyles*> (styles))
            colour = product->getModuleColour (id);
    return new AudioEditorDetail::ModuleNameView (getServiceProvider(), config.name, colour);
}

void AudioEditor::updateFlexerUi()
{
    auto* state = AudioEditorDetail::pluginStateOf (m_pluginState);
    if (state == nullptr || m_moduleArea == nullptr)
        return;

    bool anyVisible = false;
    for (const auto id : getStandardFlexerIds())
        if (auto* module = state->getFlexerState (id); module != nullptr && module->visible.getValue())
            anyVisible = true;

    const auto dropEditor = [this]
    {
        if (m_flexerUi != nullptr)
        {
            m_moduleArea->removeChildComponent (m_flexerUi);
            delete std::exchange (m_flexerUi, nullptr);
        }
    };

    if (! anyVisible)
    {
        dropEditor();
        if (m_moduleScreen != nullptr)
            m_moduleScreen->setVisible (true);
        m_shownModule.reset();
        return;
    }

    const auto selected = (FlexerId) state->selectedSection.getValue().flexerId;
    if (m_shownModule.has_value() && *m_shownModule == selected)
        return;

    m_shownModule = selected;
    dropEditor();
    if (m_moduleScreen != nullptr)
        m_moduleScreen->setVisible (false);
    if (selected < 0 || selected >= numFlexerIds)
        return;
    if (auto* editor = createFlexerUi (selected))
    {
        editor->setBounds (m_moduleArea->getLocalBounds());
        m_moduleArea->addAndMakeVisible (editor);
        m_flexerUi = editor;
    }
}

void AudioEditor::respond (const Event& event)
{
    if (event.id != EventIds::triggerAction)
        return;
    auto* factory = getServiceProvider().findService<UiFactory> (ServiceDomain::editor);
    if (factory == nullptr)
        return;
    if (auto* dialog = MidiSetupDialogKestrelon::create (*factory))
        dialog->open();
}

juce::AudioProcessorEditor* ProductFactory::createEditor (AudioProcessorBase& processor)
{
    return new AudioEditor (processor);
}

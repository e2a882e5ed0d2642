#pragma once

#include "core/PenShape.h"
#include "model/FlexerId.h"
#include "state/StateListener.h"
#include "ui/editor/AudioEditorBase.h"

#include <optional>

class AudioTriggerPanel;
class Box;
class LibraryView;
class BxComponent;
class FlexerControlFactory;
class FlipControl;
class MainScreen;
class MoveControl;

/** The product's editor: a base size of 1040 x 635 pixels, scaled by the user's "Scaling" preference.

    Its interface is built once, in the deferred initialisation: the main screen with its top bar (power switch,
    logos, main menu, help button, master mix and notification strip), the module area that holds the editor of the
    selected section's module, and the module screen that shows while no module is in the chain. Listeners on the
    chain, the selected section and the bypass only mark work; the shared 50 ms tick rebuilds the module editor when
    the selected module changed. Message thread. */
class AudioEditor : public AudioEditorBase
{
public:
    static constexpr int baseWidth = 1040;
    static constexpr int baseHeight = 635;
    /** The period of the shared tick, in milliseconds. */
    static constexpr int tickIntervalMs = 50;
    /** The notification cleared whenever the interface is built. */
    static constexpr int notificationClearedOnOpen = 2;

    explicit AudioEditor (AudioProcessorBase& owner, DisplayAreaLookup displays = {});
    ~AudioEditor() override;

    juce::Point<int> getBaseSize() const override { return { baseWidth, baseHeight }; }
    /** Nothing: the children cover the whole area. */
    void paint (juce::Graphics&) override {}
    /** The shared tick, then the module editor's rebuild when the chain or the selection changed. */
    void timerCallback() override;
    /** Event 11 opens the MIDI set-up dialog; other events are ignored. */
    void respond (const Event& event) override;

    /** Makes the shown module editor match the state: none and the module screen while no module is in the chain,
        else the editor of the selected section's module (kept while that module stays selected). */
    void updateFlexerUi();

    /** The main screen; null until the deferred initialisation has run. */
    MainScreen* getMainScreen() const noexcept { return m_mainScreen; }
    /** The content layer (dialogs); null until the deferred initialisation has run. */
    juce::Component* getContent() const noexcept;
    juce::Component* getDialogLayer() const noexcept { return getContent(); }
    BxComponent* getModuleArea() const noexcept { return m_moduleArea; }
    juce::Component* getModuleScreen() const noexcept { return m_moduleScreen; }
    juce::Component* getModuleLine() const noexcept { return m_moduleLine; }
    juce::Component* getFlexerUi() const noexcept { return m_flexerUi; }
    std::optional<FlexerId> getShownModule() const noexcept { return m_shownModule; }
    bool isRefreshPending() const noexcept { return m_refreshPending; }
    Box* getTopBar() const noexcept { return m_topBar; }
    LibraryView* getLibraryView() const noexcept { return m_libraryView; }
    FlipControl* getPowerButton() const noexcept { return m_powerButton; }
    /** The audio trigger's set-up panel (shown while "setupIsVisible" is on); null without a trigger processor. */
    AudioTriggerPanel* getAudioTriggerPanel() const noexcept { return m_triggerPanel; }
    MoveControl* getMasterMixSlider() const noexcept { return m_masterMix; }
    juce::Component* getNotificationStrip() const noexcept { return m_notificationStrip; }
    const std::vector<PenShape>& getPenShapes() const noexcept { return m_penShapes; }

    /** The editor of a module, through the module catalogue's editor factory; null when the module has none. */
    juce::Component* createFlexerUi (FlexerId id);

private:
    void createUi();
    void registerStateListeners();
    void addMenuBuilders();
    void buildMasterMix (juce::Component& layer);
    void applyBypass (bool bypassed);
    void buildAudioTriggerPanel();
    void registerAudioTriggerPanelListener();
    void postWelcomeText();
    /** Hides the notification strip while the library syncs (the browser shows how far it is). */
    void followLibrarySync();

    juce::Component* m_flexerUi = nullptr;
    juce::Component* m_moduleScreen = nullptr;
    BxComponent* m_moduleArea = nullptr;
    bool m_refreshPending = true;
    std::optional<FlexerId> m_shownModule = NoFlexerId;
    MainScreen* m_mainScreen = nullptr;
    std::vector<PenShape> m_penShapes;
    std::vector<std::unique_ptr<StateListener>> m_stateListeners;
    juce::Component* m_moduleLine = nullptr;
    Box* m_topBar = nullptr;
    LibraryView* m_libraryView = nullptr;
    /** Builds and restyles the master mix slider: no module, no band, the editor as parent. */
    std::unique_ptr<FlexerControlFactory> m_controlFactory;
    Box* m_masterMixBox = nullptr;
    MoveControl* m_masterMix = nullptr;
    FlipControl* m_powerButton = nullptr;
    AudioTriggerPanel* m_triggerPanel = nullptr;
    juce::Component* m_notificationStrip = nullptr;
    bool m_downloadCheckDone = false;
    juce::uint32 m_downloadCheckAt = 0;
    std::unique_ptr<juce::FileChooser> m_fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditor)
};

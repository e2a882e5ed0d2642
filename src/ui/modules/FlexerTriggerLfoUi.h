#pragma once

#include "core/EventFactory.h"
#include "core/MessageTimer.h"
#include "core/ServiceProvider.h"
#include "state/IntBasedState.h"
#include "ui/editor/PassingNotification.h"
#include "ui/modules/FlexerLfoUi.h"

class CompositeControl;
class EventFactory;
class SetControl;
class TriggerIndicator;

/** What restarts a section's LFO, as the trigger panel's mode row offers it. */
enum class LfoTriggerChoice : std::int32_t
{
    sync = 0,
    midi = 1,
    audio = 2
};

template <>
struct EnumValueCount<LfoTriggerChoice>
{
    static constexpr int value = 3;
};

/** The LFO strip that module wave panels show: the LFO panel plus the choice of what restarts the wave ("Sync",
    "MIDI", "Audio"), the loop button, the MIDI and audio-trigger set-up buttons, the sidechain button and the
    trigger lamp. It maps the choice and the loop onto the LFO's "triggerMode" and "triggerSource" and follows them
    back; a whole-state replacement (a document or preset load) updates it without writing anything back.
    Message thread. */
class FlexerTriggerLfoUi : public FlexerLfoUi
{
public:
    using TriggerModeOptions = LfoTriggerChoice;

    /** How long the sidechain notification stays raised after a click on the sidechain button. */
    static constexpr int sidechainNotificationMs = 7000;
    /** The id of the global-sidechain notification. */
    static constexpr int sidechainNotificationId = 2;

    FlexerTriggerLfoUi (const ServiceProvider& serviceProvider, const FlexerSectionConfig& section, Defs::Band band, bool inWaveEditor);
    ~FlexerTriggerLfoUi() override;

    void createUi() override;
    void registerStateListeners() override;
    void updateSpeedSliders() override;
    void updateFromLfoState() override;

    /** Writes the LFO's trigger mode, then its source, from the panel's choice and loop; then the sliders. */
    void applyTriggerMode();

    BoolState& getLoop() noexcept { return m_loop; }
    EnumState<TriggerModeOptions>& getTriggerMode() noexcept { return m_triggerMode; }
    CompositeControl* getModeRow() const noexcept { return m_modeRow; }
    EnumState<TriggerModeOptions>* getModeRowState() const noexcept { return m_modeRowState; }
    ClickControl* getMidiSetupButton() const noexcept { return m_midiSetupButton; }
    FlipControl* getAudioSetupButton() const noexcept { return m_audioSetupButton; }
    FlipControl* getLoopButton() const noexcept { return m_loopButton; }
    FlipControl* getSidechainButton() const noexcept { return m_sidechainButton; }
    CompositeControl* getIndicatorLamp() const noexcept { return m_indicatorLamp; }

    /** The click actions of the set-up and sidechain buttons. */
    void midiSetupClicked();
    void sidechainClicked();

private:
    BoolState m_loop{ false };
    EnumState<TriggerModeOptions> m_triggerMode{ TriggerModeOptions::sync };
    EventFactory* m_eventFactory = nullptr;
    CompositeControl* m_modeRow = nullptr;
    EnumState<TriggerModeOptions>* m_modeRowState = nullptr;
    std::unique_ptr<StateListener> m_modeRowListener;
    std::unique_ptr<StateModel::Broadcaster::Listener> m_wholeStateListener;
    Box* m_gapBox = nullptr;
    Box* m_buttonSpacer = nullptr;
    ClickControl* m_midiSetupButton = nullptr;
    FlipControl* m_audioSetupButton = nullptr;
    FlipControl* m_loopButton = nullptr;
    FlipControl* m_sidechainButton = nullptr;
    CompositeControl* m_indicatorLamp = nullptr;
    std::unique_ptr<TriggerIndicator> m_triggerIndicator;
    bool m_syncingFromState = false;
};

/** Clears the global-sidechain notification (id 2) a while after the last sidechain click, also when the panel that
    raised it is gone. */
using SidechainNotificationTimer = PassingNotification<FlexerTriggerLfoUi::sidechainNotificationId>;

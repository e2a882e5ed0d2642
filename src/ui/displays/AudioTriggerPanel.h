#pragma once

#include "state/IntBasedState.h"
#include "state/StateListener.h"
#include "state/StateModel.h"
#include "ui/kit/Box.h"

#include <memory>
#include <vector>

class AudioTriggerFloatingGraph;
class AudioTriggerGraphData;
class AudioTriggerSnapshotGraph;
class AudioTriggerState;
class ClickControl;
class FlipControl;
class InputMonitoringStateModel;
class MoveControl;
class SelectControl;

/** The set-up screen of the global audio trigger (1040 x 170, shown while "setupIsVisible" is on): the title, the
    threshold slider, the sidechain and solo switches, the input filter, algorithm, detail, trigger shift and MIDI out
    controls, the close button, and the scrolling and snapshot graphs of what the trigger sees. The solo switch
    routes the trigger's filtered input to the output through input monitoring; it starts off every time and
    input monitoring is switched off whenever the panel hides or goes away. Message thread. */
class AudioTriggerPanel : public Box
{
public:
    AudioTriggerPanel (const ServiceProvider& serviceProvider,
                       AudioTriggerState& state,
                       InputMonitoringStateModel& inputMonitoring);
    ~AudioTriggerPanel() override;

    /** Builds every child, fed by the trigger processor's floating and snapshot graph streams. Once. */
    void createUi (const AudioTriggerGraphData& floatingData, const AudioTriggerGraphData& snapshotData);

    const ConfigurableClass& getConfigurableClass() const override;
    void paintOverChildren (juce::Graphics& g) override;
    void visibilityChanged() override;

    /** While set, the panel is drawn under the bypass overlay. */
    void setBypassOverlay (bool on);

    /** "C-2" .. "G8": the name of MIDI note 0..127 (octave = note / 12 - 2). */
    static juce::String noteName (int note);
    /** The MIDI Out menu: "Off" (id 1), then one column per octave with ids 2 .. 129 (value + 1). */
    static juce::PopupMenu createNoteMenu (const ServiceProvider& serviceProvider);

    MoveControl* getThresholdSlider() const noexcept { return m_threshold; }
    FlipControl* getSoloSwitch() const noexcept { return m_soloControl; }
    bool isSoloOn() const noexcept { return m_solo != nullptr && m_solo->getValue(); }
    ClickControl* getCloseButton() const noexcept { return m_close; }
    SelectControl* getMidiOutMenu() const noexcept { return m_midiOut; }
    AudioTriggerFloatingGraph* getFloatingGraph() const noexcept { return m_floating; }
    AudioTriggerSnapshotGraph* getSnapshotGraph() const noexcept { return m_snapshot; }

private:
    void switchMonitoringOff();

    AudioTriggerState& m_state;
    InputMonitoringStateModel& m_inputMonitoring;
    bool m_overlay = false;
    /** The solo switch's own state (owned by the switch). */
    BoolState* m_solo = nullptr;
    FlipControl* m_soloControl = nullptr;
    MoveControl* m_threshold = nullptr;
    ClickControl* m_close = nullptr;
    SelectControl* m_midiOut = nullptr;
    AudioTriggerFloatingGraph* m_floating = nullptr;
    AudioTriggerSnapshotGraph* m_snapshot = nullptr;
    std::vector<std::unique_ptr<StateListener>> m_listeners;
};

#pragma once

#include "state/IntBasedState.h"
#include "state/UserModificationDispatcher.h"
#include "ui/kit/MoveControl.h"
#include "wave/WaveStateModel.h"

/** Ties a free slider to a drawn wave: the slider shows the wave's level (the mean y of its points, slider value
    v standing for level 2v - 1) and moving it shifts the whole wave up or down. A drag is one undo step of the
    wave (none when it ends where it began); points stop at -1 and 1. The connector owns itself and goes with
    the slider. Message thread. */
class SliderWaveConnector : public MouseMovable::Listener,
                            public juce::ComponentListener,
                            public AbstractBroadcaster<StateModelListener>::Listener
{
public:
    /** Gives the slider's "VALUE" part its text for the wave (and the second state, which may be null). */
    using DisplayFunction = std::function<juce::String (const WaveStateModel&, const BoolState*)>;

    /** Made with `new`; it deletes itself when the slider goes. `secondState` (may be null) decides the
        indicator of a flat wave. */
    SliderWaveConnector (MoveControl& slider,
                         WaveStateModel& wave,
                         BoolState* secondState,
                         DisplayFunction displayFunction,
                         float snapStep,
                         bool snap);
    ~SliderWaveConnector() override;

    void dragStarted (MouseMovable&) override;
    void valueChanged (float value) override;
    void dragEnded (MouseMovable&) override;
    void movableBeingDeleted (MouseMovable&) override {}
    void componentBeingDeleted (juce::Component& component) override;
    void stateChanged (StateUpdateContext context, StateModel& model) override;

    float getLevel() const noexcept { return m_level; }
    float getOffset() const noexcept { return m_offset; }
    bool isDragging() const noexcept { return m_dragging; }

    /** The mean y of the wave's points; 0 for an empty wave. */
    static float levelOf (const WaveStateModel& wave);

    /** Repetitions of the level search after a reset: enough to make up for clamped points. */
    static constexpr int maxLevelSteps = 20;

private:
    void refresh();
    float snapOffset (float offset) const;
    /** The work copy: every point of the base copy moved by the (snapped) offset, clamped to -1..1. */
    void rebuildWorkCopy();
    /** The wave's undo log, when the wave is edited through a recording environment that keeps one. */
    StateModelTargetedModificationLog* findLog() const;
    void resumeLog();
    static bool sameWave (const WaveStateModel& a, const WaveStateModel& b);

    MoveControl* m_slider;
    WaveStateModel* m_wave;
    WaveStateModel m_startSnapshot, m_baseCopy, m_workCopy;
    juce::uint8 m_indicatorIndex = 0;
    bool m_indicatorSet = false;
    int m_pointCount = 0;
    float m_level = 0.0f;
    float m_offset = 0.0f;
    bool m_dragging = false;
    bool m_writing = false;
    BoolState* m_secondState;
    DisplayFunction m_displayFunction;
    juce::String m_lastDisplay;
    bool m_displaySet = false;
    float m_snapStep;
    bool m_snap;
};

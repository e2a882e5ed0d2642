#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/TransportInputs.h"

/** Bridges the jump of a modulation lane at an LFO retrigger or a wave switch: the lane
    crossfades linearly from the value it had before to the new LFO signal within the
    smoothing time (1.5 ms).

    Audio thread: no allocation, no lock.
*/
class TriggerSmootherModulation : public AudioNode
{
public:
    TriggerSmootherModulation (const AudioNode* parent,
                               MonoPort& lane,
                               const TransportInputs& transport,
                               float timeSeconds = 0.0015f) noexcept;

    /** Marks a retrigger; the next step starts the crossfade if the lane jumped. */
    void setTriggered() noexcept { m_triggered = true; }

    /** Runs after the section's LFO wrote its lane. Does nothing while the auto-suspend
        level is 1; resets while trigger smoothing is off. */
    void process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept;

    void reset() noexcept;

    float getLastOutput() const noexcept { return m_lastOutput; }
    bool isFading() const noexcept { return m_fade > 0.0f; }

private:
    MonoPort& m_lane;
    const TransportInputs& m_transport;
    float m_time = 0.0015f;
    float m_fade = 0.0f;
    float m_lastOutput = 0.0f;
    float m_heldValue = 0.0f;
    bool m_first = true;
    bool m_triggered = false;
};

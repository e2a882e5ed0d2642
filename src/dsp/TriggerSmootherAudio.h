#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/TransportInputs.h"

/** Declicks a module's audio at an LFO retrigger or wave switch: a one-pole low-pass
    whose cutoff rises from 5 Hz to just below Nyquist is faded out over a time that
    grows with how sharply the audio was moving at the trigger.

    Audio thread: no allocation, no lock.
*/
class TriggerSmootherAudio : public AudioNode
{
public:
    TriggerSmootherAudio (const AudioNode* parent,
                          StereoPort& audio,
                          const TransportInputs& transport,
                          float timeSeconds = 0.0015f) noexcept;

    void setTriggered() noexcept { m_triggered = true; }

    /** Runs over the module's processed audio. Does nothing while the auto-suspend level
        is 1, for an empty range or a constant port; clears while trigger smoothing is off. */
    void process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept;

    void reset() noexcept;

    bool isActive() const noexcept { return m_active; }

private:
    struct Channel
    {
        float remaining = 0.0f;
        float decrement = 0.0f;
        float state = 0.0f;
        float previous = 0.0f;       // the last input sample
        float beforePrevious = 0.0f; // the one before it
    };

    void start (Channel& channel, float input) const noexcept;

    StereoPort& m_audio;
    const TransportInputs& m_transport;
    float m_time = 0.0015f;
    Channel m_channels[2];
    bool m_first = true;
    bool m_triggered = false;
    bool m_active = false;
};

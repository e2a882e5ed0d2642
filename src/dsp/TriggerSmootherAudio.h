#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/TransportInputs.h"

/** Declicks a module's audio right after an LFO retrigger or a wave switch: a one-pole low-pass whose cutoff opens
    from 5 Hz to just below Nyquist is faded out (smootherstep) over a time that grows with how sharply the audio
    was moving when the declick started (at most `timeSeconds`, at least one sample).

    It can wait a number of samples after being armed, so that the declick starts where the module's audio really
    changes (modules whose modulation runs behind their input).

    Audio thread: no allocation, no lock.
*/
class TriggerSmootherAudio : public AudioNode
{
public:
    TriggerSmootherAudio (const AudioNode* parent,
                          StereoPort& audio,
                          const TransportInputs& transport,
                          float timeSeconds = 0.0015f) noexcept;

    /** Arms a declick that starts `countdown` samples later (0: at the first sample of the next range). */
    void setTriggered (int countdown = 0) noexcept
    {
        m_armed = true;
        m_countdown = countdown > 0 ? countdown : 0;
    }

    /** Runs over the module's processed audio. Does nothing while the auto-suspend level is 1, for an empty range
        or a constant port; clears while trigger smoothing is off. */
    void process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept;

    /** Clears the channels and the marks; a waiting countdown keeps its value. */
    void reset() noexcept;

    bool isActive() const noexcept { return m_active; }
    bool isArmed() const noexcept { return m_armed; }
    int getCountdown() const noexcept { return m_countdown; }

    /** The declick length in samples the last start chose for a channel. */
    double getDuration (int channel) const noexcept { return m_channels[channel & 1].duration; }

private:
    struct Channel
    {
        float progress = 0.0f;
        float step = 0.0f;
        float older = 0.0f; // the sample before the last one
        float last = 0.0f;  // the last sample, as it was written
        float state = 0.0f; // the one-pole's memory
        double duration = 0.0;
    };

    void start (Channel& channel, float input) const noexcept;
    void step (float* left, float* right, double sampleRate) noexcept;

    StereoPort& m_audio;
    const TransportInputs& m_transport;
    float m_time = 0.0015f;
    Channel m_channels[2];
    bool m_resetMark = true;
    bool m_armed = false;
    bool m_active = false;
    int m_countdown = 0;
};

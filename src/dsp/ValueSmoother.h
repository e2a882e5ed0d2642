#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"

/** Turns the steps of a float parameter into a smooth per-sample signal in a mono
    port (three one-pole stages), and leaves the port constant once the signal has
    settled within 2^-14 of the parameter.

    Audio thread: no allocation, no lock; `sampleRateChanged` on the prepare call.
*/
class ValueSmoother : public AudioNode, public SamplerateListener
{
public:
    struct Parameters
    {
        /** 0 .. 1: the cutoff runs from 50 Hz (0) to about 18.1 kHz (1). */
        float speed = 0.0f;
    };

    static constexpr double settleThreshold = 6.103515625e-05; // 2^-14

    /** state: the audio-side value the smoother follows, or null when another writer
        fills the port and the smoother only filters it. */
    ValueSmoother (const AudioNode* parent,
                   MonoPort& port,
                   const float* state,
                   const Parameters& parameters,
                   double sampleRate) noexcept;

    void sampleRateChanged (double sampleRate) override;

    /** Advances n samples; returns false when the port was left constant (settled). */
    bool step (int numSamples) noexcept;

    /** Makes the next step jump to the target. */
    void clearStarted() noexcept { m_started = false; }

    MonoPort& getPort() noexcept { return m_port; }

private:
    MonoPort& m_port;
    const float* m_state = nullptr;
    bool m_started = false;
    Parameters m_parameters;
    double m_y1 = 0.0, m_y2 = 0.0, m_y3 = 0.0;
    double m_pole = 0.0;
    double m_gain = 1.0;
};

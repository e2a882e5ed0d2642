#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/TransportInputs.h"

/** Low-passes a section's LFO lane by the section's smoothing setting: two averaging
    one-pole stages whose cutoff runs from about 21 kHz (smoothing 0, the lane passes
    untouched) down to about 2.6 Hz (smoothing 1).

    Audio thread: no allocation, no lock.
*/
class LfoSmoothingFilter : public AudioNode
{
public:
    /** smoothing: the section's smoothing setting (0 .. 1), read at every step. */
    LfoSmoothingFilter (const AudioNode* parent,
                        MonoPort& lane,
                        const float& smoothing,
                        const TransportInputs& transport) noexcept;

    /** The cutoff in Hz of a smoothing setting: (20.6017 Hz / 8) x 8192^(1 - smoothing). */
    static double cutoffFor (float smoothing) noexcept;

    /** The stages' coefficient g for a smoothing setting at a value rate of sampleRate / rateFactor (the lane
        holds one value per rateFactor samples). */
    static float coefficientFor (float smoothing, double sampleRate, int rateFactor) noexcept;

    /** Filters the n lane values just written by the section's oscillator. While the
        auto-suspend level is 1 the lane holds one value per 32 samples (ceil(n / 32)). */
    void process (int numSamples, int autoSuspendLevel) noexcept;

    /** The next value starts the filter afresh; the memories are cleared. */
    void reset() noexcept
    {
        m_first = true;
        m_stage1 = m_stage2 = m_previousInput = 0.0f;
    }

    /** The filter's output memory (its last output value). */
    float getLastOutput() const noexcept { return m_stage2; }

private:
    MonoPort& m_lane;
    const float& m_smoothing;
    const TransportInputs& m_transport;
    bool m_first = true;
    float m_stage1 = 0.0f;
    float m_stage2 = 0.0f;
    float m_previousInput = 0.0f;
};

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

    /** Filters the n lane values just written by the section's oscillator. While the
        auto-suspend level is 1 the lane holds one value per 32 samples (ceil(n / 32)). */
    void process (int numSamples, int autoSuspendLevel) noexcept;

    void reset() noexcept { m_first = true; }

private:
    MonoPort& m_lane;
    const float& m_smoothing;
    const TransportInputs& m_transport;
    bool m_first = true;
    float m_stage1 = 0.0f;
    float m_stage2 = 0.0f;
    float m_previousInput = 0.0f;
};

#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/TransportInputs.h"

struct WaveData;

/** Works ahead of a retrigger: from the moment of the trigger's look-ahead copy it bends
    the modulation lane along a monotone cubic, so that it arrives on the restarted
    wave's first value with its slope when the retrigger happens (within 6 ms).

    Audio thread: no allocation, no lock.
*/
class TriggerSmootherModulationCubic : public AudioNode
{
public:
    /** Where the transition must arrive: value and per-sample slope on the lane's 0 .. 1 scale. */
    struct Target
    {
        float value = 0.0f;
        float slope = 0.0f;
    };

    TriggerSmootherModulationCubic (const AudioNode* parent,
                                    MonoPort& lane,
                                    const TransportInputs& transport,
                                    float timeSeconds = 0.006f) noexcept;

    /** The start of a wave at phase 0 on the 0 .. 1 scale, played at lfoFrequency Hz:
        its first table value and the slope per sample there (0 for a constant wave). */
    static Target targetAtWaveStart (const WaveData& wave, double lfoFrequency, double sampleRate) noexcept;

    /** Starts a transition towards the target at the next step. */
    void trigger (const Target& target) noexcept;

    /** Runs after the section's LFO wrote its lane. Does nothing while the auto-suspend
        level is 1; resets while trigger smoothing is off. */
    void process (int numSamples, bool triggerSmoothing, int autoSuspendLevel) noexcept;

    void reset() noexcept;

    /** Transition length in samples at the current sample rate. */
    int getTransitionLength() const noexcept;

    float getLastOutput() const noexcept { return m_lastOutput; }
    /** The lane's last change: over the last range, or over the last sample of a glide. */
    float getLastStep() const noexcept { return m_lastStep; }

    /** The glide's polynomial p(u) = ((a u + b) u + c) u + d, u from 0 to 1 over the transition. */
    struct Coefficients
    {
        float a, b, c, d;
    };
    Coefficients getCoefficients() const noexcept { return { m_a3, m_a2, m_a1, m_a0 }; }

private:
    MonoPort& m_lane;
    const TransportInputs& m_transport;
    float m_time = 0.006f;
    float m_fade = 0.0f;
    float m_lastOutput = 0.0f;
    float m_lastStep = 0.0f;
    float m_targetValue = 0.0f;
    float m_targetSlope = 0.0f;
    float m_a3 = 0.0f, m_a2 = 0.0f, m_a1 = 0.0f, m_a0 = 0.0f;
    bool m_first = true;
    bool m_triggered = false;
};

#pragma once

#include "dsp/AudioClient.h"
#include "dsp/LookaheadEnvelope.h"
#include "dsp/SamplerateListener.h"
#include "tables/SharedConstants.h"

#include <vector>

class ValueAdapter;

/** A stereo peak limiter with look-ahead: the signal is divided by the threshold, its overshoot (6 units per
    doubling) is followed with an optional programme-dependent release and an optional transient-friendly attack,
    smoothed by a peak-holding look-ahead envelope, applied to the delayed signal, optionally limited once more by a
    short second stage, clipped and scaled back. The output is late by the look-ahead (not reported as latency).

    `sampleRateChanged` sizes the envelopes and rings for the longest look-ahead (it allocates: prepare call);
    `setLookahead` (the audio-side state change of the look-ahead), `setRelease` and `process` allocate nothing and
    take no lock. */
class LookaheadLimiter : public AudioClient, public SamplerateListener
{
public:
    /** threshold: linear ceiling per sample; lookahead, release (cubed: seconds), transientAttack: 0..1;
        autoRelease: on/off; transientBoost: 0 off, 1 soft (second stage), 2 hard; gain: optional output of the
        applied gain per sample. */
    struct Ports
    {
        const MonoPort* threshold = nullptr;
        const ValueAdapter* lookahead = nullptr;
        const ValueAdapter* release = nullptr;
        const ValueAdapter* autoRelease = nullptr;
        const ValueAdapter* transientBoost = nullptr;
        const ValueAdapter* transientAttack = nullptr;
        MonoPort* gain = nullptr;
    };

    LookaheadLimiter (const AudioNode* parent, const AudioClient::Ports& ports, const Ports& own, double sampleRate);

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    void sampleRateChanged (double sampleRate) override;

    /** Re-sizes the look-ahead from the lookahead state, within the buffers the rate prepared. */
    void setLookahead();
    /** Recomputes the release coefficients from the release state. */
    void setRelease() noexcept;

    /** The floor of the full-band level the transient detection divides by (1 / 1024). */
    static constexpr float levelFloor = SharedConstants::oneOver1024;

    int getMainDelay() const noexcept { return m_mainDelay; }
    int getShortDelay() const noexcept { return m_shortDelay; }

    /** The one-pole coefficient of a time in seconds: 1 - 2^(K / (3 t fs)), 1 when t fs is not positive. */
    static float timeCoefficient (double seconds, double sampleRate) noexcept;
    /** The fast power-of-two approximation the adaptive time constants use. */
    static float fastPow2 (float z) noexcept;

private:
    struct Ring
    {
        std::vector<float> samples;
        int mask = 0;
        int position = 0;

        void resize (int size);
        /** Writes x and returns the sample written `delay` writes earlier. */
        float push (float x, int delay) noexcept
        {
            samples[(size_t) position] = x;
            const float out = samples[(size_t) ((position - delay) & mask)];
            position = (position + 1) & mask;
            return out;
        }
    };

    float stateValue (const ValueAdapter* state, float fallback) const noexcept;

    Ports m_own;
    double m_sampleRate = 44100.0;
    float m_release = 1.0f, m_slowRelease = 1.0f, m_activityUp = 1.0f, m_activityDown = 1.0f;
    float m_fullAttack = 1.0f, m_envelopeRelease = 1.0f, m_ratioRise = 1.0f, m_ratioFall = 1.0f;
    int m_mainDelay = 1;
    int m_shortDelay = 1;
    float m_activity = 0.0f, m_main = 0.0f, m_second = 0.0f, m_fast = 0.0f, m_slow = 0.0f;
    float m_highEnvelope = 0.0f, m_fullEnvelope = 0.0f, m_slowRatio = 0.0f;
    float m_crossover = 0.0f;
    float m_lowpass[2]{};
    LookaheadEnvelope m_envelope1;
    LookaheadEnvelope m_envelope2;
    Ring m_inputRings[2];
    Ring m_stageRings[2];
};

#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"

#include <array>

/** The first stage of the audio trigger: turns the pre-filtered stereo trigger signal into a mono detection function
    (the envelope) whose peaks mark onsets. Three algorithms: 0 splits at 500 Hz into two bands ("Drums"), 1 uses three
    bands of 10/3 octaves ("General"), 2 eight bands of 1.25 octaves ("Complex"). Changing the algorithm keeps the
    filter and follower states. Audio thread: no allocation, no lock. */
class AudioTriggerFluxEnvelope : public AudioNode, public SamplerateListener
{
public:
    struct Ports
    {
        /** The trigger signal; per-sample (the trigger processor makes it so). */
        const StereoPort* input = nullptr;
        /** The envelope, written per-sample. */
        MonoPort* output = nullptr;
    };

    /** A band level follower: fast stages f1..f4, slow stages s1..s4 and the last output. */
    struct BandFollower
    {
        std::array<float, 4> fast{};
        std::array<float, 4> slow{};
        float last = 0.0f;

        /** One sample: v is the band's level (>= 0), attack, fall and slowBase the follower's rates, k the weight of
            the slow envelope; fastExp2 selects the polynomial power of two. Returns max(E, 0) - k * s4. */
        float process (float v, float attack, float fall, float slowBase, float k, bool fastExp2) noexcept;
    };

    static constexpr int maxBands = 8;

    AudioTriggerFluxEnvelope (const AudioNode* parent, const Ports& ports, double sampleRate);

    /** Computes n (1..512) envelope samples with the algorithm 0..2 (others are taken as 1). */
    void process (int numSamples, int algorithm) noexcept;

    /** All filter, follower and smoothing states back to 0. */
    void reset() noexcept;

    void sampleRateChanged (double sampleRate) override;

    /** The edges in Hz of band k of the "General" (bandCount 3) or "Complex" (8) algorithm: lower edge
        max(20, FREQ(k / N)), upper edge min(20000, FREQ((k + 1) / N)). */
    static std::array<float, 2> getBandEdges (int bandCount, int band) noexcept;

    /** 2^y by the four-lane polynomial approximation, y clamped to [-126.99999, 129]. */
    static float fastExp2 (float y) noexcept;

private:
    void processDrums (int numSamples) noexcept;
    void processBands (int numSamples, int bandCount, float weight) noexcept;
    float smoothFinal (float m, float fall) noexcept;

    Ports m_ports;
    float m_sampleRate = 44100.0f;

    // "Drums": one-pole states per channel and the low and high band followers.
    std::array<float, 2> m_drumsLowpass{};
    std::array<BandFollower, 2> m_drumsFollowers;

    // "General" and "Complex": per band and channel four state-variable stages of two states each.
    std::array<std::array<std::array<float, 8>, 2>, maxBands> m_bandStages{};
    std::array<BandFollower, maxBands> m_bandFollowers;

    std::array<float, 4> m_final{};
};

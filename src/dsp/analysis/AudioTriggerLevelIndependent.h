#pragma once

#include "dsp/Port.h"

#include <array>
#include <vector>

/** The level-independent detection function of the Pitch module's onset detection: per channel a 5 kHz
    state-variable split, the louder channel's low and high levels in a 6 dB-per-doubling domain, a fast follower
    chain and a slowly rising floor per band; the output is how far both envelopes stand above their floors, / 15.
    (The name's spelling is the system's.) Sized by `sampleRateChanged`; process allocates nothing. */
class AudioTriggerFluxEnvelopeLevelIndepentent
{
public:
    void sampleRateChanged (double sampleRate) noexcept;

    /** n samples of the (filtered) stereo input into the flux; a constant input counts as n equal samples. */
    void process (const StereoPort& input, MonoPort& flux, int numSamples) noexcept;

    /** Filter states 0, followers at -90 (the floor of the log domain). */
    void reset() noexcept;

private:
    float m_g = 0.0f, m_k = 0.0f;
    float m_c5 = 0.0f, m_c10 = 0.0f, m_c25 = 0.0f;
    std::array<std::array<float, 2>, 2> m_svf{};
    /** low1..4, high1..4, lowfloor1..4, highfloor1..4. */
    std::array<float, 16> m_followers{};
};

/** The onset picking of the Pitch module: arms on a rise above twice the floor, follows the largest first difference
    of the detection function and schedules the peak input level into a history ring, so that an onset is output
    a window (10 ms for algorithm 0) after its steepest rise at most. Sized by `sampleRateChanged` (prepare call);
    processSample allocates nothing. */
class AudioTriggerOnsetDetectorLevelIndependent
{
public:
    struct Context
    {
        int delaySamples = 0;
        /** R: the smallest envelope peak that triggers. */
        float sensitivity = 0.5f;
        float threshold = 0.0f;
        /** sr / 44,100. */
        float rateScale = 1.0f;
    };

    /** W = ceil(sr x 0.02) for algorithm 2, ceil(sr x 0.01) otherwise; W2 = ceil(sr x 0.005); the ring. */
    void sampleRateChanged (double sampleRate, int algorithm);

    /** One sample: the detection value in, the scheduled onset value (positive at an onset, else 0) out. */
    void processSample (const Context& context, float& envelope, float left, float right) noexcept;

    void reset() noexcept;

    int getWindow() const noexcept { return m_window; }

    static int windowFor (double sampleRate, int algorithm) noexcept;

private:
    float m_previous = 0.0f;
    float m_previousDifference = 0.0f;
    float m_floor = 0.0f;
    float m_peak = 0.0f;
    bool m_armed = true;
    float m_largestDifference = 0.0f;
    float m_peakLevel = 0.0f;
    int m_sinceArming = 0;
    int m_sinceAbovePeak = 0;
    int m_sinceLargest = 0;
    bool m_triggered = false;

    std::vector<float> m_ring;
    int m_index = 0;
    int m_window = 0;
    int m_hold = 0;
};

#pragma once

#include "dsp/AudioNode.h"
#include "dsp/SamplerateListener.h"

#include <vector>

/** The second stage of the audio trigger: picks onsets in the envelope, decides whether an onset is strong
    (its peak reaches the sensitivity R) and loud (its peak input level reaches the threshold) and schedules its
    peak input level into a history ring a fixed look-ahead later, so that the trigger lands next to the onset's
    steepest normalised rise in the delayed audio. At most one trigger per arming.

    The owner forwards sample-rate changes and algorithm changes; the ring is sized on a rate change only.
    Audio thread: no allocation, no lock (except in `sampleRateChanged`). */
class AudioTriggerOnsetDetector : public AudioNode, public SamplerateListener
{
public:
    /** Built once per chunk by the caller. */
    struct Context
    {
        int delaySamples = 0;
        /** Sensitivity: the smallest envelope peak that triggers. */
        float sensitivity = 1.0f;
        /** The smallest peak input level that triggers (normalised 0..1 level). */
        float threshold = 0.0f;
        /** The 18 kHz smoother's gain K / (1 + K). */
        float smoothing = 0.0f;
    };

    AudioTriggerOnsetDetector (const AudioNode* parent, double sampleRate, int algorithm);

    /** The context for a sample rate and the settings delay (0..1), detail (0..1) and threshold. */
    static Context makeContext (double sampleRate, float delay, float detail, float threshold) noexcept;

    /** R = 0.999 * ((1 - u^3) * 0.0742713 + (1 - u)^16 * 0.825729 + (1 - u)^2 * 0.1) + 0.001. */
    static float sensitivityOf (float detail) noexcept;

    /** One sample: envelope is the envelope value in, the scheduled trigger value (or 0) out; left and right are the
        trigger signal's samples. */
    void processSample (const Context& context, float& envelope, float left, float right) noexcept;

    /** Armed with floor 0, every tracking field cleared, the ring zeroed. */
    void reset() noexcept;

    /** Resizes W, W2 and the ring (clearing scheduled triggers). Message thread or prepare call. */
    void sampleRateChanged (double sampleRate) override;

    /** Recomputes only the window W for an algorithm (0..2); scheduled triggers stay. */
    void setAlgorithm (int algorithm) noexcept;

    int getWindow() const noexcept { return m_window; }
    int getHold() const noexcept { return m_hold; }
    int getRingLength() const noexcept { return static_cast<int> (m_ring.size()); }
    bool isArmed() const noexcept { return m_armed; }

    /** W = ceil(sr x 0.02) for "Complex" (2), ceil(sr x 0.01) otherwise, with the float constants widened. */
    static int windowFor (double sampleRate, int algorithm) noexcept;

protected:
    /** Arming, onset decision, scheduling and read-out for one sample whose rise measure is given: the rise is
        normalised by 4 x max(envelope, peak) + 1 when `normalise`, else taken as it is. */
    void
    trackSample (const Context& context, float& envelope, float left, float right, float rise, bool normalise) noexcept;

private:
    double m_sampleRate = 44100.0;
    int m_algorithm = 1;

    float m_floor = 0.0f;
    float m_peak = 0.0f;
    bool m_armed = true;
    float m_largestRise = 0.0f;
    float m_peakLevel = 0.0f;
    int m_sinceArming = 0;
    int m_sinceAbovePeak = 0;
    int m_sinceLargestRise = 0;
    bool m_triggered = false;

    std::vector<float> m_ring;
    int m_index = 0;

    int m_window = 0;
    int m_hold = 0;

    float m_smoothed = 0.0f;
};

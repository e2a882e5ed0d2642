#pragma once

#include "dsp/Port.h"
#include "dsp/analysis/AudioTriggerOnsetDetector.h"

#include <array>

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

    /** The floor followers to 0 (full scale), the fast followers kept: at the next sample each floor falls onto its
        fast follower exactly (0 + (x - 0) = x). For a run that joins a signal in the middle: once its fast followers
        have forgotten their start, its floors stand where a floor that just fell would. */
    void raiseFloors() noexcept;

private:
    float m_g = 0.0f, m_k = 0.0f;
    float m_c5 = 0.0f, m_c10 = 0.0f, m_c25 = 0.0f;
    std::array<std::array<float, 2>, 2> m_svf{};
    /** By stage: low1, high1, lowfloor1, highfloor1, then the same for stages 2, 3 and 4, so that each stage is one
        four-lane vector. */
    alignas (16) std::array<float, 16> m_followers{};
    /** The block's log levels as pairs (A, C) by sample, padded for the followers' last steps. */
    alignas (16) std::array<float, 2 * (maxBlockSize + 8)> m_levels{};
    /** The fourth stage after each step of the followers (four lanes per step). */
    alignas (16) std::array<float, 4 * (maxBlockSize + 8)> m_lastStage{};
};

/** The onset picking of the Pitch module: the audio trigger's onset picking with the first difference of the
    detection function (scaled by sr / 44,100) in place of its normalised rise, so that a trigger is scheduled a
    window after the steepest rise whatever the level. Sized by `sampleRateChanged` (prepare call); processSample
    allocates nothing. */
class AudioTriggerOnsetDetectorLevelIndependent : public AudioTriggerOnsetDetector
{
public:
    using AudioTriggerOnsetDetector::AudioTriggerOnsetDetector;

    /** One sample: the detection value in, the scheduled onset value (positive at an onset, else 0) out; rateScale is
        sr / 44,100. */
    void processSample (const Context& context, float& envelope, float left, float right, float rateScale) noexcept;

    /** n samples as `processSample` takes them one at a time: the detection values in `envelope` become the
        scheduled onset values. */
    void processBlock (const Context& context,
                       float* envelope,
                       const float* left,
                       const float* right,
                       int numSamples,
                       float rateScale) noexcept;

    /** The tracking cleared and the ring emptied, as the audio trigger's; the previous value 0. */
    void reset() noexcept;

private:
    float m_previous = 0.0f;
};

#pragma once

#include "dsp/analysis/PitchDetector.h"
#include "dsp/pitch/PitchSincReader.h"

#include <array>
#include <cstdint>
#include <vector>

/** The pitch-period estimate of the PSOLA shifter: a 512-sample frame of the detector's history, resampled to
    11,025 Hz, rated by its normalised square difference, its cepstrum and the harmonics of its spectrum, and a
    small tracker that prefers candidates continuing the previous pitch.

    Works on the `PitchDetector` it is given: its history, FFTs, window, settings and frame and work buffers, all
    sized by the detector's rate set-up. `analyse` runs on the audio thread: no allocation, no lock. */
class PitchPeriodAnalysis
{
public:
    struct Result
    {
        /** The period in host samples; 0 when not valid. */
        float period = 0.0f;
        bool valid = false;
    };

    struct Tracker
    {
        double lastFrequency = 0.0;
        double lastSemitones = 0.0;
        int frameCount = 0;
        double confidence = 1.0;
    };

    static constexpr int frameLength = 512;
    static constexpr int maxPeaks = 128;

    explicit PitchPeriodAnalysis (PitchDetector& detector);

    /** Frames end this many samples (plus the block position) behind the newest input: max(0, R - int(O x 2/3)). */
    void setReadOffset (int offset) noexcept { m_readOffset = offset; }
    int getReadOffset() const noexcept { return m_readOffset; }

    /** The tracker back to its start: no previous pitch, confidence 1. */
    void restartTracking() noexcept { m_tracker = {}; }
    const Tracker& getTracker() const noexcept { return m_tracker; }

    /** Estimates the period around the analysis point. k: samples of the block still to process, counting the
        current one; offset: 0, or a negative offset that moves the frame onto the material after an onset. */
    Result analyse (int k, int offset) noexcept;

private:
    void readFrame (int k, int offset) noexcept;
    void tabulateFrameKernel (float cut, float gain) noexcept;
    int normalisedSquareDifference() noexcept;
    void magnitudeSpectrum() noexcept;
    void cepstrum (int zeroCrossing) noexcept;
    int choose() noexcept;

    static void smooth (const float* input, float* output) noexcept;
    static int
    pickPeaks (const float* values, float threshold, std::array<PitchDetector::Peak, maxPeaks>& peaks) noexcept;

    enum class Buffer
    {
        frame,
        padded,
        spectrum,
        magnitudes,
        nsdf,
        smoothed,
        cepstrum
    };
    float* buffer (Buffer which) noexcept;

    PitchDetector& m_detector;
    int m_readOffset = 0;
    Tracker m_tracker;
    PitchSincReader m_reader;
    /** The frame read's kernel for 256 fractions: per fraction 16 weights, then their steps to the next
        fraction's weights (so an interpolated weight is one multiply-add); sized by the constructor. */
    std::vector<float> m_frameKernel;
    float m_frameKernelCut = -1.0f;
    float m_frameKernelGain = 0.0f;
    /** span - i / a for the frame samples i, worked out for one rate ratio a. */
    std::array<double, frameLength> m_frameDelays{};
    double m_frameDelaysRatio = 0.0;
    /** The interpolated weights of each frame sample's last read, with the kernel position they are for (the bits
        of fraction x 256; -1, no position, when empty): successive frames mostly read at the same fractions. */
    std::vector<float> m_frameWeights;
    std::array<std::int32_t, frameLength> m_frameWeightKeys{};
    /** 1 - 0.2 t / N, the weight of lag t in the normalised square difference. */
    std::array<double, frameLength / 2> m_lagWeights{};

    std::array<PitchDetector::Peak, maxPeaks> m_correlationPeaks{};
    std::array<PitchDetector::Peak, maxPeaks> m_cepstrumPeaks{};
    std::array<PitchDetector::Candidate, maxPeaks> m_candidates{};
    int m_numCorrelationPeaks = 0;
    int m_numCepstrumPeaks = 0;
    int m_numCandidates = 0;
};

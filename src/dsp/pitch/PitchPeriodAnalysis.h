#pragma once

#include "dsp/FftPffft.h"
#include "dsp/pitch/PitchSincReader.h"

#include <array>

class PitchDetector;

/** The pitch-period estimate of the PSOLA shifter: a 512-sample frame of the detector's history, resampled to
    11,025 Hz, rated by its normalised square difference, its cepstrum and the harmonics of its spectrum, and a
    small tracker that prefers candidates continuing the previous pitch.

    Works on the `PitchDetector` it is given (history, FFTs, window, settings) and keeps its own work buffers, sized
    in `prepare` (message side or prepare call). `analyse` runs on the audio thread: no allocation, no lock. */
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

    struct Peak
    {
        float lag = 0.0f;
        float value = 0.0f;
    };

    struct Candidate
    {
        double lag = 0.0, rating = 0.0, frequency = 0.0, semitones = 0.0, autocorrelation = 0.0, cepstrum = 0.0,
               harmonics = 0.0;
    };

    static constexpr int frameLength = 512;
    static constexpr int maxPeaks = 128;

    explicit PitchPeriodAnalysis (PitchDetector& detector);

    /** Sizes the work buffers (once; their size does not depend on the rate). */
    void prepare();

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
    int normalisedSquareDifference() noexcept;
    void magnitudeSpectrum() noexcept;
    void cepstrum (int zeroCrossing) noexcept;
    int choose() noexcept;

    static void smooth (const float* input, float* output) noexcept;
    static int pickPeaks (const float* values, float threshold, std::array<Peak, maxPeaks>& peaks) noexcept;

    PitchDetector& m_detector;
    int m_readOffset = 0;
    Tracker m_tracker;
    PitchSincReader m_reader;

    FftPffft::Buffer m_frame;
    FftPffft::Buffer m_padded;
    FftPffft::Buffer m_spectrum;
    FftPffft::Buffer m_correlation;
    FftPffft::Buffer m_nsdf;
    FftPffft::Buffer m_smoothed;
    FftPffft::Buffer m_magnitudes;
    FftPffft::Buffer m_cepstrum;

    std::array<Peak, maxPeaks> m_correlationPeaks{};
    std::array<Peak, maxPeaks> m_cepstrumPeaks{};
    std::array<Candidate, maxPeaks> m_candidates{};
    int m_numCorrelationPeaks = 0;
    int m_numCepstrumPeaks = 0;
    int m_numCandidates = 0;
};

#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"

#include <memory>
#include <vector>

class FftPffft;
class RingBuffer;

/** The state a pitch estimate of the recent input works on: a history readable resampled to the analysis rate of
    11,025 Hz, frame buffers for 512-sample analysis frames, FFTs of 512 and 1,024 points, a normalised Hann window
    and the conversion factors between the host rate and the analysis rate. The pitch-shifting module's engine fills
    the history and runs the detection on it. Everything is sized in `sampleRateChanged` (prepare call). */
class PitchDetector : public AudioNode, public SamplerateListener
{
public:
    /** A peak of the normalised autocorrelation or of the cepstrum. */
    struct Peak
    {
        double lag = 0.0;
        double strength = 0.0;
    };

    struct Candidate
    {
        double lag = 0.0, rating = 0.0, frequency = 0.0, semitones = 0.0, strength = 0.0, cepstralSupport = 0.0,
               harmonicSum = 0.0;
    };

    /** Written by the engine before each detection; 0 at construction. */
    struct Settings
    {
        float cepstralWeight = 0.0f;
        float harmonicWeight = 0.0f;
        float minimumStrength = 0.0f;
        float peakThreshold = 0.0f;
    };

    /** How the detection follows its choice from call to call; the engine resets it. */
    struct Tracking
    {
        double lastLag = 0.0;
        double lastRating = 0.0;
        int holdCount = 0;
        double confidence = 1.0;
    };

    static constexpr double analysisRate = 11025.0;
    static constexpr int frameLength = 512;
    static constexpr int reservedRecords = 32;

    PitchDetector (const AudioNode* parent, const MonoPort* input, double sampleRate);
    ~PitchDetector() override;

    /** Prepares every rate-dependent part; the history starts empty. */
    void sampleRateChanged (double sampleRate) override;

    double getSampleRate() const noexcept { return m_sampleRate; }
    double getRateRatio() const noexcept { return m_ratio; }
    int getAnalysisRateInt() const noexcept { return m_analysisRateInt; }
    /** Samples per frame at the host rate: ceil (512 / r). */
    int getHostFrameLength() const noexcept { return m_hostFrameLength; }
    double getBinSpacing() const noexcept { return m_binSpacing; }
    double getNyquist() const noexcept { return m_nyquist; }
    /** sr / 5,512.5 and sr / bin spacing. */
    double getNyquistFactor() const noexcept { return m_nyquistFactor; }
    double getBinFactor() const noexcept { return m_binFactor; }

    RingBuffer* getHistory() const noexcept { return m_history.get(); }
    const std::vector<float>& getWindow() const noexcept { return m_window; }
    FftPffft* getFft (bool doubleLength) const noexcept { return doubleLength ? m_fftDouble.get() : m_fft.get(); }
    std::vector<float>& getFrame() noexcept { return m_frame; }
    std::vector<float>& getSpectrum (int index) noexcept { return index == 0 ? m_spectrum : m_spectrum2; }
    std::vector<float>& getWork (int index) noexcept { return m_work[static_cast<size_t> (index)]; }
    std::vector<Peak>& getAutocorrelationPeaks() noexcept { return m_autocorrelationPeaks; }
    std::vector<Peak>& getCepstrumPeaks() noexcept { return m_cepstrumPeaks; }
    std::vector<Candidate>& getCandidates() noexcept { return m_candidates; }

    Settings settings;
    Tracking tracking;

private:
    [[maybe_unused]] const MonoPort* m_input;
    int m_analysisRateInt = 0;
    int m_hostFrameLength = 0;
    int m_hostFrameLengthCopy = 0;
    double m_sampleRate = -1.0;
    double m_ratio = 1.0;
    double m_binSpacing = analysisRate / (frameLength / 2);
    double m_nyquist = analysisRate / 2.0;
    double m_nyquistFactor = 1.0;
    double m_binFactor = 1.0;

    std::unique_ptr<RingBuffer> m_history;
    std::vector<float> m_frame;
    std::unique_ptr<FftPffft> m_fft;
    std::unique_ptr<FftPffft> m_fftDouble;
    std::vector<float> m_window;
    std::vector<float> m_spectrum;
    std::vector<float> m_spectrum2;
    std::array<std::vector<float>, 6> m_work;
    std::vector<Peak> m_autocorrelationPeaks;
    std::vector<Peak> m_cepstrumPeaks;
    std::vector<Candidate> m_candidates;
};

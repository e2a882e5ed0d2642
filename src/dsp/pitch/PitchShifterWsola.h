#pragma once

#include "dsp/AudioClient.h"
#include "dsp/FftPffft.h"
#include "dsp/RingBuffer.h"
#include "dsp/SamplerateListener.h"
#include "dsp/SpreadFill.h"
#include "dsp/pitch/PitchShifterQueues.h"
#include "dsp/pitch/PitchSincReader.h"

#include <array>
#include <memory>
#include <vector>

class ValueAdapter;

/** The Pitch module's waveform-similarity overlap-add engine (mode 0). Read heads ("voices") move through the
    delayed input at the pitch ratio; when the newest drifts out of its window of delays, a new voice starts where
    the next 4 ms of a low-passed copy best match what the current voice is about to play, and cross-fades in.
    Onsets get a voice that plays them at the engine's latency; a ratio of exactly 1 settles into a clean delay.

    Latency D + L2 (about 35 ms plus 7 samples with the 10 ms onset look-ahead). Every buffer is sized for the
    largest look-ahead on a rate change (prepare call), so that a change of look-ahead on the audio thread only
    clears them. process allocates nothing and takes no lock. */
class PitchShifterWsola final : public AudioClient, public SamplerateListener
{
public:
    struct Inputs
    {
        StereoPort* band = nullptr;
        const MonoPort* pitchRatios = nullptr;
        /** "grainSizeWsola": 0, 1, 2 = 26, 32, 38 ms. */
        const ValueAdapter* grainSize = nullptr;
        /** The process-wide transition mode: 0 places each voice by the similarity search. */
        const ValueAdapter* transitionMode = nullptr;
        const PitchTransientQueue* transients = nullptr;
    };

    /** maxLookAheadSeconds: the largest look-ahead the processor will set (its onset window). */
    PitchShifterWsola (const AudioNode* parent, const Inputs& inputs, double sampleRate, double maxLookAheadSeconds);
    ~PitchShifterWsola() override;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    bool hasLatency() const noexcept override { return true; }
    /** ceil(0.035 r) + 7: the latency at a 10 ms look-ahead. */
    int getMaxLatency() const noexcept override { return maxLatencyFor (m_rate); }
    static int maxLatencyFor (double sampleRate) noexcept;
    int getLatency() const noexcept override { return m_analysisDelay + m_fadeLength; }
    /** The latency at an onset look-ahead b (clamped as `setLookAhead` clamps it), at the current rate. Any thread. */
    int getLatencyFor (int lookAhead) const noexcept;

    /** Lengths and buffers for a rate (sized for the largest look-ahead), then reset. Prepare call. */
    void sampleRateChanged (double sampleRate) override;

    /** The onset look-ahead b: recomputes the lengths and starts the histories afresh (`restartSpread`, no
        allocation); returns whether b changed. Audio thread. */
    bool setLookAhead (int samples) noexcept;
    /** Starts afresh as `reset` does, but zeroes the histories a slice per block (`SpreadFill`) instead of all at
        once; the engine is silent until they are zero. A mode change does this on the audio thread. */
    void restartSpread() noexcept;
    /** Whether a block whose ratios are all `ratio` is played as the clean delay and every onset it reports is dropped
        unheard: the engine is settled (one voice at the latency), the ratio snaps to 1 and so does its history over the
        latency. Audio thread. */
    bool playsCleanDelayAt (float ratio) const noexcept;
    /** Whether the histories are still being zeroed. */
    bool isRestarting() const noexcept { return m_spreadFill.isPending(); }
    /** Zeroes at once what a restart left for the next blocks, where no block plays (a preparation). */
    void finishRestart() noexcept;

    /** n samples of the band into the histories and nothing played: the band is left as it is. While the module is
        out of the chain, so that it joins with the input it would have heard. Audio thread. */
    void listen (int numSamples) noexcept;
    /** Starts as if the engine had been playing the input its histories hold: one voice at the latency, no start-up
        silence; the first block's ratio stands for the ratios in flight. A restart (`restartSpread`) instead when the
        histories are not whole. Audio thread, in place of a reset. */
    void startWarm() noexcept;

    /** The next block's ratios stand for the ratios in flight (read a latency late), carried back at the block's own
        slope where it glides evenly, else its first ratio held: after a document switch, so that the new ratios
        are heard from it. Audio thread. */
    void takeRatiosFromNextBlock() noexcept { m_ratiosFromNextBlock = true; }

    int getLookAhead() const noexcept { return m_lookAhead; }
    int getAnalysisDelay() const noexcept { return m_analysisDelay; }
    int getFadeLength() const noexcept { return m_fadeLength; }
    /** u: the grain length for a grain-size value at the current rate. */
    int grainLengthFor (int grainSize) const noexcept;
    /** Q = min(u - L2, int(0.75 u)). */
    int searchRangeFor (int grainLength) const noexcept;
    int getNumVoices() const noexcept { return m_numVoices; }
    /** The voice a similarity search would start, as a delay: exposed so that tests can check the search. */
    int searchBestDelay (int k, float currentPosition, int oldestDelay, int range) noexcept;

private:
    struct Voice
    {
        float position = 0.0f;
        float fade = 0.0f;
        float increment = 0.0f;
        bool onset = false;
        float age = 0.0f;
    };

    void computeLengths() noexcept;
    /** D at an onset look-ahead b, from the lengths of the current rate. */
    int analysisDelayFor (int lookAhead) const noexcept;
    void clearHistories() noexcept;
    /** What `reset` and `restartSpread` start afresh besides the histories. */
    void restartState() noexcept;
    /** The block's band, ratios and low-passed copy into the histories. */
    void writeHistories (int numSamples) noexcept;
    /** The ratios in flight from the block's n ratios, before they go into the ring (`takeRatiosFromNextBlock`). */
    void takeRatiosInFlight (int numSamples) noexcept;
    void addVoice (const Voice& voice) noexcept;
    void startOnsetVoice (float position, float increment) noexcept;
    float ratioAt (int back) const noexcept;
    /** The neutral run after the block's n ratios went into the ring. */
    void updateNeutralRun (int numSamples) noexcept;
    /** `run` samples of the settled engine (one voice at the latency, ratio 1), the first k samples before the
        write position, into left and right. */
    void playSettled (int k, int run, float* left, float* right) noexcept;
    /** Bounds on every candidate's cost (m_searchLower, m_searchUpper) from the FFT correlation; false when the
        search is too small for it or the signal is not finite. */
    bool screenCandidates (float* const* ref, float* const* span, int range) noexcept;

    StereoPort& m_band;
    const MonoPort& m_pitchRatios;
    const ValueAdapter& m_grainSize;
    const ValueAdapter& m_transitionMode;
    const PitchTransientQueue& m_transients;
    double m_maxLookAheadSeconds;

    double m_rate = 44100.0;
    int m_lookAhead = 0;
    int m_longLength = 0;
    int m_fadeLength = 0;
    int m_halfWindow = 0;
    int m_analysisDelay = 0;
    int m_resyncLength = 1;

    std::unique_ptr<RingBuffer> m_input;
    PitchSincReader m_reader;
    std::unique_ptr<RingBuffer> m_lowpassed;
    PitchRatioRing m_ratios;
    /** How many of the ratio ring's newest entries snap to 1 (capped): a settled stretch reading only those needs
        no look at each. */
    int m_neutralRun = neutralRunCap;
    static constexpr int neutralRunCap = 1 << 30;
    SpreadFill m_spreadFill;
    /** Whether the histories hold nothing written since they were last zeroed: a restart then has nothing to zero, and
        plays from its first block (a module that joins a fresh or prepared instance). */
    bool m_historiesSilent = true;
    StereoPort m_lowpassBlock;
    float m_lowpassGain = 0.0f;
    std::array<float, 2> m_lowpassState{};
    std::vector<float> m_searchReference;
    std::vector<float> m_searchSpan;
    std::unique_ptr<FftPffft> m_searchFft;
    FftPffft::Buffer m_searchTime;
    FftPffft::Buffer m_searchReferenceTime;
    FftPffft::Buffer m_searchSpanTime;
    FftPffft::Buffer m_searchReferenceSpectrum;
    FftPffft::Buffer m_searchSpanSpectrum;
    FftPffft::Buffer m_searchProduct;
    std::vector<double> m_searchCosts;
    std::vector<double> m_searchLower;
    double m_searchUpper = 0.0;

    std::array<Voice, 8> m_voices{};
    int m_numVoices = 0;
    PitchPendingOnsets m_pending;
    int m_sinceStart = 0;
    int m_onsetAge = 0;
    int m_countdown = 0;
    bool m_starting = true;
    /** Set by a warm start and a switch: the next block's ratios stand for the ratios in flight. */
    bool m_ratiosFromNextBlock = false;
};

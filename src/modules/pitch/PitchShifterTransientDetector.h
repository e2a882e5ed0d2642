#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"
#include "dsp/analysis/AudioTriggerLevelIndependent.h"
#include "dsp/pitch/PitchShifterQueues.h"
#include "modules/pitch/PitchFlexerSettings.h"

#include <array>
#include <vector>

/** The Pitch module's onset detection on its input: four one-pole high-passes at 82.4 Hz, the level-independent
    flux envelope and onset picking; the offsets of the block's onsets go into the processor's transient queue,
    which the WSOLA and PSOLA engines read. Its window (ceil(0.01 r) with algorithm 0) is the engines' look-ahead.
    While no engine would use an onset (every running band settled at ratio 1) the processor lets it rest: it only
    keeps the input (the last 100 ms at most). On waking it works through what it kept a few blocks' worth per block,
    reporting the onsets of the input since it woke late (offsets before the block's start), so that its followers
    and onset picking come to stand where they would had it never rested without any one block paying for the whole
    warm-up. A rest shorter than the warm-up changes nothing in what it finds. Sized on rate changes (prepare call);
    process and rest allocate nothing. */
class PitchShifterTransientDetector : public AudioNode, public SamplerateListener
{
public:
    PitchShifterTransientDetector (const AudioNode* parent,
                                   PitchTransientQueue& queue,
                                   const PitchFlexerSettings::OnsetSettings& settings,
                                   double sampleRate);

    void sampleRateChanged (double sampleRate) override;

    /** Empties the queue and fills it with the offsets of the onsets found in n samples of the input. After a rest
        the kept input is worked through first, up to five blocks' worth in all per block: onsets of input kept while
        resting are not queued, those of later input are queued at their negative offsets. Audio thread. */
    void process (const StereoPort& input, int numSamples) noexcept;

    /** Keeps n samples of the input without looking for onsets: the queue stays empty, the onset output is 0.
        Audio thread. */
    void rest (const StereoPort& input, int numSamples) noexcept;

    bool isResting() const noexcept { return m_resting; }
    /** The kept input not yet worked through. */
    int getBacklog() const noexcept { return m_backlog; }

    /** Lets the kept input go: detection later goes on from the states it has, on new input (as after a stretch in a
        mode without detection). Audio thread. */
    void skipBacklog() noexcept;

    /** High-pass and follower states back to their start, onset tracking cleared, the kept input forgotten. */
    void reset() noexcept;

    /** The most input a resting detector keeps: 100 ms. */
    static constexpr double warmUpSeconds = 0.1;

    /** The look-ahead the engines get: the onset detector's window. */
    int getWindow() const noexcept { return m_onsets.getWindow(); }

    /** The onset values of the last run of the detection (the block's, but for the last stretch of a catch-up). */
    const MonoPort& getOnsetOutput() const noexcept { return m_flux; }

    /** Blocks' worth of kept input a waking detector works through per block on top of the block itself. */
    static constexpr int catchUpBlocks = 4;

private:
    /** The detection of n samples: high-pass, envelope, onset picking; with `report`, each onset goes into the
        queue at offset + its index. */
    void detect (const StereoPort& input, int numSamples, int offset, bool report) noexcept;
    /** The filters, the envelope and the onset picking back to their start; the kept input stays. */
    void resetDetection() noexcept;
    /** n samples of the input into the history ring, onto the backlog. */
    void keep (const StereoPort& input, int numSamples) noexcept;
    /** Works through the backlog (which ends with this block's n samples) as far as this block allows. */
    void catchUp (int numSamples) noexcept;

    /** The high-pass chains of n > 0 samples of the input into the filtered buffer, as vectors. */
    void highPassSkewed (const StereoPort& input, int n) noexcept;

    PitchTransientQueue& m_queue;
    const PitchFlexerSettings::OnsetSettings& m_settings;
    double m_rate = 44100.0;
    float m_highPassGain = 0.0f;
    std::array<std::array<float, 4>, 2> m_highPass{};
    AudioTriggerFluxEnvelopeLevelIndepentent m_envelope;
    AudioTriggerOnsetDetectorLevelIndependent m_onsets;
    StereoPort m_filtered;
    MonoPort m_flux;

    std::array<std::vector<float>, 2> m_history;
    int m_historyMask = 0;
    int m_historyWrite = 0;
    /** The newest samples of the ring that the detection has not run over yet. */
    int m_backlog = 0;
    /** Of the backlog, the oldest ones that came while resting: their onsets are not reported. */
    int m_unreported = 0;
    /** The backlog no longer adjoins the detection's states (input was let go): the next catch-up starts afresh. */
    bool m_restart = false;
    /** Samples of a fresh catch-up until the floors are raised (-1: none pending). */
    int m_raiseIn = -1;
    int m_warmUpLength = 0;
    bool m_resting = false;
    StereoPort m_replay;
};

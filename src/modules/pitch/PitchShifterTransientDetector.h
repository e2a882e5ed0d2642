#pragma once

#include "dsp/AudioNode.h"
#include "dsp/Port.h"
#include "dsp/SamplerateListener.h"
#include "dsp/analysis/AudioTriggerLevelIndependent.h"
#include "dsp/pitch/PitchShifterQueues.h"
#include "modules/pitch/PitchFlexerSettings.h"

#include <array>

/** The Pitch module's onset detection on its input: four one-pole high-passes at 82.4 Hz, the level-independent
    flux envelope and onset picking; the offsets of the block's onsets go into the processor's transient queue,
    which the WSOLA and PSOLA engines read. Its window (ceil(0.01 r) with algorithm 0) is the engines' look-ahead.
    Sized on rate changes (prepare call); process allocates nothing. */
class PitchShifterTransientDetector : public AudioNode, public SamplerateListener
{
public:
    PitchShifterTransientDetector (const AudioNode* parent,
                                   PitchTransientQueue& queue,
                                   const PitchFlexerSettings::OnsetSettings& settings,
                                   double sampleRate);

    void sampleRateChanged (double sampleRate) override;

    /** Empties the queue and fills it with the offsets of the onsets found in n samples of the input. */
    void process (const StereoPort& input, int numSamples) noexcept;

    /** High-pass and follower states back to their start, onset tracking cleared. */
    void reset() noexcept;

    /** The look-ahead the engines get: the onset detector's window. */
    int getWindow() const noexcept { return m_onsets.getWindow(); }

    const MonoPort& getOnsetOutput() const noexcept { return m_flux; }

private:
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
};

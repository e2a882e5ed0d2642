#pragma once

#include "dsp/AudioClient.h"
#include "dsp/RingBuffer.h"
#include "dsp/SamplerateListener.h"
#include "dsp/SpreadFill.h"
#include "dsp/pitch/PitchSincReader.h"

#include <memory>

/** The Pitch module's cyclic engine (mode 3): two read heads half a window apart sweep through a short delay at the
    pitch ratio, each faded by a triangular (smoothstep-shaped) window, so that their weights always sum to 1. The
    window follows the band's smoothed "grainSizeCyclic" (1 ms at 0, 100 ms at 1) by at most one sample per sample.
    No latency, no analysis. The history is sized on rate changes (prepare call); process allocates nothing. */
class PitchShifterCyclic final : public AudioClient, public SamplerateListener
{
public:
    PitchShifterCyclic (const AudioNode* parent,
                        StereoPort& band,
                        const MonoPort& pitchRatios,
                        const MonoPort& grainSize,
                        double sampleRate);
    ~PitchShifterCyclic() override;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    /** Starts afresh as `reset` does, but zeroes the histories a slice per block (`SpreadFill`) instead of all at
        once; the engine is silent until they are zero. A mode change does this on the audio thread. */
    void restartSpread() noexcept;
    /** Whether the histories are still being zeroed. */
    bool isRestarting() const noexcept { return m_spreadFill.isPending(); }
    /** Zeroes at once what a restart left for the next blocks, where no block plays (a preparation). */
    void finishRestart() noexcept;

    /** n samples of the band into the history and nothing played: the band is left as it is. While the module is
        out of the chain, so that it joins with the input it would have heard. Audio thread. */
    void listen (int numSamples) noexcept;
    /** Starts from the heads' first place over the history it holds (a restart, `restartSpread`, when it is not
        whole). Audio thread, in place of a reset. */
    void startWarm() noexcept;

    void sampleRateChanged (double sampleRate) override;

    /** Arms a 2 ms fade-in of the input (after the processor restarts). */
    void armFadeIn() noexcept
    {
        m_fadeIn = true;
        m_fadeCounter = 0;
    }

    bool isFadeInArmed() const noexcept { return m_fadeIn; }
    float getWindow() const noexcept { return m_window; }
    float getReadPosition() const noexcept { return m_position; }
    int getHistorySize() const noexcept { return m_history != nullptr ? m_history->getSize() : 0; }

    /** The weight of a head at relative position t = d / W: smoothstep(clamp(1 - |2t - 1|, 0, 1)). */
    static float weightAt (float t) noexcept;

private:
    StereoPort& m_band;
    SpreadFill m_spreadFill;
    /** Whether the histories hold nothing written since they were last zeroed: a restart then has nothing to zero, and
        plays from its first block (a module that joins a fresh or prepared instance). */
    bool m_historiesSilent = true;
    const MonoPort& m_pitchRatios;
    const MonoPort& m_grainSize;
    std::unique_ptr<RingBuffer> m_history;
    PitchSincReader m_reader;
    float m_position = 0.0f;
    float m_window = -1.0f;
    bool m_fadeIn = false;
    int m_fadeCounter = 0;
    double m_rate = 44100.0;
};

#pragma once

#include "dsp/AudioClient.h"
#include "dsp/pitch/PitchShifterCyclic.h"
#include "dsp/pitch/PitchShifterPsola.h"
#include "dsp/pitch/PitchShifterWsola.h"
#include "state/StateModel.h"

#include <array>
#include <memory>
#include <vector>

class AudioMath;
class PitchFlexerBandState;
class PitchFlexerState;

/** The Pitch module's band client: turns the band's pitch and formant lanes into ratios (2^(4x - 2): 0.25 at 0, 1 at
    0.5, 4 at 1) and runs the engine of the module's mode on the band: 0 WSOLA, 1 PSOLA for vocals (no onset
    handling, formant-bound grains, voicing threshold 0.5), 2 PSOLA for drums (onset handling, followed by a 10 Hz
    high-pass while "linkFormant" is off), 3 cyclic; any other mode leaves the band unprocessed. It reports the
    latency of the current mode's engine.

    Built on the message thread; process and the state listeners (audio-side tree) run on the audio thread. */
class PitchFlexerModulation final : public AudioClient
{
public:
    struct BandPorts
    {
        StereoPort* band = nullptr;
        const MonoPort* pitchLane = nullptr;
        const MonoPort* formantLane = nullptr;
        /** The band's smoothed "grainSizeCyclic". */
        const MonoPort* grainSizeCyclic = nullptr;
    };

    PitchFlexerModulation (const AudioNode* parent,
                           const BandPorts& ports,
                           PitchFlexerState& state,
                           PitchFlexerBandState& band,
                           const PitchTransientQueue& transients,
                           double sampleRate,
                           double maxLookAheadSeconds);
    ~PitchFlexerModulation() override;

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    bool hasLatency() const noexcept override { return true; }
    int getMaxLatency() const noexcept override;
    int getLatency() const noexcept override;
    /** The latency in a mode (0 WSOLA, 1 and 2 PSOLA, 3 cyclic) at an onset look-ahead. Any thread. */
    int getLatencyFor (int mode, int lookAhead) const noexcept;

    /** The look-ahead of the onset detection for the WSOLA and PSOLA engines (0 when detection is off). */
    void setLookAhead (int samples) noexcept;

    /** Whether the band's next block plays the clean delay with no use for an onset: mode 0, a pitch lane constant
        at ratio 1 and a settled engine. Audio thread, before the block's process. */
    bool ignoresOnsets() const noexcept;

    /** While set, `process` feeds the current mode's engine the band and plays nothing: the band stays as it came (the
        WSOLA and cyclic engines listen; the PSOLA engines, which analyse as they play, do not). Audio thread. */
    void setListening (bool listening) noexcept { m_listening = listening; }
    /** In place of a reset when the module joins the chain after listening: the current mode's engine starts as if
        it had been playing what it heard, the others start afresh. Audio thread. */
    void startWarm() noexcept;
    /** Zeroes at once what a restart left to the engines' next blocks (`SpreadFill`), where no block plays. */
    void finishRestart() noexcept;

    /** The current mode's engine takes the next block's first ratio for the ratios in flight (a WSOLA engine reads
        its ratios a latency late, in line with the input they came with). After a document switch. Audio thread. */
    void takeRatiosInFlightFromNextBlock() noexcept;

    /** Rate changes of the three engines. Prepare call. */
    void sampleRateChanged (double sampleRate);

    PitchShifterWsola& getWsola() noexcept { return *m_wsola; }
    PitchShifterPsola& getPsola() noexcept { return *m_psola; }
    PitchShifterCyclic& getCyclic() noexcept { return *m_cyclic; }
    const MonoPort& getPitchRatios() const noexcept { return m_pitchRatios; }

    /** ratio = 2^(4x - 2). */
    static float laneToRatio (float lane) noexcept;

private:
    int mode() const noexcept;
    bool highPassActive() const noexcept;
    void modeChanged() noexcept;
    void clearHighPass() noexcept { m_highPass = {}; }

    StereoPort& m_band;
    const MonoPort& m_pitchLane;
    const MonoPort& m_formantLane;
    PitchFlexerState& m_state;
    PitchFlexerBandState& m_bandState;
    const AudioMath* m_audioMath = nullptr;
    double m_rate = 44100.0;
    float m_highPassGain = 0.0f;
    std::array<float, 2> m_highPass{};
    MonoPort m_pitchRatios;
    MonoPort m_formantRatios;
    std::unique_ptr<PitchShifterWsola> m_wsola;
    std::unique_ptr<PitchShifterPsola> m_psola;
    std::unique_ptr<PitchShifterCyclic> m_cyclic;
    std::vector<std::unique_ptr<StateModel::Broadcaster::Listener>> m_listeners;
    bool m_listening = false;
};

#pragma once

#include "dsp/LatencyCompensationDelay.h"
#include "dsp/pitch/PitchShifterQueues.h"
#include "engine/FlexerProcessor.h"
#include "modules/pitch/PitchFlexerModulation.h"
#include "modules/pitch/PitchShifterTransientDetector.h"

#include <array>
#include <memory>

class ModulePorts;
class PitchFlexerState;

/** The Pitch module: one `PitchFlexerModulation` per band (each holding the WSOLA, PSOLA and cyclic engines) in a
    band chain that runs even while a band is fully dry, an onset detection on the module input that feeds the
    engines' transient queue in modes 0 and 2 (resting while every running band plays the clean delay), and a delay
    that keeps the scope copy in line with the shifted bands. The module's latency is the current mode's engine
    latency; the band chain delays each dry path by the same.

    Built on the message thread; processAudio, the resets and the "mode" listener run on the audio thread (no
    allocation, no lock); rate changes arrive with the prepare call. */
class PitchFlexerProcessor final : public FlexerProcessor, public SamplerateListener
{
public:
    PitchFlexerProcessor (const AudioNode* parent,
                          const Ports& ports,
                          const FlexerConfig& config,
                          PitchFlexerState& state,
                          ModulePorts& modulePorts);
    ~PitchFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    /** After listening while away (the module joins the chain): the mid band's dry delay and engine keep what they
        heard and the engine starts as if it had been playing it, the detection keeps its rest; the low and high
        bands start afresh. Otherwise everything starts afresh. */
    void resetModule() noexcept override;
    /** Out of the chain: the chain's input into the mid band's dry delay with its engine only listening (the band's
        output is dropped), and the onset detection resting on it, so that the module joins with the input it would
        have heard. */
    void listenWhileAway (int numSamples) noexcept override;
    bool keepsBandChainAtReset() const noexcept override { return m_heardAway; }
    /** The new document's settings are heard from the switch on, not a latency later: each band's engine takes the
        first ratio it plays for the ratios still in flight (those of the old document, or of a wave not yet
        rendered when the module joined). */
    void switchTaken() noexcept override;
    /** Each band's engines zero at once the histories a reset left for their next blocks. */
    void finishRestart() noexcept override;

    bool hasLatency() const noexcept override { return true; }
    int getMaxLatency() const noexcept override { return m_clients[1]->getMaxLatency(); }
    int getLatency() const noexcept override { return m_clients[1]->getLatency(); }
    /** The latency of the document's mode, with the onset look-ahead that mode takes. */
    int getLatencyFor (const PluginState& document) const noexcept override;
    /** The scope copy is delayed in line with the shifted bands. */
    bool writesSidechain() const noexcept override { return true; }

    void sampleRateChanged (double sampleRate) override;

    /** Onset detection on for modes 0 and 2; the engines' look-ahead b (the onset window there, else 0). */
    void updatePitchShifterLatency() noexcept;

    bool isOnsetDetectionOn() const noexcept { return m_onsetDetection; }
    PitchFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }
    const PitchTransientQueue& getTransientQueue() const noexcept { return m_transients; }
    PitchShifterTransientDetector& getTransientDetector() noexcept { return *m_detector; }

    /** The onset look-ahead: 10 ms held in single precision. */
    static constexpr double lookAheadSeconds = 0.01;

private:
    /** Whether no band that runs in this block has a use for an onset (a band whose split is off does not run). */
    bool onsetsUnused() const noexcept;

    PitchFlexerState& m_pitchState;
    std::array<std::unique_ptr<PitchFlexerModulation>, 3> m_clients;
    std::unique_ptr<PitchShifterTransientDetector> m_detector;
    PitchTransientQueue m_transients;
    bool m_onsetDetection = false;
    std::unique_ptr<LatencyCompensationDelay> m_scopeDelay;
    bool m_followsRate = false;
    /** Whether the module listened while away since its last reset. */
    bool m_heardAway = false;
};

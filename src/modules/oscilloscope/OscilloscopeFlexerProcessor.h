#pragma once

#include "dsp/IdentityBandClient.h"
#include "engine/FlexerProcessor.h"

#include <array>
#include <memory>

class OscilloscopeFlexerState;
class OscilloscopeProcessor;

/** The Oscilloscope module: changes no sound. Its bands run through the standard band chain with band clients that
    leave them as they are, so that the chain's oscilloscope taps see every band; its section LFOs end their one-shot
    sweeps at the full cycle. The module's output is its input, sample for sample, unless the band split solos the
    selected band: then it is the band chain's output. Every band's mix is held at 0, so the chain passes each band
    dry. While one of its sections is the selected one it ties the oscilloscope's sweep to the followed LFO and
    freezes the display by the module's "frozen" switch; otherwise it clears both.

    Built on the message thread; processAudio, processRange and resetModule run on the audio thread. */
class OscilloscopeFlexerProcessor final : public FlexerProcessor
{
public:
    OscilloscopeFlexerProcessor (const AudioNode* parent,
                                 const Ports& ports,
                                 const FlexerConfig& config,
                                 FlexerStateBase& state);
    ~OscilloscopeFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void processRange (int start, int numSamples) noexcept override;
    void resetModule() noexcept override;
    void computeModulation (int numSamples) noexcept override;
    /** The module passes the range's unprocessed copy unless a band is soloed. */
    bool readsDrySignal() const noexcept override { return true; }

    /** As the base, with the one-shot end phase fixed at 1. */
    std::shared_ptr<FlexerLfo> createLfo (FlexerLfoState& lfo, FlexerPorts::SectionPorts& port) override;

private:
    void copyBack (const StereoPort& from, int start, int numSamples) noexcept;

    OscilloscopeFlexerState* m_scopeState = nullptr;
    OscilloscopeProcessor* m_oscilloscopeProcessor = nullptr;
    float m_endPhase = 1.0f;
    std::array<std::unique_ptr<IdentityBandClient>, 3> m_clients;
};

#include "modules/oscilloscope/OscilloscopeFlexerProcessor.h"

#include "model/FlexerStateBase.h"

#include <algorithm>

OscilloscopeFlexerProcessor::OscilloscopeFlexerProcessor (const AudioNode* parent,
                                                          const Ports& ports,
                                                          const FlexerConfig& config,
                                                          FlexerStateBase& state)
    : FlexerProcessor (parent, ports, config, state, false)
{
    // The LFOs are built here, once the fixed end phase exists for createLfo.
    buildSectionLfos();

    for (int band = 0; band < 3; ++band)
        m_clients[(size_t) band] =
            std::make_unique<IdentityBandClient> (this, AudioClient::Ports{ ports.bandBuffers + band });
    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false);
}

OscilloscopeFlexerProcessor::~OscilloscopeFlexerProcessor() = default;

std::shared_ptr<FlexerLfo> OscilloscopeFlexerProcessor::createLfo (FlexerLfoState& lfo, FlexerPorts::SectionPorts& port)
{
    auto made = FlexerProcessor::createLfo (lfo, port);
    made->getOsc().setEndPhasePort (&m_endPhase);
    return made;
}

void OscilloscopeFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void OscilloscopeFlexerProcessor::processRange (int start, int numSamples) noexcept
{
    FlexerProcessor::processRange (start, numSamples);

    // Unless a band is soloed, the module passes its input: the range's unprocessed copy goes back.
    const auto& ports = getModulePorts();
    if (m_state.split.soloSelectedBand.getValue() || ports.chain == nullptr || ports.rangeDry == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize - start);
    for (int c = 0; c < 2; ++c)
        std::copy_n (ports.rangeDry->getChannel (c), n, ports.chain->getChannel (c) + start);
}

void OscilloscopeFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

#include "modules/dynamics/DynamicsFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/EnvelopeFollowerProcessorKestrelon.h"
#include "model/DynamicsFlexerState.h"

DynamicsFlexerProcessor::DynamicsFlexerProcessor (const AudioNode* parent,
                                                  const Ports& ports,
                                                  const FlexerConfig& config,
                                                  DynamicsFlexerState& state,
                                                  ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    for (int band = 0; band < 3; ++band)
    {
        auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
        auto* section = modulePorts.band (band).sections.at (0);
        m_clients[(size_t) band] = std::make_unique<DynamicsFlexerModulation> (this,
                                                                               ports.bandBuffers + band,
                                                                               &section->lane,
                                                                               section->getEnvelopePorts(),
                                                                               bandState.dynamics.envelopeFollower);
    }

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     true,
                     false);
}

DynamicsFlexerProcessor::~DynamicsFlexerProcessor() = default;

void DynamicsFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void DynamicsFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->getMultiband().reset();
}

void DynamicsFlexerProcessor::clearTail() noexcept
{
    for (auto& client : m_clients)
        client->clearTail();
    // The followers wrap the band clients: their hold windows are the module's tail.
    if (auto* followers = getEnvelopeFollowerSlot())
        followers->clearTail();
}

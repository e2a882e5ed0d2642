#include "engine/PassThroughFlexerProcessor.h"

PassThroughFlexerProcessor::PassThroughFlexerProcessor (const AudioNode* parent,
                                                        const Ports& ports,
                                                        const FlexerConfig& config,
                                                        FlexerStateBase& state)
    : FlexerProcessor (parent, ports, config, state, true)
{
    for (int band = 0; band < 3; ++band)
        m_bandClients[static_cast<Defs::Band> (band)] = std::make_unique<IdentityBandClient> (
            this,
            AudioClient::Ports{ ports.bandBuffers != nullptr ? ports.bandBuffers + band : nullptr });

    if (ports.modulePorts != nullptr && ports.masterMix != nullptr && ports.bandBuffers != nullptr)
        createBandChain (MultibandDryWetKestrelon::bandClientsOf (m_bandClients),
                         dryWetModeOf (config.id),
                         true,
                         splitsAfterProcessing (config.id));
}

PassThroughFlexerProcessor::~PassThroughFlexerProcessor() = default;

DryWet::Mode PassThroughFlexerProcessor::dryWetModeOf (FlexerId id) noexcept
{
    return id == DelayFlexerId || id == PitchFlexerId || id == ReverbFlexerId ? DryWet::Mode::plateau
                                                                              : DryWet::Mode::linear;
}

bool PassThroughFlexerProcessor::splitsAfterProcessing (FlexerId id) noexcept
{
    return id == ReverbFlexerId;
}

void PassThroughFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void PassThroughFlexerProcessor::resetModule() noexcept {}

#include "modules/liquid/LiquidFlexerProcessor.h"

#include "engine/EnvelopeFollowerProcessorKestrelon.h"

LiquidFlexerProcessor::LiquidFlexerProcessor (
    const AudioNode* parent, const Ports& ports, const FlexerConfig& config, LiquidFlexerState& state, bool runsWhenDry)
    : BandClientFlexerProcessor (parent, ports, config, state, runsWhenDry)
{
    for (int band = 0; band < 3; ++band)
        m_group.setClient (band, &getClient (band));
}

LiquidFlexerProcessor::~LiquidFlexerProcessor() = default;

void LiquidFlexerProcessor::processAudio (int numSamples) noexcept
{
    // Only the band chain calls the clients in band order after splitting every band; without one, each band runs
    // alone.
    if (getBandChain() != nullptr)
    {
        const auto crossover = getCrossoverPorts();
        m_group.arm (Bandsplit::isLowOn (crossover), Bandsplit::isHighOn (crossover), getEnvelopeFollowerSlot());
    }
    m_lastGroupSize = m_group.getGroupSize();
    processBandChain (numSamples);
    m_group.disarm();
}

void LiquidFlexerProcessor::clearTail() noexcept
{
    if (auto* followers = getEnvelopeFollowerSlot())
        followers->clearTail();
}

#include "modules/filter/FilterFlexerProcessor.h"

#include "dsp/MultibandDryWetKestrelon.h"
#include "engine/AbstractFlexerStateAccess.h"

FilterFlexerProcessor::FilterFlexerProcessor (const AudioNode* parent,
                                              const Ports& ports,
                                              const FlexerConfig& config,
                                              FilterFlexerState& state)
    : BandClientFlexerProcessor (parent, ports, config, state, false)
{
    for (int band = 0; band < 3; ++band)
        m_group.setClient (band, &getClient (band));
}

FilterFlexerProcessor::~FilterFlexerProcessor() = default;

bool FilterFlexerProcessor::hasTail() const noexcept
{
    const auto& split = getState().split;
    return (split.lowFrequencyParameter.getValue() > 0.0f && getClient (0).hasTail()) || getClient (1).hasTail()
           || (split.highFrequencyParameter.getValue() < 1.0f && getClient (2).hasTail());
}

void FilterFlexerProcessor::processAudio (int numSamples) noexcept
{
    // The lanes' extremes feed the editor's transfer-function display: only while an editor is open and shows this
    // module's section.
    const bool live = m_pluginState->isLiveAnalysisOn() && ! isWarmingAtJoin();
    const bool moduleShown = live && m_pluginState->getSelectedSection().flexerId == FilterFlexerId;
    // The band the editor shows: a selected band whose crossover is off counts as the mid band.
    auto* chain = getBandChain();
    const auto shownBand =
        chain != nullptr ? chain->getEffectiveBand() : static_cast<int> (getState().split.selectedBand.getValue());
    for (int band = 0; band < 3; ++band)
        getClient (band).setShownInEditor (moduleShown && band == shownBand);

    // Only the band chain calls the clients in band order after splitting every band; without one, each band runs
    // alone.
    if (chain != nullptr)
    {
        const auto crossover = getCrossoverPorts();
        m_group.arm (Bandsplit::isLowOn (crossover), Bandsplit::isHighOn (crossover), getEnvelopeFollowerSlot(), chain);
    }
    BandClientFlexerProcessor::processAudio (numSamples);
    m_lastGroupSize = m_group.getMadeCount();
    m_group.disarm();
}

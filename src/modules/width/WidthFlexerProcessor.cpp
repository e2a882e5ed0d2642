#include "modules/width/WidthFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "model/WidthFlexerState.h"

WidthFlexerProcessor::WidthFlexerProcessor (const AudioNode* parent,
                                            const Ports& ports,
                                            const FlexerConfig& config,
                                            WidthFlexerState& state,
                                            ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    for (int band = 0; band < 3; ++band)
        m_clients[(size_t) band] =
            std::make_unique<WidthFlexerModulation> (this,
                                                     ports.bandBuffers[band],
                                                     modulePorts.band (band).sections.at (0)->lane,
                                                     state.getBand (static_cast<Defs::Band> (band))->gain);

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false,
                     false);

    m_vectorScope = std::make_unique<VectorScopeProcessor> (getServiceProvider(),
                                                            VectorScopeProcessor::Grid::width,
                                                            WidthFlexerId);
}

WidthFlexerProcessor::~WidthFlexerProcessor()
{
    m_vectorScope.reset();
}

void WidthFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
    if (const auto* output = getModulePorts().rangeSignal)
        m_vectorScope->feed (*output, numSamples);
}

void WidthFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

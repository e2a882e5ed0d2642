#include "modules/pan/PanFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "model/PanFlexerState.h"

PanFlexerProcessor::PanFlexerProcessor (const AudioNode* parent,
                                        const Ports& ports,
                                        const FlexerConfig& config,
                                        PanFlexerState& state,
                                        ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    for (int band = 0; band < 3; ++band)
    {
        auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
        auto client = std::make_unique<PanFlexerModulation> (this,
                                                             ports.bandBuffers[band],
                                                             bandState.panMode,
                                                             bandState.haasTime,
                                                             modulePorts.getParameterPort (band, "haasMix")->buffer,
                                                             modulePorts.band (band).sections.at (0)->lane,
                                                             getTransport());
        m_audioMath->followSampleRate (client->getHaasEffect());
        m_clients[(size_t) band] = std::move (client);
    }

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false,
                     false);

    m_vectorScope = std::make_unique<VectorScopeProcessor> (getServiceProvider(),
                                                            VectorScopeProcessor::Grid::pan,
                                                            PanFlexerId);
}

PanFlexerProcessor::~PanFlexerProcessor()
{
    m_vectorScope.reset();
    for (auto& client : m_clients)
        if (client != nullptr)
            m_audioMath->stopFollowing (client->getHaasEffect());
}

void PanFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
    if (const auto* output = getModulePorts().rangeSignal)
        m_vectorScope->feed (*output, numSamples);
}

void PanFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

#include "modules/pan/PanFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "engine/SharedObjects.h"
#include "model/PanFlexerState.h"
#include "model/PluginState.h"
#include "modules/width/WidthFlexerProcessor.h"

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
                     false);

    auto& provider = getServiceProvider();
    auto* shared = provider.findService<SharedObjects> (ServiceDomain::shared);
    m_vectorScope = std::make_unique<VectorScopeProcessor> (
        shared != nullptr ? reinterpret_cast<float*> (shared->vectorScopes[0].get()) : nullptr);
    m_pluginStateTree = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::audio));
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
        WidthFlexerProcessor::feedVectorScope (*m_vectorScope, m_pluginStateTree, PanFlexerId, *output, numSamples);
}

void PanFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

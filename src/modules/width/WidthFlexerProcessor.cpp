#include "modules/width/WidthFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/SharedObjects.h"
#include "model/PluginState.h"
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
                     false);

    auto& provider = getServiceProvider();
    auto* shared = provider.findService<SharedObjects> (ServiceDomain::shared);
    m_vectorScope = std::make_unique<VectorScopeProcessor> (
        shared != nullptr ? reinterpret_cast<float*> (shared->vectorScopes[1].get()) : nullptr);
    m_pluginStateTree = dynamic_cast<PluginState*> (provider.findService<PluginStateBase> (ServiceDomain::audio));
}

WidthFlexerProcessor::~WidthFlexerProcessor()
{
    m_vectorScope.reset();
}

void WidthFlexerProcessor::feedVectorScope (VectorScopeProcessor& scope,
                                            PluginState* pluginState,
                                            FlexerId moduleId,
                                            const StereoPort& output,
                                            int numSamples) noexcept
{
    if (numSamples <= 0 || pluginState == nullptr || ! pluginState->getMetaData().editorOpen.getValue()
        || pluginState->selectedSection.getValue().flexerId != moduleId)
        return;
    if (output.isVarying())
    {
        scope.plot (output.getChannel (0), output.getChannel (1), numSamples);
        return;
    }
    // A constant block is one sample value for the whole block.
    scope.plot (output.getChannel (0), output.getChannel (1), 1);
}

void WidthFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
    if (const auto* output = getModulePorts().rangeSignal)
        feedVectorScope (*m_vectorScope, m_pluginStateTree, WidthFlexerId, *output, numSamples);
}

void WidthFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

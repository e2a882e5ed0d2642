#include "modules/delay/DelayFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "model/DelayFlexerState.h"

DelayFlexerProcessor::DelayFlexerProcessor (const AudioNode* parent,
                                            const Ports& ports,
                                            const FlexerConfig& config,
                                            DelayFlexerState& state,
                                            ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    jassert (modulePorts.extraMonoPorts.size() >= 1 && modulePorts.extraStereoPorts.size() >= 2);
    for (int band = 0; band < 3; ++band)
    {
        auto& lanes = modulePorts.band (band);
        DelayFlexerModulation::Ports bandPorts;
        bandPorts.band = ports.bandBuffers + band;
        bandPorts.send = &lanes.sections.at (0)->lane;
        bandPorts.volume = &lanes.sections.at (1)->lane;
        bandPorts.time = &lanes.sections.at (2)->lane;
        if (auto* lowPass = lanes.findParameter ("feedbackLp"))
            bandPorts.feedbackLp = &lowPass->buffer;
        if (auto* highPass = lanes.findParameter ("feedbackHp"))
            bandPorts.feedbackHp = &highPass->buffer;
        if (! modulePorts.extraMonoPorts.empty())
            bandPorts.delayTimes = modulePorts.extraMonoPorts[0].get();
        if (modulePorts.extraStereoPorts.size() >= 2)
        {
            bandPorts.dryScratch = modulePorts.extraStereoPorts[0].get();
            bandPorts.pingPongScratch = modulePorts.extraStereoPorts[1].get();
        }
        m_clients[(size_t) band] =
            std::make_unique<DelayFlexerModulation> (this,
                                                     bandPorts,
                                                     *state.getBand (static_cast<Defs::Band> (band)),
                                                     getTransport());
    }

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::plateau,
                     true,
                     false);
}

DelayFlexerProcessor::~DelayFlexerProcessor() = default;

void DelayFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void DelayFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->getMultiband().reset();
}

#include "modules/shift/ShiftFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "model/ShiftFlexerState.h"
#include "modules/shift/ShiftEngineSettings.h"

ShiftFlexerProcessor::ShiftFlexerProcessor (const AudioNode* parent,
                                            const Ports& ports,
                                            const FlexerConfig& config,
                                            ShiftFlexerState& state,
                                            ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    auto* rates = getServiceProvider().findService<AudioMath> (ServiceDomain::shared);
    for (int band = 0; band < 3; ++band)
    {
        auto& lanes = modulePorts.band (band);
        ShiftFlexerModulation::Ports bandPorts;
        bandPorts.band = ports.bandBuffers + band;
        bandPorts.shiftLane = &lanes.sections.at (0)->lane;
        bandPorts.feedbackLane = &lanes.sections.at (1)->lane;
        if (auto* spread = lanes.findParameter ("spread"))
            bandPorts.spread = &spread->buffer;
        m_clients[(size_t) band] =
            std::make_unique<ShiftFlexerModulation> (this,
                                                     bandPorts,
                                                     *state.getBand (static_cast<Defs::Band> (band)),
                                                     ShiftEngineSettings::get(),
                                                     getTransport(),
                                                     rates);
    }

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false,
                     false);
}

ShiftFlexerProcessor::~ShiftFlexerProcessor()
{
    for (int band = 2; band >= 0; --band)
        m_clients[(size_t) band].reset();
}

void ShiftFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void ShiftFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->getMultiband().reset();
}

void ShiftFlexerProcessor::handleTrigger (const TimedEvent& event) noexcept
{
    FlexerProcessor::handleTrigger (event);
    for (auto& client : m_clients)
        if (client->getState().syncOnTrigger.getValue())
            client->resetPhases();
}

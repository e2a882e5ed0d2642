#include "modules/limiter/LimiterFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "engine/OscilloscopeProcessor.h"
#include "model/LimiterFlexerState.h"

LimiterFlexerProcessor::LimiterFlexerProcessor (const AudioNode* parent,
                                                const Ports& ports,
                                                const FlexerConfig& config,
                                                LimiterFlexerState& state,
                                                ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    auto* audioMath = getServiceProvider().findService<AudioMath> (ServiceDomain::shared);
    const double rate = audioMath != nullptr ? audioMath->getSampleRate() : 44100.0;
    for (int band = 0; band < 3; ++band)
        m_clients[(size_t) band] =
            std::make_unique<LimiterFlexerModulation> (this,
                                                       ports.bandBuffers + band,
                                                       &modulePorts.getParameterPort (band, "threshold")->buffer,
                                                       *state.getBand (static_cast<Defs::Band> (band)),
                                                       audioMath,
                                                       rate);
    auto* oscilloscope = getServiceProvider().findService<OscilloscopeProcessor> (ServiceDomain::audio);
    for (int band = 0; band < 3; ++band)
        m_clients[(size_t) band]->setDisplay ({ m_pluginState, this, oscilloscope, band });

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     true,
                     false);
}

LimiterFlexerProcessor::~LimiterFlexerProcessor() = default;

void LimiterFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void LimiterFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->getMultiband().reset();
}

void LimiterFlexerProcessor::clearTail() noexcept
{
    for (auto& client : m_clients)
        client->clearTail();
}

#include "modules/oscilloscope/OscilloscopeFlexerProcessor.h"

#include "engine/AbstractFlexerStateAccess.h"
#include "engine/OscilloscopeProcessor.h"
#include "model/FlexerStateBase.h"
#include "model/OscilloscopeFlexerState.h"

#include <algorithm>

OscilloscopeFlexerProcessor::OscilloscopeFlexerProcessor (const AudioNode* parent,
                                                          const Ports& ports,
                                                          const FlexerConfig& config,
                                                          FlexerStateBase& state)
    : FlexerProcessor (parent, ports, config, state, false)
    , m_scopeState (dynamic_cast<OscilloscopeFlexerState*> (&state))
    , m_oscilloscopeProcessor (getServiceProvider().findService<OscilloscopeProcessor> (ServiceDomain::audio))
{
    // The LFOs are built here, once the fixed end phase exists for createLfo.
    buildSectionLfos();

    for (int band = 0; band < 3; ++band)
        m_clients[(size_t) band] =
            std::make_unique<IdentityBandClient> (this, AudioClient::Ports{ ports.bandBuffers + band });
    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     true,
                     false);
}

OscilloscopeFlexerProcessor::~OscilloscopeFlexerProcessor() = default;

std::shared_ptr<FlexerLfo> OscilloscopeFlexerProcessor::createLfo (FlexerLfoState& lfo, FlexerPorts::SectionPorts& port)
{
    auto made = FlexerProcessor::createLfo (lfo, port);
    made->getOsc().setEndPhasePort (&m_endPhase);
    return made;
}

void OscilloscopeFlexerProcessor::computeModulation (int numSamples) noexcept
{
    if (m_oscilloscopeProcessor != nullptr)
    {
        const bool selected = m_pluginState->getSelectedSection().flexerId == m_flexerId;
        m_oscilloscopeProcessor->m_followOscillator = selected;
        m_oscilloscopeProcessor->m_frozen = selected && m_scopeState != nullptr && m_scopeState->frozen.getValue();
    }
    FlexerProcessor::computeModulation (numSamples);
}

void OscilloscopeFlexerProcessor::processAudio (int numSamples) noexcept
{
    // Nothing but the chain's taps needs the bands, so every band passes dry, whatever its mix setting says.
    if (auto* modulePorts = getModulePorts().modulePorts)
        for (auto& mix : modulePorts->bandMixPorts)
            mix.buffer.setConstant (0.0f);
    processBandChain (numSamples);
}

void OscilloscopeFlexerProcessor::copyBack (const StereoPort& from, int start, int numSamples) noexcept
{
    auto* chain = getModulePorts().chain;
    if (chain == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize - start);
    for (int c = 0; c < 2; ++c)
        std::copy_n (from.getChannel (c), n, chain->getChannel (c) + start);
}

void OscilloscopeFlexerProcessor::processRange (int start, int numSamples) noexcept
{
    FlexerProcessor::processRange (start, numSamples);
    const auto& ports = getModulePorts();
    const bool solo = m_state.split.soloSelectedBand.getValue();

    // The taps feed the display even while the plug-in is about to suspend, when the base leaves the band chain out.
    if (m_pluginState->getAutoSuspendLevel() != 0)
    {
        processAudio (numSamples);
        if (solo && ports.rangeSignal != nullptr)
            copyBack (*ports.rangeSignal, start, numSamples);
    }

    // Unless a band is soloed, the module passes its input: the range's unprocessed copy goes back.
    if (! solo && ports.rangeDry != nullptr)
        copyBack (*ports.rangeDry, start, numSamples);
}

void OscilloscopeFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
}

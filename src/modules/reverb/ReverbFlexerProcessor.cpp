#include "modules/reverb/ReverbFlexerProcessor.h"

#include "engine/AllPorts.h"
#include "engine/KestrelonContext.h"
#include "model/ReverbFlexerState.h"

ReverbFlexerProcessor::ReverbFlexerProcessor (const AudioNode* parent,
                                              const Ports& ports,
                                              const FlexerConfig& config,
                                              ReverbFlexerState& state,
                                              ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
{
    const RecentInput* recentInput = nullptr;
    if (auto* context = getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared))
        recentInput = &context->getRecentInput();

    for (int band = 0; band < 3; ++band)
    {
        auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
        auto& lanes = modulePorts.band (band);
        ReverbFlexerModulation::BandPorts bandPorts;
        bandPorts.signal = ports.bandBuffers + band;
        bandPorts.send = &lanes.sections.at ((size_t) ReverbFlexerSectionIndex::send)->lane;
        bandPorts.volume = &lanes.sections.at ((size_t) ReverbFlexerSectionIndex::volume)->lane;
        bandPorts.volumeMarkers = &lanes.sections.at ((size_t) ReverbFlexerSectionIndex::volume)->unfoldedLane;
        bandPorts.width = &modulePorts.getParameterPort (band, "width")->buffer;
        bandPorts.recentInput = recentInput;
        bandPorts.rangeStart = &m_rangeStart;
        bandPorts.latencyBefore = &m_bandsLatencyBefore;
        bandPorts.takingSwitch = &m_inTakeOver;
        m_clients[(size_t) band] = std::make_unique<ReverbFlexerModulation> (this,
                                                                             bandPorts,
                                                                             bandState,
                                                                             getTransport(),
                                                                             &m_disposer,
                                                                             band,
                                                                             state.split);
    }

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::plateau,
                     true,
                     true);
}

ReverbFlexerProcessor::~ReverbFlexerProcessor() = default;

void ReverbFlexerProcessor::processRange (int start, int numSamples) noexcept
{
    m_rangeStart = start;
    m_bandsLatencyBefore = getLatencyBefore();
    m_inTakeOver = isTakingSwitch();
    FlexerProcessor::processRange (start, numSamples);
}

void ReverbFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void ReverbFlexerProcessor::listenWhileAway (int numSamples) noexcept
{
    juce::ignoreUnused (numSamples);
    for (auto& client : m_clients)
        client->applyWithdrawals();
}

void ReverbFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->reset();
    // A module that left the chain let its responses go: it takes them up again as it starts afresh.
    for (auto& client : m_clients)
    {
        client->rebind();
        client->reset();
    }
}

bool ReverbFlexerProcessor::hasTail() const noexcept
{
    for (const auto& client : m_clients)
        if (client->hasTail())
            return true;
    return false;
}

void ReverbFlexerProcessor::clearTail() noexcept
{
    // The engine calls this when the module leaves the chain (and at start-up while it is out of it): the bands
    // let their responses go as well as their tails.
    for (auto& client : m_clients)
        client->clearTail();
    release();
}

void ReverbFlexerProcessor::release() noexcept
{
    for (auto& client : m_clients)
        client->release();
}

#include "modules/time/TimeFlexerProcessor.h"

#include "dsp/DelaySincWeights.h"
#include "engine/AbstractFlexerStateAccess.h"
#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "engine/KestrelonContext.h"
#include "engine/SharedObjects.h"
#include "model/TimeFlexerState.h"

TimeFlexerProcessor::TimeFlexerProcessor (const AudioNode* parent,
                                          const Ports& ports,
                                          const FlexerConfig& config,
                                          TimeFlexerState& state,
                                          ModulePorts& modulePorts)
    : FlexerProcessor (parent, ports, config, state, true)
    , m_timeState (state)
    , m_sincWeights (std::make_unique<DelaySincWeights>())
{
    m_sharedObjects = getServiceProvider().findService<SharedObjects> (ServiceDomain::shared);
    const auto& audioMath = *getServiceProvider().getService<AudioMath> (ServiceDomain::shared);

    const StereoPort* pluginInput = nullptr;
    if (auto* allPorts =
            dynamic_cast<AllPorts*> (getServiceProvider().findService<AllPortsBase> (ServiceDomain::audio)))
        pluginInput = &allPorts->getStereoPort (AllPorts::inputPort);

    const RecentInput* recentInput = nullptr;
    if (auto* context = getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared))
        recentInput = &context->getRecentInput();

    jassert (! modulePorts.extraMonoPorts.empty());
    auto* delayTimes = modulePorts.extraMonoPorts.empty() ? nullptr : modulePorts.extraMonoPorts.front().get();

    for (int band = 0; band < 3; ++band)
    {
        auto& bandState = *state.getBand (static_cast<Defs::Band> (band));
        auto& slot = m_sections.front()->bands[(size_t) band];

        TimeFlexerModulation::Lfo lfo;
        if (slot.lfo != nullptr)
        {
            // An ended one-shot leaves the band at zero offset.
            slot.lfo->getOsc().setEndValueOverride (1.0f);
            lfo.osc = &slot.lfo->getOsc();
        }
        lfo.wave = slot.port != nullptr ? slot.port->waveData : nullptr;
        lfo.state = slot.lfoState;

        TimeFlexerModulation::Ports bandPorts;
        bandPorts.band = ports.bandBuffers + band;
        bandPorts.lane = &modulePorts.band (band).sections.at (0)->lane;
        bandPorts.delayTimes = delayTimes;
        bandPorts.pluginInput = pluginInput;
        bandPorts.sincWeights = m_sincWeights.get();
        bandPorts.recentInput = recentInput;
        bandPorts.rangeStart = &m_rangeStart;
        m_clients[(size_t) band] =
            std::make_unique<TimeFlexerModulation> (this, bandPorts, bandState, lfo, audioMath, getTransport());
    }

    createBandChain ([this] (int band) -> AudioClient& { return *m_clients[(size_t) band]; },
                     DryWet::Mode::linear,
                     false,
                     false);
}

TimeFlexerProcessor::~TimeFlexerProcessor() = default;

void TimeFlexerProcessor::processRange (int start, int numSamples) noexcept
{
    m_rangeStart = start;
    FlexerProcessor::processRange (start, numSamples);
}

void TimeFlexerProcessor::processAudio (int numSamples) noexcept
{
    processBandChain (numSamples);
}

void TimeFlexerProcessor::resetModule() noexcept
{
    if (auto* chain = getBandChain())
        chain->getMultiband().reset();
}

bool TimeFlexerProcessor::hasTail() const noexcept
{
    const auto& split = m_timeState.split;
    return (m_clients[0]->hasTail() && split.lowFrequencyParameter.getValue() > 0.0f) || m_clients[1]->hasTail()
           || (m_clients[2]->hasTail() && split.highFrequencyParameter.getValue() < 1.0f);
}

bool TimeFlexerProcessor::passesItsInputAlong() const noexcept
{
    const auto& split = m_timeState.split;
    const bool sounds[3] = { split.lowFrequencyParameter.getValue() > 0.0f,
                             true,
                             split.highFrequencyParameter.getValue() < 1.0f };
    for (int band = 0; band < 3; ++band)
        if (sounds[band] && m_clients[(size_t) band]->getReachSeconds() > 0.025f)
            return false;
    return true;
}

void TimeFlexerProcessor::analyseRange (int numSamples) noexcept
{
    FlexerProcessor::analyseRange (numSamples);

    if (m_sharedObjects == nullptr || numSamples < 1 || ! m_pluginState->isLiveAnalysisOn() || ! m_state.on.getValue()
        || ! m_state.visible.getValue())
        return;
    const auto selected = m_pluginState->getSelectedSection();
    if (selected.flexerId != m_flexerId || selected.localSectionIndex != 0)
        return;

    const int band = getDisplayedBand();
    const auto& slot = m_sections.front()->bands[(size_t) band];
    if (slot.port == nullptr || slot.lfo == nullptr)
        return;
    const auto& lane = slot.port->lane;
    const int last = std::min (numSamples, maxBlockSize) - 1;
    m_sharedObjects->timeLaneValue.store (lane.isVarying() ? lane[last] : lane[0], std::memory_order_relaxed);
    const auto& osc = slot.lfo->getOsc();
    m_sharedObjects->timeOneShotFinished.store (osc.isOneShot() && osc.isFinished(), std::memory_order_relaxed);
}

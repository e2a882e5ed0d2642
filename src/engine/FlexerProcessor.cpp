#include "engine/FlexerProcessor.h"

#include "dsp/AbstractWaveProcessor.h"
#include "dsp/PitchAudioMath.h"
#include "dsp/WaveData.h"
#include "engine/AbstractFlexerStateAccess.h"
#include "engine/AbstractInputMonitoringProcessor.h"
#include "engine/AudioMath.h"
#include "engine/KestrelonContext.h"
#include "engine/OscilloscopeProcessor.h"
#include "engine/RecentInput.h"
#include "engine/SharedObjects.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/FlexerStateBase.h"
#include "model/PluginState.h"
#include "wave/FactoryWaveProvider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int numBands = 3;

/** The enumeration leaves hold their value as a 32-bit integer: the controllers read them as int. */
template <typename E>
const int* asIntPort (const EnumState<E>& state) noexcept
{
    static_assert (sizeof (E) == sizeof (int));
    return reinterpret_cast<const int*> (&state.getValue());
}

int timingOf (const FlexerLfoState& lfo) noexcept
{
    return static_cast<int> (lfo.timingMode.getValue());
}

int triggerModeOf (const FlexerLfoState& lfo) noexcept
{
    return static_cast<int> (lfo.triggerMode.getValue());
}

/** Two drawn waves are equal when they have the same points: x and factor equal, y within 1e-6. */
bool sameWave (const WaveStateModel& a, const WaveStateModel& b) noexcept
{
    const auto& pa = a.getPoints();
    const auto& pb = b.getPoints();
    if (pa.size() != pb.size())
        return false;
    for (std::size_t i = 0; i < pa.size(); ++i)
    {
        if (pa[i] == nullptr || pb[i] == nullptr)
        {
            if (pa[i] != pb[i])
                return false;
            continue;
        }
        if (pa[i]->x != pb[i]->x || pa[i]->factor != pb[i]->factor || std::abs (pa[i]->y - pb[i]->y) > 1e-6f)
            return false;
    }
    return true;
}

/** Copies a range of samples into a range of a varying target; a constant source (whose element 0 stands for every
    sample) fills the range with its value. */
void copyRange (const StereoPort& source, int sourceStart, StereoPort& target, int targetStart, int n) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        if (source.isVarying())
            std::copy_n (source.getChannel (c) + sourceStart, n, target.getChannel (c) + targetStart);
        else
            std::fill_n (target.getChannel (c) + targetStart, n, source.getChannel (c)[0]);
    }
    target.setVarying (true);
}

bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

/** Copies a range of the chain's sidechain into the range sidechain. A constant sidechain stays constant, so that
    the module's delays and readers can tell a settled sidechain from a moving one. */
void copySidechainIn (const StereoPort& source, int start, StereoPort& target, int n) noexcept
{
    if (source.isVarying())
    {
        copyRange (source, start, target, 0, n);
        return;
    }
    for (int c = 0; c < 2; ++c)
        target.getChannel (c)[0] = source.getChannel (c)[0];
    target.setVarying (false);
}

/** Copies the range sidechain back into its range of the chain's sidechain. A constant range equal to a constant
    sidechain (a silent sidechain through a delay, typically) writes nothing; else the chain's sidechain is spelled
    out first, as the other ranges of its chunk keep its value. */
void copySidechainBack (const StereoPort& source, StereoPort& target, int start, int n) noexcept
{
    if (! source.isVarying() && ! target.isVarying() && sameBits (source.getChannel (0)[0], target.getChannel (0)[0])
        && sameBits (source.getChannel (1)[0], target.getChannel (1)[0]))
        return;
    target.expand (StereoPort::size);
    copyRange (source, 0, target, start, n);
}
} // namespace

FlexerProcessor::FlexerProcessor (const AudioNode* parent,
                                  const Ports& ports,
                                  const FlexerConfig& config,
                                  FlexerStateBase& state,
                                  bool createSectionLfos)
    : AudioClient (parent, AudioClient::Ports{ ports.rangeSignal })
    , m_flexerId (config.id)
    , m_config (&config)
    , m_state (state)
    , m_modulePorts (ports)
{
    const auto& services = getServiceProvider();
    m_audioMath = services.getService<AudioMath> (ServiceDomain::shared);
    m_audioMath->fillTransportInputs (m_transport);
    m_valueSmoothers = std::make_unique<ValueSmootherProcessor> (this, m_audioMath->getSampleRate());

    m_waveProcessor = services.getService<AbstractWaveProcessor> (ServiceDomain::audio);
    m_inputMonitoring = services.findService<AbstractInputMonitoringProcessor> (ServiceDomain::audio);
    m_pluginState = services.getService<AbstractFlexerStateAccess> (ServiceDomain::audio);
    m_oscilloscope = services.findService<OscilloscopeProcessor> (ServiceDomain::audio);
    if (auto* context = services.findService<KestrelonContext> (ServiceDomain::shared))
        m_joinInput = &context->getRecentInput();

    m_pitchMath = services.findService<PitchAudioMath> (ServiceDomain::shared);
    if (m_pitchMath == nullptr)
    {
        m_ownPitchMath = std::make_unique<PitchAudioMath>();
        m_pitchMath = m_ownPitchMath.get();
    }

    m_waveSet = std::make_unique<WaveSet> (m_flexerId);
    for (int band = 0; band < numBands; ++band)
    {
        auto* bandState = m_state.getBandState (static_cast<Defs::Band> (band));
        for (const auto& row : m_config->sections)
        {
            auto* section = bandState != nullptr ? bandState->getSection (row.sectionId.localSectionIndex) : nullptr;
            jassert (section != nullptr);
            if (section != nullptr)
                m_waveSet->addSlot (band, row, section->lfo);
        }
    }

    m_stateListeners.clear();
    m_events.clear();
    m_events.reserve (eventReserve);

    if (createSectionLfos)
        buildSectionLfos();
}

FlexerProcessor::~FlexerProcessor()
{
    m_bandChainRateListener.reset();
    m_bandChain.reset();
    m_events = {};
    while (! m_stateListeners.empty())
        m_stateListeners.pop_back();
    m_waveSet.reset();
    m_valueSmoothers.reset();
    m_outputTriggerSmoother.reset();
    while (! m_sections.empty())
    {
        for (int band = numBands - 1; band >= 0; --band)
        {
            auto& slot = m_sections.back()->bands[(std::size_t) band];
            slot.cubicTriggerSmoother.reset();
            slot.triggerSmoother.reset();
            slot.smoothingFilter.reset();
            slot.lfo.reset();
        }
        m_sections.pop_back();
    }
}

//==============================================================================
namespace FlexerProcessorDetail
{
/** Passes every rate "AudioMath" announces to the band chain, which re-sizes its latency delays. */
class BandChainRateListener final : public AudioMath::SampleRateBroadcaster::Listener
{
public:
    explicit BandChainRateListener (MultibandDryWetKestrelon& chain)
        : m_chain (chain)
    {
    }
    void sampleRateChanged (double sampleRate) override { m_chain.sampleRateChanged (sampleRate); }

private:
    MultibandDryWetKestrelon& m_chain;
};
} // namespace FlexerProcessorDetail

Bandsplit::Ports FlexerProcessor::getCrossoverPorts() const noexcept
{
    Bandsplit::Ports crossover;
    auto* modulePorts = m_modulePorts.modulePorts;
    if (modulePorts == nullptr)
        return crossover;

    auto& split = m_state.split;
    crossover.lowFrequency = { &modulePorts->bandSplitPorts.lowPort.buffer, &modulePorts->bandSplitPorts.lowCopy };
    crossover.lowSlope = &split.lowSlope;
    crossover.highFrequency = { &modulePorts->bandSplitPorts.highPort.buffer, &modulePorts->bandSplitPorts.highCopy };
    crossover.highSlope = &split.highSlope;
    crossover.selectedBand = &split.selectedBand;
    crossover.soloSelectedBand = &split.soloSelectedBand;
    return crossover;
}

void FlexerProcessor::createBandChain (const MultibandDryWetKestrelon::BandClients& bandClients,
                                       DryWet::Mode dryWetMode,
                                       bool runsWhenDry,
                                       bool splitAfterProcessing,
                                       AbstractBandFollower* follower)
{
    auto* modulePorts = m_modulePorts.modulePorts;
    jassert (modulePorts != nullptr && m_modulePorts.masterMix != nullptr && m_modulePorts.bandBuffers != nullptr);
    if (modulePorts == nullptr || m_modulePorts.masterMix == nullptr || m_modulePorts.bandBuffers == nullptr)
        return;

    const auto crossover = getCrossoverPorts();
    MultibandDryWetKestrelon::Ports ports;
    ports.lowFrequency = crossover.lowFrequency;
    ports.lowSlope = crossover.lowSlope;
    ports.highFrequency = crossover.highFrequency;
    ports.highSlope = crossover.highSlope;
    ports.selectedBand = crossover.selectedBand;
    ports.soloSelectedBand = crossover.soloSelectedBand;
    for (int band = 0; band < numBands; ++band)
        ports.mix[(std::size_t) band] = &modulePorts->bandMixPorts[(std::size_t) band].buffer;
    ports.mixScale = m_modulePorts.masterMix;
    ports.audio = m_modulePorts.rangeSignal;
    ports.scopeSidePort = m_modulePorts.rangeSidechain;
    ports.bands = m_modulePorts.bandBuffers;
    ports.follower = follower != nullptr ? follower : m_envelopeFollowerSlot.get();

    m_bandChain = std::make_unique<MultibandDryWetKestrelon> (this,
                                                              m_transport,
                                                              ports,
                                                              bandClients,
                                                              dryWetMode,
                                                              runsWhenDry,
                                                              splitAfterProcessing);
    auto listener = std::make_unique<FlexerProcessorDetail::BandChainRateListener> (*m_bandChain);
    m_audioMath->addSampleRateListener (*listener);
    m_bandChainRateListener = std::move (listener);
    prepareEnvelopeFollowers();
}

void FlexerProcessor::prepareEnvelopeFollowers()
{
    for (auto* follower : m_envelopeFollowers)
        follower->prepareTraceDelay();
}

void FlexerProcessor::processBandChain (int numSamples) noexcept
{
    if (m_bandChain == nullptr)
        return;
    m_bandChain->setShownInEditor (! m_warmingAtJoin && m_pluginState->getSelectedSection().flexerId == m_flexerId);
    m_bandChain->process (numSamples);
}

void FlexerProcessor::buildSectionLfos()
{
    const bool plainSmoother = m_config->sectionTriggerSmoothing || m_config->lookAhead;

    for (const auto& row : m_config->sections)
    {
        auto section = std::make_unique<SectionLfos>();
        section->config = &row;
        const auto index = row.sectionId.localSectionIndex;

        for (int band = 0; band < numBands; ++band)
        {
            auto& slot = section->bands[(std::size_t) band];
            slot.band = band;

            auto* bandState = m_state.getBandState (static_cast<Defs::Band> (band));
            auto* sectionState = bandState != nullptr ? bandState->getSection (index) : nullptr;
            const auto* list = m_modulePorts.sections[(std::size_t) band];
            auto* port = list != nullptr && juce::isPositiveAndBelow (index, (int) list->size())
                             ? (*list)[(std::size_t) index]
                             : nullptr;
            jassert (sectionState != nullptr && port != nullptr);
            if (sectionState == nullptr || port == nullptr)
                continue;

            slot.lfoState = &sectionState->lfo;
            slot.port = port;
            slot.lfo = createLfo (sectionState->lfo, *port);
            slot.lfo->getOsc().setWave (port->waveData);

            if (row.smoothing)
                slot.smoothingFilter = std::make_shared<LfoSmoothingFilter> (this,
                                                                             port->lane,
                                                                             sectionState->lfo.smoothing.getValue(),
                                                                             m_transport);
            if (plainSmoother)
                slot.triggerSmoother =
                    std::make_shared<TriggerSmootherModulation> (this, port->lane, m_transport, 0.0015f);
            if (m_config->lookAhead)
                slot.cubicTriggerSmoother =
                    std::make_shared<TriggerSmootherModulationCubic> (this, port->lane, m_transport, 0.006f);
            if (row.hasEnvelopeFollower)
                if (auto* follower = sectionState->getEnvelopeFollowerState())
                    addEnvelopeFollower (band, row, *port, *follower);
        }

        m_sections.push_back (std::move (section));
    }

    if (m_config->outputTriggerSmoothing && m_modulePorts.rangeSignal != nullptr)
        m_outputTriggerSmoother =
            std::make_unique<TriggerSmootherAudio> (this, *m_modulePorts.rangeSignal, m_transport, 0.0015f);
}

std::shared_ptr<FlexerLfo> FlexerProcessor::createLfo (FlexerLfoState& lfo, FlexerPorts::SectionPorts& port)
{
    WaveOsc::Ports oscPorts;
    oscPorts.quality = &m_pluginState->getWaveOscQuality();
    oscPorts.output = &port.lane;
    oscPorts.endPhase = &lfo.oneShotEndPhase.getValue();

    OscControllerKestrelonLfo::Ports controllerPorts;
    controllerPorts.timingMode = asIntPort (lfo.timingMode);
    controllerPorts.triggerMode = asIntPort (lfo.triggerMode);
    controllerPorts.length = asIntPort (lfo.length);
    controllerPorts.speed = &lfo.speed.getValue();
    controllerPorts.transposition = &lfo.pitchOffset.getValue();

    auto osc = std::make_unique<WaveOsc> (this, oscPorts, m_transport);
    auto controller = std::make_unique<OscControllerKestrelonLfo> (this, controllerPorts, m_transport, *m_pitchMath);
    return std::make_shared<FlexerLfo> (std::move (osc), std::move (controller));
}

void FlexerProcessor::registerStateListeners()
{
    for (auto& section : m_sections)
        for (auto& slot : section->bands)
        {
            if (slot.lfo == nullptr || slot.lfoState == nullptr)
                continue;

            auto* bandLfo = &slot;
            auto* lfo = slot.lfoState;
            auto retriggerFreeHertz = [this, bandLfo, lfo]
            {
                if (timingOf (*lfo) == OscControllerKestrelonLfo::timingHz
                    && triggerModeOf (*lfo) == OscControllerKestrelonLfo::triggerFollowTransport)
                    retriggerLfo (*bandLfo, 3);
            };

            m_stateListeners.push_back (lfo->timingMode.createFunctionListener (retriggerFreeHertz));
            retriggerFreeHertz();
            m_stateListeners.push_back (lfo->triggerMode.createFunctionListener (retriggerFreeHertz));
            retriggerFreeHertz();

            // A document that replaces the section's LFO (a host's restore, a preset load) starts its smoothing
            // afresh, as a fresh start of that document does: the new lane does not glide in from the old one's.
            if (slot.smoothingFilter != nullptr)
                m_stateListeners.push_back (lfo->createFunctionListener (
                    [bandLfo] (StateUpdateContext context)
                    {
                        if (context.getKind() == StateUpdateContext::forced && bandLfo->smoothingFilter != nullptr)
                            bandLfo->smoothingFilter->reset();
                    }));
        }
}

//==============================================================================
void FlexerProcessor::process (int numSamples) noexcept
{
    static const TimedEventList none;
    processChunk (none, numSamples);
}

void FlexerProcessor::makeVarying (StereoPort& port, int numSamples) noexcept
{
    port.expand (numSamples);
}

void FlexerProcessor::refreshTransport() noexcept
{
    m_audioMath->fillTransportInputs (m_transport);
}

void FlexerProcessor::processChunk (const TimedEventList& events, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    m_chunkLength = n;
    if (m_modulePorts.chain != nullptr)
        makeVarying (*m_modulePorts.chain, n);

    if (m_inputMonitoring != nullptr)
        m_inputMonitoring->setTapLatency (m_latencyBefore + m_triggerLatency);
    followSelectedLfo();

    const int modulationLatency = getModulationLatency();
    for (const auto& event : events)
    {
        // The host block's list also holds the events of its later chunks: each is taken in its own chunk only.
        if (event.offset < 0 || event.offset >= n)
            continue;
        const int p = event.offset + m_latencyBefore + (event.delayed == 1 ? 0 : m_triggerLatency);

        if (event.kind == TimedEvent::fireUserWave)
        {
            if (! juce::isPositiveAndBelow (event.index, AbstractFlexerStateAccess::numUserWaves))
                continue;
            const auto target = m_pluginState->getUserWaveTarget (event.index);
            if (target.localSectionIndex >= 0 && target.flexerId == m_flexerId)
            {
                auto copy = event;
                copy.offset = p + modulationLatency;
                insertSortedEvent (m_events, copy);
            }
            m_pluginState->toggleUserWaveTriggerIndicator (event.index);
        }
        else if (event.kind == TimedEvent::noteTrigger)
        {
            auto copy = event;
            if (m_config->lookAhead)
            {
                copy.offset = p;
                copy.kind = TimedEvent::preTrigger;
                insertSortedEvent (m_events, copy);
                copy.kind = TimedEvent::noteTrigger;
            }
            copy.offset = p + modulationLatency;
            insertSortedEvent (m_events, copy);
        }
    }

    int start = 0;
    while (! m_events.empty() && m_events.front().offset < n)
    {
        const auto offset = m_events.front().offset;
        if (offset > start)
        {
            processRange (start, offset - start);
            m_audioMath->advance (offset - start);
            start = offset;
        }

        const auto event = m_events.front();
        switch (event.kind)
        {
            case TimedEvent::noteTrigger:
                handleTrigger (event);
                break;
            case TimedEvent::fireUserWave:
                handleWaveFire (event);
                break;
            case TimedEvent::preTrigger:
                handlePreTrigger (event);
                break;
            default:
                break;
        }
        m_events.erase (m_events.begin());
    }

    if (start < n)
        processRange (start, n - start);

    if (start > 0)
        m_audioMath->rewind (start);

    for (auto& event : m_events)
        event.offset -= n;
}

void FlexerProcessor::processRange (int start, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize - start);
    auto& ports = m_modulePorts;

    // A join warms over the past up to the range (what the take-over left of it, inside the chunk's share); inside a
    // switch's take-over, where the module plays the document only partly assigned, it waits for the take.
    if (! m_takingSwitch && (m_joinWarmPending || m_warmedUpTo >= 0) && m_joinInput != nullptr)
    {
        const auto end = m_joinInput->getChunkStart() + start;
        if (std::exchange (m_joinWarmPending, false))
            beginJoinWarm (end);
        else if (! canWarmAtJoin())
            forgetJoinWarm();
        // Where the block's share cannot take the module the rest of the way, it warms over the latest past the share
        // holds, from empty: a history that stopped further back would ring with a sound long gone.
        if (const auto affordable = affordableWarmFrames (m_chunkLength);
            m_warmedUpTo >= 0 && end - m_warmedUpTo > affordable)
        {
            const auto from = m_warmedUpTo;
            forgetJoinWarm();
            m_warmedUpTo = std::max (from, end - affordable);
        }
        if (m_warmedUpTo >= 0 && m_warmedUpTo < end)
            continueJoinWarm (end, end, m_chunkLength);
        m_warmedUpTo = -1;
    }
    m_playedSinceReset = true;

    if (ports.chain != nullptr && ports.rangeSignal != nullptr)
        copyRange (*ports.chain, start, *ports.rangeSignal, 0, n);
    if (ports.chain != nullptr && ports.rangeDry != nullptr && needsDryCopy())
        copyRange (*ports.chain, start, *ports.rangeDry, 0, n);
    const bool sidechainIn = ports.sidechain != nullptr && ports.rangeSidechain != nullptr && needsSidechainCopy();
    if (sidechainIn)
        copySidechainIn (*ports.sidechain, start, *ports.rangeSidechain, n);

    refreshTransport();
    m_valueSmoothers->process (n);
    computeModulation (n);
    if (m_pluginState->getAutoSuspendLevel() == 0)
        processAudio (n);
    analyseRange (n);

    if (ports.chain != nullptr && ports.rangeSignal != nullptr)
        copyRange (*ports.rangeSignal, 0, *ports.chain, start, n);
    // A module that leaves its range sidechain as it was copied in need not copy it back.
    if (sidechainIn && writesSidechain())
        copySidechainBack (*ports.rangeSidechain, *ports.sidechain, start, n);
}

bool FlexerProcessor::canWarmAtJoin() const noexcept
{
    const auto* recent = m_joinInput;
    // A play from a stop starts empty, as a fresh instance does. A module behind one that reshapes its input (a room,
    // a pitch, an echo, a drive) hears what that one played, for which the chain's input cannot stand.
    if (! (getJoinWarmSeconds() > 0.0) || recent == nullptr || recent->isInterrupted() || ! m_audioMath->isPlaying()
        || m_reshapingBefore > 0 || m_modulePorts.rangeSignal == nullptr)
        return false;
    // The sidechain is not kept; a monitored follower's detector replaces the output, which would play the past.
    for (const auto* state : m_envelopeFollowerStates)
        if (state->useSidechain.getValue())
            return false;
    for (const auto* follower : m_envelopeFollowers)
        if (follower->isMonitored())
            return false;
    return true;
}

void FlexerProcessor::forgetJoinWarm() noexcept
{
    // The module starts over empty, as a join that does not warm does.
    resetModule();
    if (m_bandChain != nullptr && ! keepsBandChainAtReset())
        m_bandChain->reset();
    if (m_envelopeFollowerSlot != nullptr)
        m_envelopeFollowerSlot->reset();
    m_warmedUpTo = -1;
}

void FlexerProcessor::beginJoinWarm (std::int64_t end) noexcept
{
    m_warmedUpTo = -1;
    if (! canWarmAtJoin())
        return;
    // As far back as the histories reach, within the stretch and the transport's history. The module hears the
    // chain's input as late as the latency before it.
    const auto wanted = (std::int64_t) std::ceil (getJoinWarmSeconds() * m_audioMath->getSampleRate());
    const auto most = std::min<std::int64_t> (wanted, (std::int64_t) m_audioMath->getPpqHistory().size() / 4);
    const auto from = std::max (m_joinInput->getStart() + m_latencyBefore, end - most);
    if (from >= end)
        return;
    // What the module played since its reset is forgotten: it starts over where the past begins.
    if (m_playedSinceReset)
        forgetJoinWarm();
    m_warmedUpTo = from;
}

void FlexerProcessor::warmWhileAway (int numSamples) noexcept
{
    if (m_joinInput == nullptr || (! m_joinWarmPending && m_warmedUpTo < 0))
        return;
    // The chunk's input is kept before the modules run: the past reaches the chunk's end.
    const auto position = m_joinInput->getChunkStart();
    const auto end = position + std::clamp (numSamples, 0, maxBlockSize);
    if (std::exchange (m_joinWarmPending, false))
        beginJoinWarm (end);
    // Caught up, it goes on warming chunk by chunk while the take-over lasts, so that its histories run on without a
    // gap into the chunk that takes the switch.
    if (m_warmedUpTo >= 0)
        continueJoinWarm (end, position, numSamples, true);
}

std::int64_t FlexerProcessor::affordableWarmFrames (int chunkLength) const noexcept
{
    const auto share = m_joinWarmShare != nullptr ? *m_joinWarmShare : joinWarmShareOf (chunkLength);
    return std::max<std::int64_t> (0, share / std::max (1, getJoinWarmCost()));
}

void FlexerProcessor::continueJoinWarm (std::int64_t end,
                                        std::int64_t position,
                                        int chunkLength,
                                        bool whileAway) noexcept
{
    const auto* recent = m_joinInput;
    auto& ports = m_modulePorts;
    const auto cost = (std::int64_t) std::max (1, getJoinWarmCost());
    const auto from = m_warmedUpTo;
    const auto to = std::min (end, from + affordableWarmFrames (chunkLength));
    if (from >= to)
        return;

    // The module plays the past as its ranges would have, with its LFOs where the transport stood then; the lanes
    // over the past are the LFOs' own (a triggered LFO, which no past note restarted, runs from its start).
    m_warmingAtJoin = true;
    m_audioMath->rewind ((int) (position - from));
    const auto retriggerAll = [this]
    {
        for (auto& section : m_sections)
            for (auto& slot : section->bands)
                retriggerLfo (slot, 3);
    };
    retriggerAll();
    const auto late = (std::int64_t) m_latencyBefore;
    const bool dry = ports.rangeDry != nullptr && needsDryCopy();
    auto& signal = *ports.rangeSignal;
    auto at = from;
    while (at < to)
    {
        const int count = (int) std::min<std::int64_t> (maxBlockSize, to - at);
        if (! recent->copyAsHeard (at - late, at - late + count, signal.getChannel (0), signal.getChannel (1)))
            break;
        // The chunks hand the modules their signal varying, a silent one too.
        signal.setVarying (true);
        if (dry)
            copyRange (signal, 0, *ports.rangeDry, 0, count);
        if (ports.rangeSidechain != nullptr)
            ports.rangeSidechain->setConstant (0.0f);
        for (auto* follower : m_envelopeFollowers)
            follower->placeAt (at);

        refreshTransport();
        m_valueSmoothers->process (count);
        computeModulation (count);
        if (m_pluginState->getAutoSuspendLevel() == 0)
            processAudio (count);
        analyseRange (count);
        m_audioMath->advance (count);
        at += count;
    }
    if (m_joinWarmShare != nullptr)
        *m_joinWarmShare -= (at - from) * cost;
    // The transport back where it stood, the LFOs there; the followers' next range begins where the module's does.
    m_audioMath->advance ((int) (position - at));
    for (auto* follower : m_envelopeFollowers)
        follower->placeAt (end);
    retriggerAll();
    // The history went (a stop, a preparation): the module plays on from where it stands. Caught up, it plays the
    // present from here, or, still away, warms on from here with the next chunk.
    m_warmedUpTo = at < to || (at >= end && ! whileAway) ? -1 : at;
    m_warmingAtJoin = false;
}

bool FlexerProcessor::needsSidechainCopy() const noexcept
{
    // A module that delays the sidechain keeps its delay fed (the chain's sidechain leaves it delayed); otherwise
    // only the band chain's scope taps, while the module is shown, and followers on the sidechain read the copy.
    if (writesSidechain() || m_pluginState->getSelectedSection().flexerId == m_flexerId)
        return true;
    for (const auto* state : m_envelopeFollowerStates)
        if (state->useSidechain.getValue())
            return true;
    return false;
}

bool FlexerProcessor::needsDryCopy() const noexcept
{
    if (readsDrySignal())
        return true;
    for (const auto* state : m_envelopeFollowerStates)
        if (state->filterSetupIsFree.getValue())
            return true;
    return false;
}

//==============================================================================
bool FlexerProcessor::passesSource (const BandLfo& slot, const TimedEvent& event) const noexcept
{
    const auto& lfo = *slot.lfoState;
    const int source =
        timingOf (lfo) == OscControllerKestrelonLfo::timingNote ? 0 : static_cast<int> (lfo.triggerSource.getValue());
    return source <= 1 && event.delayed == source;
}

int FlexerProcessor::getDisplayedBand() const noexcept
{
    const auto& split = m_state.split;
    auto band = static_cast<int> (split.selectedBand.getValue());
    if (band == 0 && ! (split.lowFrequencyParameter.getValue() > 0.0f))
        band = 1;
    if (band == 2 && split.highFrequencyParameter.getValue() >= 1.0f)
        band = 1;
    return band;
}

void FlexerProcessor::handleTrigger (const TimedEvent& event) noexcept
{
    refreshTransport();
    const bool smoothing = m_pluginState->isTriggerSmoothingOn();
    const auto selected = m_pluginState->getSelectedSection();
    bool any = false;

    for (auto& section : m_sections)
        for (auto& slot : section->bands)
        {
            if (slot.lfo == nullptr)
                continue;

            auto& osc = slot.lfo->getOsc();
            auto& controller = slot.lfo->getController();
            const bool triggerable = controller.isTriggered();
            if (! passesSource (slot, event))
                continue;

            if (selected.flexerId == m_flexerId
                && selected.localSectionIndex == section->config->sectionId.localSectionIndex
                && slot.band == getDisplayedBand())
            {
                m_pluginState->toggleTriggerIndicator();
                // A restart of the shown LFO starts the oscilloscope's sweep again.
                if (m_oscilloscope != nullptr && triggerable)
                    m_oscilloscope->requestResync();
            }

            if (triggerable)
            {
                osc.setPhase (0.0);
                osc.start();
            }

            controller.getNoteController().setNote (event.note);
            retriggerLfo (slot, 1);

            if (triggerable && smoothing)
            {
                const bool needed = retriggerNeedsSmoothing (*section->config, slot.band);
                any = any || needed;
                if (needed && slot.triggerSmoother != nullptr && ! m_config->lookAhead)
                    slot.triggerSmoother->setTriggered();
            }
        }

    if (smoothing && any && m_outputTriggerSmoother != nullptr)
        m_outputTriggerSmoother->setTriggered (m_config->outputSmoothingDelay);
}

void FlexerProcessor::handleWaveFire (const TimedEvent& event) noexcept
{
    if (! juce::isPositiveAndBelow (event.index, AbstractFlexerStateAccess::numUserWaves))
        return;

    const auto target = m_pluginState->getUserWaveTarget (event.index);
    if (target.flexerId != m_flexerId)
        return;

    m_waveSet->queueModuleSlotUpdate ({ target.flexerId, target.localSectionIndex, target.band },
                                      { SelectedWaveId::userWaveGroup, event.index },
                                      true);
}

void FlexerProcessor::handlePreTrigger (const TimedEvent& event) noexcept
{
    for (auto& section : m_sections)
        for (auto& slot : section->bands)
        {
            if (slot.lfo == nullptr || slot.cubicTriggerSmoother == nullptr)
                continue;
            if (! slot.lfo->getController().isTriggered() || ! passesSource (slot, event))
                continue;

            const auto* wave = slot.port->waveData;
            if (wave == nullptr)
                continue;
            slot.cubicTriggerSmoother->trigger (
                TriggerSmootherModulationCubic::targetAtWaveStart (*wave,
                                                                   slot.lfo->getOsc().getFrequency(),
                                                                   m_transport.sampleRate));
        }
}

//==============================================================================
bool FlexerProcessor::keepsRunningWhileSuspending (const FlexerLfoState& lfo) noexcept
{
    const auto timing = timingOf (lfo);
    return triggerModeOf (lfo) != OscControllerKestrelonLfo::triggerFollowTransport
           || timing == OscControllerKestrelonLfo::timingHz || timing == OscControllerKestrelonLfo::timingNote
           || lfo.smoothing.getValue() > 0.2f;
}

void FlexerProcessor::applyPendingWaves() noexcept
{
    // While a save reads the tree the requests stay listed for the next chunk that may change it.
    if (! m_pluginState->maySavedStateChange())
        return;
    const bool smoothing = m_pluginState->isTriggerSmoothingOn();

    m_waveSet->applyPending (
        [this, smoothing] (WaveSlot& slot)
        {
            const auto id = slot.requestedWave;
            slot.requestedWave = SelectedWaveId::none();
            if (id.group < 0 || id.localIndex < 0 || slot.lfoState == nullptr || slot.config == nullptr)
                return;

            WaveStateModel* wave = nullptr;
            if (id.group == SelectedWaveId::userWaveGroup)
                wave = m_pluginState->getUserWave (id.localIndex);
            else if (const auto* factory = m_pluginState->getFactoryWaves())
                wave = factory->getWave (slot.config->sectionId, id.group - 1, id.localIndex);
            if (wave == nullptr)
                return;

            auto& lfo = *slot.lfoState;
            if (! sameWave (lfo.wave, *wave))
                if (auto* modifier = lfo.wave.getCurrentModifier())
                {
                    StateUpdateContext context;
                    modifier->assign (*wave, context);
                }

            if (slot.selectButton)
                lfo.selectedWaveButton.set (id);

            m_waveProcessor->renderNow (lfo.wave.getId());

            if (smoothing)
            {
                const auto index = slot.config->sectionId.localSectionIndex;
                for (auto& section : m_sections)
                    if (section->config->sectionId.localSectionIndex == index)
                        if (auto& smoother = section->bands[(std::size_t) slot.band].triggerSmoother)
                            smoother->setTriggered();
                if (m_outputTriggerSmoother != nullptr)
                    m_outputTriggerSmoother->setTriggered (0);
            }
        });
}

void FlexerProcessor::computeModulation (int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    applyPendingWaves();

    const int offset = m_latencyBefore + m_triggerLatency + getModulationLatency();
    const int level = m_pluginState->getAutoSuspendLevel();
    const bool smoothing = m_pluginState->isTriggerSmoothingOn();
    const bool constantLane = m_flexerId == DynamicsFlexerId || m_flexerId == LimiterFlexerId;

    for (auto& section : m_sections)
        for (auto& slot : section->bands)
        {
            if (slot.lfo == nullptr)
                continue;
            if (level == 1 && ! keepsRunningWhileSuspending (*slot.lfoState))
                continue;

            const int mode = level == 1 ? 2 : 0;
            auto& lane = slot.port->lane;
            slot.lfo->getController().process (slot.lfo->getOsc(), n, offset, mode);

            if (constantLane)
                lane.setConstant (1.0f);
            else
            {
                const int count = lane.isVarying() ? n : 1;
                float* values = lane.data();
                for (int i = 0; i < count; ++i)
                    values[i] = values[i] * 0.5f + 0.5f;
            }

            slot.port->fold (*section->config, level, n);

            if (level != 1)
            {
                if (slot.cubicTriggerSmoother != nullptr)
                    slot.cubicTriggerSmoother->process (n, smoothing, level);
                if (slot.triggerSmoother != nullptr)
                    slot.triggerSmoother->process (n, smoothing, level);
            }

            if (slot.smoothingFilter != nullptr)
                slot.smoothingFilter->process (n, level);
        }

    if (level != 1)
        runEnvelopeFollowers (n);
}

void FlexerProcessor::analyseRange (int numSamples) noexcept
{
    const int level = m_pluginState->getAutoSuspendLevel();
    if (level != 1 && m_outputTriggerSmoother != nullptr)
        m_outputTriggerSmoother->process (numSamples, m_pluginState->isTriggerSmoothingOn(), level);

    writeFollowerTrace (numSamples);

    // The shown section's modulation goes to the oscilloscope's modulation trace.
    if (auto* slot = getSelectedSlot();
        slot != nullptr && m_oscilloscope != nullptr && m_oscilloscope->canWrite (4) && m_state.on.getValue())
        m_oscilloscope->writeOscilloscopeLayer4 (slot->port->lane, numSamples);
}

BandLfo* FlexerProcessor::getSelectedSlot() noexcept
{
    const auto selected = m_pluginState->getSelectedSection();
    if (selected.flexerId != m_flexerId)
        return nullptr;
    for (auto& section : m_sections)
        if (section->config->sectionId.localSectionIndex == selected.localSectionIndex)
        {
            auto& slot = section->bands[(std::size_t) getDisplayedBand()];
            return slot.lfo != nullptr && slot.port != nullptr ? &slot : nullptr;
        }
    return nullptr;
}

void FlexerProcessor::followSelectedLfo() noexcept
{
    auto* slot = getSelectedSlot();
    if (slot == nullptr || m_oscilloscope == nullptr)
        return;
    const auto& osc = slot->lfo->getOsc();
    m_oscilloscope->setOscillator (&osc, &slot->lfo->getController());
    // While the section's follower rewrites the lane, the display does not follow the LFO's one-shot runs.
    bool followerOn = false;
    for (const auto* follower : m_envelopeFollowers)
        if (follower->getId()
            == static_cast<int> (m_flexerId) * 65536 + slot->band * 256
                   + m_pluginState->getSelectedSection().localSectionIndex)
            followerOn = follower->isActive();
    m_oscilloscope->m_followOscillator = ! followerOn;
    m_oscilloscope->followSweep (osc.getFrequency(), osc.getPhase(), osc.isOneShot());
}

//==============================================================================
void FlexerProcessor::retriggerLfo (BandLfo& slot, int mode) noexcept
{
    if (slot.lfo == nullptr)
        return;
    refreshTransport();
    slot.lfo->getController().retrigger (slot.lfo->getOsc(), mode, m_latencyBefore + m_triggerLatency);
    slot.lfo->getOsc().wrapPhase();
}

bool FlexerProcessor::retriggerNeedsSmoothing (const FlexerSectionConfig& row, int band) const noexcept
{
    const auto& split = m_state.split;
    switch (band)
    {
        case 0:
            if (! (split.lowFrequencyParameter.getValue() > 0.0f))
                return false;
            break;
        case 1:
            break;
        case 2:
            if (! (split.highFrequencyParameter.getValue() < 1.0f))
                return false;
            break;
        default:
            return false;
    }

    if (split.soloSelectedBand.getValue() && static_cast<int> (split.selectedBand.getValue()) != band)
        return false;

    for (const auto& section : m_sections)
    {
        if (section->config->sectionId.localSectionIndex != row.sectionId.localSectionIndex)
            continue;
        const auto& slot = section->bands[(std::size_t) band];
        if (slot.lfo == nullptr || slot.port == nullptr || slot.port->waveData == nullptr)
            return false;

        const auto& wave = *slot.port->waveData;
        const float start = wave.rendered && wave.samples != nullptr ? wave.samples->data[0] : wave.constantValue;
        return std::abs (slot.lfo->getOsc().getLastOutput() - start) >= 1e-10f;
    }
    return false;
}

bool FlexerProcessor::canSuspend() const noexcept
{
    for (const auto* follower : m_envelopeFollowers)
        if (follower->isActive() && ! follower->isSilent())
            return false;
    return ! hasTail();
}

void FlexerProcessor::addEnvelopeFollower (int band,
                                           const FlexerSectionConfig& row,
                                           FlexerPorts::SectionPorts& port,
                                           EnvelopeFollowerKestrelonState& state)
{
    if (! juce::isPositiveAndBelow (band, 3) || port.getEnvelopePorts() == nullptr)
        return;
    if (m_envelopeFollowerSlot == nullptr)
        m_envelopeFollowerSlot = std::make_unique<EnvelopeFollowerBandSlot>();

    EnvelopeFollowerProcessorKestrelon::Setup setup;
    setup.moduleInput = m_modulePorts.rangeDry;
    setup.sidechain = m_modulePorts.rangeSidechain;
    // The band chain hands each chunk's band buffer over; until then (and in a module without a chain) the band
    // buffer, or the module's signal.
    setup.bandInput =
        m_modulePorts.bandBuffers != nullptr ? m_modulePorts.bandBuffers + band : m_modulePorts.rangeSignal;
    setup.state = &state;
    setup.envelopePorts = port.getEnvelopePorts();
    setup.lane = &port.lane;
    setup.row = &row;
    setup.flexerId = static_cast<int> (m_flexerId);
    setup.band = band;
    setup.monitor = m_inputMonitoring;
    if (auto* pluginState =
            dynamic_cast<PluginState*> (getServiceProvider().findService<PluginStateBase> (ServiceDomain::audio)))
        setup.inputMonitoring = &pluginState->inputMonitoring;
    setup.sampleRate = m_audioMath->getSampleRate();

    // A sidechain detector is split at the module's own crossover frequencies.
    const auto crossover = getCrossoverPorts();
    if (m_modulePorts.modulePorts != nullptr)
    {
        setup.crossover = &crossover;
        setup.transport = &m_transport;
    }
    setup.oscilloscope = getServiceProvider().findService<OscilloscopeProcessor> (ServiceDomain::audio);
    setup.selection = m_pluginState;
    setup.module = this;
    if (auto* context = getServiceProvider().findService<KestrelonContext> (ServiceDomain::shared))
        setup.recentInput = &context->getRecentInput();
    setup.modulesBefore = &m_modulesBefore;
    if (auto* shared = getServiceProvider().findService<SharedObjects> (ServiceDomain::shared))
        setup.meters = &shared->getEnvelopeFollowerMeter (setup.flexerId, band, row.sectionId.localSectionIndex);

    auto follower = std::make_unique<EnvelopeFollowerProcessorKestrelon> (this, setup);
    follower->prepareTraceDelay();
    m_envelopeFollowers.push_back (follower.get());
    m_envelopeFollowerStates.push_back (&state);
    m_envelopeFollowerSlot->add (band, std::move (follower));

    if (m_followerRateListener == nullptr)
    {
        struct RateListener final : AbstractBroadcaster<SamplerateListener>::Listener
        {
            explicit RateListener (FlexerProcessor& owner)
                : m_owner (owner)
            {
            }
            void sampleRateChanged (double sampleRate) override
            {
                for (auto* follower : m_owner.m_envelopeFollowers)
                    follower->sampleRateChanged (sampleRate);
            }
            FlexerProcessor& m_owner;
        };
        m_followerRateListener = std::make_unique<RateListener> (*this);
        m_audioMath->addSampleRateListener (*m_followerRateListener);
    }
}

void FlexerProcessor::runEnvelopeFollowers (int numSamples) noexcept
{
    // A module without a band chain runs its followers here, on the module's signal; otherwise the chain runs them
    // on each band's input.
    if (m_envelopeFollowerSlot != nullptr && m_bandChain == nullptr && m_modulePorts.rangeSignal != nullptr)
        for (int band = 0; band < numBands; ++band)
            m_envelopeFollowerSlot->processBand (band, *m_modulePorts.rangeSignal, numSamples);
}

void FlexerProcessor::writeFollowerTrace (int numSamples) noexcept
{
    // The shown follower's detector signal goes to the oscilloscope's detector trace.
    const auto selected = m_pluginState->getSelectedSection();
    if (selected.flexerId != m_flexerId || m_oscilloscope == nullptr || ! m_oscilloscope->canWrite (3)
        || ! m_state.on.getValue())
        return;
    const auto shownId = static_cast<int> (m_flexerId) * 65536 + getDisplayedBand() * 256 + selected.localSectionIndex;
    for (auto* follower : m_envelopeFollowers)
        if (follower->getId() == shownId && follower->isActive())
            m_oscilloscope->writeLayer (3, follower->getDetector(), numSamples);
}

void FlexerProcessor::rephaseLfos() noexcept
{
    for (auto& section : m_sections)
        for (auto& slot : section->bands)
            retriggerLfo (slot, 2);
}

void FlexerProcessor::restartLfos() noexcept
{
    for (auto& section : m_sections)
        for (auto& slot : section->bands)
        {
            if (slot.triggerSmoother != nullptr)
                slot.triggerSmoother->reset();
            if (slot.cubicTriggerSmoother != nullptr)
                slot.cubicTriggerSmoother->reset();
            retriggerLfo (slot, 2);
        }
    if (m_outputTriggerSmoother != nullptr)
        m_outputTriggerSmoother->reset();
}

void FlexerProcessor::resetSmoothing (bool keepRunningSections) noexcept
{
    for (auto& section : m_sections)
        for (auto& slot : section->bands)
        {
            if (slot.smoothingFilter != nullptr
                && ! (keepRunningSections && slot.lfoState != nullptr && keepsRunningWhileSuspending (*slot.lfoState)))
                slot.smoothingFilter->reset();
            if (slot.triggerSmoother != nullptr)
                slot.triggerSmoother->reset();
            if (slot.cubicTriggerSmoother != nullptr)
                slot.cubicTriggerSmoother->reset();
        }
    if (m_outputTriggerSmoother != nullptr)
        m_outputTriggerSmoother->reset();
    m_valueSmoothers->resetAll();
}

void FlexerProcessor::reset() noexcept
{
    m_joinWarmPending = true;
    m_playedSinceReset = false;
    m_warmedUpTo = -1;
    for (auto& section : m_sections)
        for (auto& slot : section->bands)
            if (slot.lfo != nullptr)
            {
                slot.lfo->getOsc().reset();
                slot.lfo->getController().reset();
            }

    resetSmoothing (false);
    // The band chain resets the followers in its slot; without a chain they are reset here.
    if (m_bandChain != nullptr)
    {
        if (! keepsBandChainAtReset())
            m_bandChain->reset();
    }
    else if (m_envelopeFollowerSlot != nullptr)
        m_envelopeFollowerSlot->reset();
    resetModule();
    m_events.clear();
    m_waveSet->reset();
}

#include "engine/AudioProcessor.h"

#include "engine/KestrelonContext.h"
#include "engine/OscilloscopeProcessor.h"

#include "core/Event.h"
#include "core/EventDispatcher.h"
#include "core/EventFactory.h"
#include "core/HostInfo.h"
#include "core/Notifications.h"

#include "core/Preferences.h"
#include "document/PluginStateMetaData.h"
#include "dsp/AbstractValueSmootherProcessor.h"
#include "dsp/AbstractWaveProcessor.h"
#include "dsp/LatencyCompensationDelay.h"
#include "dsp/SampleDelay.h"
#include "dsp/Wave.h"
#include "dsp/WaveData.h"
#include "engine/AbstractAudioTriggerProcessor.h"
#include "engine/AllPorts.h"
#include "engine/AudioMath.h"
#include "engine/BandLinking.h"
#include "engine/DawParameterHandler.h"
#include "engine/FlexerProcessor.h"
#include "engine/Flexers.h"
#include "engine/InputMonitoringProcessor.h"
#include "engine/KestrelonPluginStateConsistencyService.h"
#include "engine/MasterVolume.h"
#include "engine/PassThroughFlexerProcessor.h"
#include "engine/ProcessingOrder.h"
#include "engine/ProductFactory.h"
#include "engine/SharedObjects.h"
#include "engine/SpectrumProcessor.h"
#include "engine/StartupPreset.h"
#include "engine/WaveSet.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerCatalogue.h"
#include "model/FlexerSectionState.h"
#include "model/PluginState.h"
#include "modules/ModuleProcessors.h"
#include "state/MultiStateListener.h"
#include "state/StateModelUpdateFactory.h"
#include "tables/PreferenceKeys.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <utility>

namespace AudioProcessorDetail
{
/** Whether no sample's magnitude exceeds the threshold (NaN does not), eight samples to a test. */
bool isQuiet (const float* samples, int n, float threshold) noexcept
{
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 limit = _mm_set1_ps (threshold);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128 a = _mm_and_ps (_mm_loadu_ps (samples + i), magnitude);
        const __m128 b = _mm_and_ps (_mm_loadu_ps (samples + i + 4), magnitude);
        if (_mm_movemask_ps (_mm_or_ps (_mm_cmpgt_ps (a, limit), _mm_cmpgt_ps (b, limit))) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (std::abs (samples[i]) > threshold)
            return false;
    return true;
}
} // namespace AudioProcessorDetail

namespace
{
/** The module that joins a take-over ahead of the order the latency follows, once it has what it sounds with. */
constexpr FlexerId joinsAheadOfTheOrder = ReverbFlexerId;

bool isActive (const PluginState& state, FlexerId id)
{
    const auto* module = state.getFlexerState (id);
    return module != nullptr && module->visible.getValue() && module->on.getValue();
}

/** Whether an active module of the state has an audio-triggered LFO: what "audioTriggering"/"active" follows. */
bool asksForAudioTriggering (const PluginState& state)
{
    for (const auto id : ProcessingOrder::getStandardIds())
    {
        const auto* module = state.getFlexerState (id);
        if (module == nullptr || ! isActive (state, id))
            continue;
        for (const auto& row : getFlexerConfig (id).sections)
            for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                if (const auto* bandState = module->getBandState (band))
                    if (const auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                        if (section->lfo.timingMode.getValue() != LfoTimingMode::Note
                            && section->lfo.triggerMode.getValue() != LfoTriggerMode::Free
                            && section->lfo.triggerSource.getValue() == LfoTriggerSource::Audio)
                            return true;
    }
    return false;
}

/** A varying port whose first samples are all within +-1e-9 becomes the constant zero block. */
void makeConstantWhenSilent (StereoPort& port, int length) noexcept
{
    if (length <= 0 || ! port.isVarying())
        return;
    if (AudioProcessorDetail::isQuiet (port.getChannel (0), length, 1.0e-9f)
        && AudioProcessorDetail::isQuiet (port.getChannel (1), length, 1.0e-9f))
        port.setConstant (0.0f);
}

/** Whether a band of a module can carry signal: the low band only above a low split of 0, the high band only below
    a high split of 1. */
bool isBandPresent (const FlexerStateBase& module, int band) noexcept
{
    if (band == 0)
        return module.split.lowFrequencyParameter.getValue() > 0.0f;
    if (band == 2)
        return module.split.highFrequencyParameter.getValue() < 1.0f;
    return true;
}

std::uint32_t addSaturating (std::uint32_t count, int length) noexcept
{
    const auto added = static_cast<std::uint64_t> (count) + static_cast<std::uint64_t> (std::max (0, length));
    return static_cast<std::uint32_t> (std::min<std::uint64_t> (added, 0xffffffffu));
}

/** How long the modules must have heard silence before a rest for waking to go on with what they hold: well beyond
    the reach of the pitch engines' windows, the longest that counts no tail. */
constexpr double heardSilenceSeconds = 0.5;

/** The base latency Drive always counts, whatever its own processing needs. */
constexpr int constantBaseLatency = 16;

/** Hands the audio domain's action events to the processor. */
class ProcessorActionResponder final : public EventResponder
{
public:
    ProcessorActionResponder (const ServiceProvider& services, AudioProcessor& processor)
        : EventResponder (services, ServiceDomain::audio)
        , m_processor (processor)
    {
        if (auto* dispatcher = getDispatcher())
            for (const int id : { AudioProcessorBase::resourcesReleasedAction,
                                  AudioProcessorBase::transportStartedAction,
                                  AudioProcessorBase::transportStoppedAction })
                dispatcher->addResponder (this, id);
    }

    void respond (const Event& event) override
    {
        if (event.kind == Event::actionKind)
            m_processor.handleActionEvent (event.id);
    }

private:
    AudioProcessor& m_processor;
};
} // namespace

//==============================================================================
int AudioProcessor::computeRequestedLatency (const PluginState& state,
                                             const Flexers& flexers,
                                             const AbstractAudioTriggerProcessor* trigger)
{
    const auto drive = isActive (state, DriveFlexerId);
    int latency = state.useConstantBaseLatency.getValue() && ! drive ? constantBaseLatency : 0;
    // A document on its way to the audio side has not had its "active" worked out yet: it is found from its LFOs, as
    // the audio side finds it once the document is there.
    if (trigger != nullptr && asksForAudioTriggering (state))
        latency += trigger->getDetectionLatencyFor (static_cast<int> (state.audioTriggering.algorithm.getValue()))
                   + trigger->getAlignmentDelay();
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto flexerId = static_cast<FlexerId> (id);
        if (! getFlexerConfig (flexerId).available || ! isActive (state, flexerId))
            continue;
        if (flexerId == DriveFlexerId)
            latency += constantBaseLatency;
        else if (auto* processor = flexers.get (id))
            latency += processor->getLatencyFor (state);
    }
    return latency;
}

//==============================================================================
AudioProcessor::AudioProcessor()
    : AudioProcessor (std::unique_ptr<ProductFactory>())
{
}

AudioProcessor::AudioProcessor (std::unique_ptr<ProductFactory> factory)
    : AudioProcessorBase (factory != nullptr ? std::move (factory) : std::make_unique<ProductFactory>())
{
    const auto& provider = getServiceProvider();
    m_state = static_cast<PluginState*> (provider.getService<PluginStateBase> (ServiceDomain::audio));
    m_ports = static_cast<AllPorts*> (provider.getService<AllPortsBase> (ServiceDomain::audio));
    m_flexers = provider.getService<Flexers> (ServiceDomain::shared);
    m_sharedObjects = provider.getService<SharedObjects> (ServiceDomain::shared);
    m_startupPreset = provider.getService<StartupPreset> (ServiceDomain::shared);
    m_context = provider.findService<KestrelonContext> (ServiceDomain::shared);
    m_audioTrigger = provider.findService<AbstractAudioTriggerProcessor> (ServiceDomain::audio);
    m_oscilloscope = provider.findService<OscilloscopeProcessor> (ServiceDomain::audio);
    if (m_audioTrigger != nullptr)
        m_audioTrigger->setEventList (&m_events);

    m_inputPort = &m_ports->getStereoPort (AllPorts::inputPort);
    m_sidechainPort = &m_ports->getStereoPort (AllPorts::sidechainPort);
    m_outputPort = &m_ports->getStereoPort (AllPorts::chainPort);
    m_events.reserve (4096);

    if (m_state->useConstantBaseLatency.getValue())
        setRequestedLatency (constantBaseLatency);
    allocateDelayLines();

    createTriggerNotificationBrokers();
    createFlexers();
    createHostParameters();

    m_spectrum = std::make_unique<SpectrumProcessor> (*m_sharedObjects);

    m_actionResponder = std::make_unique<ProcessorActionResponder> (provider, *this);
    registerStateListeners();
    getReferences().audioMath->addSampleRateListener (*this);

    postInit();
    if (m_parameters != nullptr)
    {
        m_parameters->takeValuesFromState (true);
        // A user's own start-up document sets the values; the host's defaults stay the product's.
        takeHostDefaultsFromBuiltInState();

        // A new program name (a load, a rename in the editor) is a program change for the host.
        if (auto* live = getReferences().messageState)
        {
            auto& metaData = live->getMetaData();
            m_ownedObjects.push_back (metaData.programName.createFunctionListener (
                [this, &metaData] (StateUpdateContext context) {
                    m_parameters->reportProgramNameChange (context, static_cast<int> (metaData.requester.getValue()));
                }));
        }
    }

    // "UseConstantBaseLatency": empty or "Y" is on.
    const auto preference = getReferences().preferences->getValue (PreferenceKeys::useConstantBaseLatency());
    // A preference, not an edit: the document does not become dirty.
    const auto context = StateUpdateContext::make (m_state->useConstantBaseLatency.getDefaultChangeKind())
                             .withFlags (StateUpdateContext::noDirtyBit);
    m_state->useConstantBaseLatency.set (PreferenceKeys::readUseConstantBaseLatency (preference), context);
}

AudioProcessor::~AudioProcessor()
{
    // Held until the last base is gone: no timer or posted call of the plug-in's runs while the services go. A
    // message thread busy with a job that is not the plug-in's (one of the host's, or a call JUCE's wrapper makes into
    // the host on its own) is not waited for: the take-down goes on beside it. A job of the plug-in's is waited for,
    // also while it stands inside a call into the host: that call was made from the plug-in's own code (a parameter's
    // gesture or edit, a display report), which goes on with the parameter and JUCE's listener list as soon as the
    // host lets it return, so nothing here may be freed before it is back. Should the host hold the lock that call
    // waits for all through the destruction, no choice is safe: the wait then ends at the last-resort bound (logged)
    // and the take-down goes on, as it would have to anyway.
    holdMessageThread();
    m_actionResponder.reset();
    getProductFactory().teardownHook();
    if (auto* queue = getReferences().audioTaskQueue; queue != nullptr && m_deferredUpdates != nullptr)
        queue->removePostTask (m_deferredUpdates, true);
    m_bandLinking.reset();
    m_listeners.clear();
}

void AudioProcessor::takeHostDefaultsFromBuiltInState()
{
    auto* transmitter = getReferences().stateTransmitter;
    if (transmitter == nullptr || ! transmitter->hasCustomDefaultSource())
        return;
    auto builtIn = transmitter->loadDocument (transmitter->getBuiltInDefaultSource());
    if (builtIn.success && builtIn.state != nullptr)
        m_parameters->takeDefaultsFrom (*m_state, *builtIn.state);
}

void AudioProcessor::createFlexers()
{
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto flexerId = static_cast<FlexerId> (id);
        const auto& record = getFlexerConfig (flexerId);
        auto* state = m_state->getFlexerState (flexerId);
        auto* modulePorts = m_ports->getModulePorts (id);
        if (! record.available || state == nullptr || modulePorts == nullptr)
            continue;

        FlexerProcessor::Ports ports;
        ports.chain = &m_ports->getStereoPort (AllPorts::chainPort);
        ports.sidechain = &m_ports->getStereoPort (AllPorts::sidechainPort);
        ports.rangeDry = &m_ports->getStereoPort (AllPorts::moduleDryPort);
        ports.rangeSidechain = &m_ports->getStereoPort (AllPorts::moduleSidechainPort);
        ports.rangeSignal = &m_ports->getStereoPort (AllPorts::moduleWorkPort);
        for (int band = 0; band < 3; ++band)
            ports.sections[static_cast<size_t> (band)] = &modulePorts->band (band).sections;
        ports.modulePorts = modulePorts;
        ports.masterMix = &m_ports->getMasterMixPort().buffer;
        ports.bandBuffers = m_ports->getBandBuffersA().data();

        // Each module's own processor replaces the pass-through one as the modules land.
        auto processor = createModuleProcessor (flexerId, this, ports, record, *state);
        if (processor == nullptr)
            processor = std::make_shared<PassThroughFlexerProcessor> (this, ports, record, *state);
        m_flexers->add (flexerId, std::move (processor));
    }
    m_flexers->ready = true;
}

//==============================================================================
bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto& input = layout.getMainInputChannelSet();
    const auto& output = layout.getMainOutputChannelSet();
    if (input != output || input.size() < 1 || input.size() > 2)
        return false;
    return layout.inputBuses.size() < 2 || layout.inputBuses.getReference (1).size() <= 2;
}

void AudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Any host thread: everything below is audio-side, kept from the block call and the timer by the callback lock.
    const juce::ScopedLock lock (getCallbackLock());
    AudioProcessorBase::prepareToPlay (sampleRate, maximumBlockSize);
    m_restartCosts.fill (0.0); // histories are sized by the rate: the modules' reset times are taken afresh
    allocateDelayLines();
    if (auto* monitoring = dynamic_cast<InputMonitoringProcessor*> (getReferences().inputMonitoring))
        monitoring->prepare (getBusesLayout(), sampleRate, maximumBlockSize);
    updateLatency();
    // No block plays during a preparation: what a reset (a release, a host's reset) left for the chunks is carried
    // out here at once, so that the first block plays from its first sample, alike at every block size.
    finishModuleRestarts();
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    m_chunkStartTicks = juce::Time::getHighResolutionTicks();
    m_processedSinceReset = true;
    AudioProcessorBase::processBlock (buffer, midi);
}

void AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    m_processedSinceReset = true;
    AudioProcessorBase::processBlockBypassed (buffer, midi);
}

bool AudioProcessor::isPreparingFiles() const noexcept
{
    return m_context != nullptr && m_context->isPreparingFiles();
}

void AudioProcessor::sampleRateChanged (double)
{
    updateLatency();
}

void AudioProcessor::allocateDelayLines()
{
    const auto rate = getReferences().audioMath->getSampleRate();
    const auto span = static_cast<int> (std::ceil (juce::jmax (0.0, rate) * AudioMath::lookAheadSeconds));
    m_pad.allocate (this, m_ports->getStereoPort (AllPorts::chainPort), span);
    if (m_context != nullptr)
        m_context->getRecentInput().prepare (rate);
}

void AudioProcessor::scheduleModuleRestarts (PendingRestart kind) noexcept
{
    if (m_flexers == nullptr)
        return;
    for (int id = 0; id < numFlexerIds; ++id)
        if (m_flexers->get (id) != nullptr)
        {
            auto& pending = m_pendingRestarts[static_cast<size_t> (id)];
            pending = std::max (pending, kind);
            m_restartsPending = true;
        }
}

double AudioProcessor::expectedRestartCost (FlexerId id) const noexcept
{
    // Until a module's reset has been timed it is expected to cost what the largest histories cost at this rate
    // (they grow with the rate): about 100 us at 192 kHz.
    const auto measured = m_restartCosts[static_cast<size_t> (id)];
    if (measured > 0.0)
        return measured;
    const auto rate = getReferences().audioMath != nullptr ? getReferences().audioMath->getSampleRate() : 48000.0;
    return 100.0e-6 * juce::jmax (1.0, rate) / 192000.0;
}

void AudioProcessor::restartModule (FlexerId id) noexcept
{
    auto& pending = m_pendingRestarts[static_cast<size_t> (id)];
    const auto kind = pending;
    pending = PendingRestart::none;
    auto* processor = m_flexers->get (id);
    if (processor == nullptr || kind == PendingRestart::none)
        return;
    const auto start = juce::Time::getHighResolutionTicks();
    processor->reset();
    m_restartCosts[static_cast<size_t> (id)] =
        juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
}

bool AudioProcessor::continueModuleRestarts (int length) noexcept
{
    // A quarter of the chunk's time is the most an audio-thread operation may take; the resets take at most a fifth,
    // leaving the block's other work its share. The engine's histories and each module's reset are one step each:
    // the first always runs, the next only where its expected cost still fits.
    const auto rate = getReferences().audioMath != nullptr ? getReferences().audioMath->getSampleRate() : 48000.0;
    const auto budget = 0.2 * static_cast<double> (juce::jmax (1, length)) / juce::jmax (1.0, rate);
    // Counted from the chunk's start: in a block with controller 123 the reset's immediate part counts too.
    const auto start = m_chunkStartTicks;
    bool doneAny = false;
    const auto fits = [&] (FlexerId id)
    {
        const auto spent = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        return ! doneAny || spent + expectedRestartCost (id) <= budget;
    };

    // The engine's own histories first: the output pad, the scope traces, the audio trigger's look-ahead delays.
    if (m_engineResetPending)
    {
        restartEngine();
        doneAny = true;
    }

    // The active modules first, in the order they sound: the output waits for them.
    bool activeWaiting = false;
    for (int index = 0; index < m_processingOrderSize; ++index)
    {
        const auto id = m_processingOrder[static_cast<size_t> (index)];
        if (m_pendingRestarts[static_cast<size_t> (id)] == PendingRestart::none || ! isActive (*m_state, id))
            continue;
        if (! fits (id))
        {
            activeWaiting = true;
            break;
        }
        restartModule (id);
        doneAny = true;
    }

    // The modules out of the chain owe nothing: a module that joins the chain is reset as it joins.
    if (! activeWaiting)
        m_pendingRestarts.fill (PendingRestart::none);
    m_restartsPending = activeWaiting;
    // A chunk that carried resets out stays silent as well, so that no block has both the resets and the modules'
    // processing.
    return activeWaiting || doneAny;
}

void AudioProcessor::restartEngine() noexcept
{
    m_engineResetPending = false;
    m_pad.clear();
    if (m_oscilloscope != nullptr)
        m_oscilloscope->clearTraces();
    if (m_audioTrigger != nullptr)
        m_audioTrigger->reset();
}

void AudioProcessor::finishModuleRestarts() noexcept
{
    if (m_engineResetPending)
        restartEngine();
    if (m_restartsPending)
    {
        for (int index = 0; index < m_processingOrderSize; ++index)
            if (const auto id = m_processingOrder[static_cast<size_t> (index)];
                m_pendingRestarts[static_cast<size_t> (id)] != PendingRestart::none && isActive (*m_state, id))
                restartModule (id);
        // As in the chunks: a module out of the chain is reset as it joins.
        m_pendingRestarts.fill (PendingRestart::none);
        m_restartsPending = false;
    }
    // What those resets, or a module's own restart (a new rate, a new mode), left for the modules' next blocks.
    for (int id = 0; id < numFlexerIds; ++id)
        if (auto* processor = m_flexers->get (id))
            processor->finishRestart();
}

void AudioProcessor::reset()
{
    AudioProcessorBase::reset();
    if (! m_processedSinceReset)
        return;
    m_processedSinceReset = false;
    m_events.clear();
    m_silentOutputCount = 0;
    m_silentInputCount = 0;
    m_suspendCount = 0;
    // Clearing every history together takes longer than a short block at a high rate: the engine's own and the
    // modules' resets are spread over the following chunks, which stay silent until the active modules have started
    // afresh.
    m_engineResetPending = true;
    m_restartsPending = true;
    scheduleModuleRestarts (PendingRestart::reset);
    if (m_context != nullptr)
        m_context->getRecentInput().interrupt();
}

void AudioProcessor::handleActionEvent (int actionId) noexcept
{
    switch (actionId)
    {
        case resourcesReleasedAction:
            reset();
            break;
        case transportStartedAction:
            restartAllLfos();
            if (m_audioTrigger != nullptr)
                m_audioTrigger->reset();
            break;
        case transportStoppedAction:
            if (auto* host = getReferences().hostInfo; host != nullptr && host->warnOnLatencyChange)
                postNotification (false, latencyChangedNotification);
            break;
        default:
            break;
    }
}

int AudioProcessor::getRequestedLatencyOf (const AbstractDocumentState& document) const noexcept
{
    const auto* state = dynamic_cast<const PluginState*> (&document);
    if (state == nullptr || m_flexers == nullptr)
        return -1;
    return computeRequestedLatency (*state, *m_flexers, m_audioTrigger);
}

void AudioProcessor::latencyChanged() noexcept
{
    // Some hosts do not follow a latency change during playback: the user is told to restart the transport.
    auto* host = getReferences().hostInfo;
    if (host != nullptr && host->warnOnLatencyChange && getReferences().audioMath->isPlaying())
        postNotification (true, latencyChangedNotification);
}

void AudioProcessor::rephaseAllLfos() noexcept
{
    for (const auto id : ProcessingOrder::getStandardIds())
        if (auto* processor = m_flexers->get (id))
            processor->rephaseLfos();
}

void AudioProcessor::restartAllLfos() noexcept
{
    for (const auto id : ProcessingOrder::getStandardIds())
        if (auto* processor = m_flexers->get (id))
            processor->restartLfos();
}

void AudioProcessor::postNotification (bool show, int notificationType) noexcept
{
    if (auto* events = getServiceProvider().findService<EventFactory> (ServiceDomain::shared))
        events->post (
            IntEvent (show ? EventIds::raiseNotification : EventIds::clearNotification, notificationType, 0, false),
            nullptr);
}

void AudioProcessor::processBypassedChunk (juce::AudioBuffer<float>& buffer,
                                           juce::MidiBuffer& midi,
                                           int offset,
                                           int length) noexcept
{
    // The modules play on under the bypass, whose dry signal replaces their output: their histories stay current, so
    // that leaving the bypass fades into the sound they are playing rather than into emptied delays and a pitch
    // engine starting cold. It costs what processing costs (the plug-in still suspends itself on silence).
    processChunk (buffer, midi, offset, length);
}

void AudioProcessor::handleMidiInput (juce::MidiBuffer& midi, int) noexcept
{
    m_processedSinceReset = true;
    const bool fireWaves = m_state->fireWavesViaMidi.getValue();
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        const auto time = metadata.samplePosition;
        if (message.isNoteOff (true))
        {
            insertSortedEvent (m_events,
                               TimedEvent{ time, TimedEvent::noteOff, message.getNoteNumber(), 0, 0.0f, 0, -1 });
        }
        else if (message.isNoteOn (false))
        {
            const auto note = message.getNoteNumber();
            const auto pitchClass = note % 12;
            if (! fireWaves || pitchClass == 0)
                insertSortedEvent (
                    m_events,
                    TimedEvent{ time, TimedEvent::noteTrigger, note, message.getVelocity(), 0.0f, 0, -1 });
            else if (pitchClass <= 9)
                insertSortedEvent (m_events,
                                   TimedEvent{ time, TimedEvent::fireUserWave, 0, 0, 0.0f, 0, pitchClass - 1 });
        }
        else if (message.isController() && message.getControllerNumber() == 123)
        {
            reset();
        }
    }
}

void AudioProcessor::consumeEvents (int numSamples) noexcept
{
    auto write = m_events.begin();
    for (auto read = m_events.begin(); read != m_events.end(); ++read)
        if (read->offset >= numSamples)
        {
            *write = *read;
            write->offset -= numSamples;
            ++write;
        }
    m_events.erase (write, m_events.end());
}

//==============================================================================
void AudioProcessor::updateLatency() noexcept
{
    if (m_state == nullptr || m_flexers == nullptr)
        return;
    setRequestedLatency (computeRequestedLatency (*m_state, *m_flexers, m_audioTrigger));
    // MIDI-sourced triggers wait for the audio trigger's look-ahead so that both kinds line up.
    const auto triggerLatency = m_audioTrigger != nullptr && m_state->audioTriggering.active.getValue()
                                    ? m_audioTrigger->getDetectionLatency() + m_audioTrigger->getAlignmentDelay()
                                    : 0;

    // Each module learns the latency of the active modules before it.
    m_processingOrderSize = ProcessingOrder::fillProcessingOrder (*m_state, m_processingOrder);
    int before = 0, modulesBefore = 0, reshapingBefore = 0;
    for (int index = 0; index < m_processingOrderSize; ++index)
    {
        const auto id = m_processingOrder[static_cast<size_t> (index)];
        auto* processor = m_flexers->get (id);
        if (processor == nullptr)
            continue;
        processor->setLatencyBefore (before);
        processor->setModulesBefore (modulesBefore);
        processor->setReshapingModulesBefore (reshapingBefore);
        processor->setJoinWarmShare (&m_joinWarmShare);
        processor->setTriggerLatency (triggerLatency);
        if (isActive (*m_state, id))
        {
            before += processor->getLatency();
            ++modulesBefore;
            reshapingBefore += processor->passesItsInputAlong() ? 0 : 1;
        }
    }

    // The pad keeps Drive's share of the latency at exactly 16 samples: 16 less Drive's own latency while it is
    // active, 16 while it is off and the constant base latency is on.
    const auto& driveState = *m_state->getFlexerState (DriveFlexerId);
    if (driveState.visible.getValue() && driveState.on.getValue())
    {
        const auto* drive = m_flexers->get (DriveFlexerId);
        m_padAmount = juce::jmax (0, constantBaseLatency - (drive != nullptr ? drive->getLatency() : 0));
        m_padApplies = true;
    }
    else
    {
        m_padAmount = m_state->useConstantBaseLatency.getValue() ? constantBaseLatency : 0;
        m_padApplies = m_state->useConstantBaseLatency.getValue();
    }

    aimOscilloscope();
}

void AudioProcessor::processChunk (juce::AudioBuffer<float>& buffer,
                                   juce::MidiBuffer& midi,
                                   int offset,
                                   int length) noexcept
{
    // Monitoring lines its signal up with the latency the host compensates; the modules set their tap later.
    if (auto* monitoring = getReferences().inputMonitoring)
    {
        monitoring->setTotalLatency (getProcessingLatency());
        monitoring->setTapLatency (0);
    }
    readInputIntoPorts (buffer, offset, length);
    if (auto* smoothers = getReferences().valueSmoothers)
        smoothers->process (length);

    auto& input = m_ports->getStereoPort (AllPorts::inputPort);
    auto& sidechain = m_ports->getStereoPort (AllPorts::sidechainPort);
    auto& chain = m_ports->getStereoPort (AllPorts::chainPort);

    // After a reset of the whole plug-in the modules start afresh a few per chunk; until the active ones have, the
    // chunk is silent and its events lapse.
    if (offset > 0)
        m_chunkStartTicks = juce::Time::getHighResolutionTicks();
    // The joins' warm-ups share a part of each host block's time.
    if (offset == 0)
        m_joinWarmShare = FlexerProcessor::joinWarmShareOf (buffer.getNumSamples());
    if (m_restartsPending && continueModuleRestarts (length))
    {
        chain.setConstant (0.0f);
        m_silentOutputCount = addSaturating (m_silentOutputCount, length);
        writePortsToOutput (buffer, offset, length);
        consumeEvents (length);
        m_modulesRestarted = true;
        return;
    }
    // The modules' generators count the transport from the first chunk they play after starting afresh.
    if (std::exchange (m_modulesRestarted, false))
        getReferences().audioMath->markModulesStarted();
    makeConstantWhenSilent (input, length);
    makeConstantWhenSilent (sidechain, length);

    // Auto-suspension: a silent plug-in skips module audio (level 1), then everything (level 2).
    if (const auto level = decideAutoSuspendLevel(); level >= 0)
        m_state->autoSuspendLevel.set (static_cast<Defs::AutoSuspendLevel> (level));
    const auto level = m_state->autoSuspendLevel.getValue();
    // How long the modules' band chains have heard nothing but silence (they run only while processing).
    if (level == Defs::AutoSuspendLevel::processing)
        m_silentInputCount =
            input.isVarying() || sidechain.isVarying() ? 0 : addSaturating (m_silentInputCount, length);
    if (level == Defs::AutoSuspendLevel::suspended)
    {
        consumeEvents (length);
        return;
    }
    if (level == Defs::AutoSuspendLevel::aboutToSuspend)
        m_suspendCount = addSaturating (m_suspendCount, length);

    // A jump of the host position (once per host block): every oscillator takes its place at the new position;
    // the smoothers glide on.
    if (offset == 0 && getReferences().audioMath->getPpqJump() != 0.0)
        rephaseAllLfos();

    // The audio trigger adds its events before the modules run and delays both inputs by its look-ahead; while the
    // modules' audio is suspended it rests.
    if (m_audioTrigger != nullptr && level == Defs::AutoSuspendLevel::processing)
    {
        m_audioTrigger->setMidiOutputOffset (
            getProcessingLatency() - (m_audioTrigger->getDetectionLatency() + m_audioTrigger->getAlignmentDelay()));
        m_audioTrigger->process (midi, offset, length);
        // The trigger expands both inputs to delay them; what comes out of its delays silent is constant again.
        makeConstantWhenSilent (input, length);
        makeConstantWhenSilent (sidechain, length);
    }

    if (input.isVarying())
    {
        std::copy_n (input.getChannel (0), length, chain.getChannel (0));
        std::copy_n (input.getChannel (1), length, chain.getChannel (1));
        chain.setVarying (true);
    }
    else
    {
        chain.setConstant (0.0f);
        chain.getChannel (0)[0] = input.getChannel (0)[0];
        chain.getChannel (1)[0] = input.getChannel (1)[0];
    }

    // The chain's input is kept while the modules play it, as a Time module first in the chain records it: a stop
    // ends its history, a chunk whose module audio is suspended passes it by.
    if (m_context != nullptr)
    {
        auto& recent = m_context->getRecentInput();
        if (! getReferences().audioMath->isPlaying())
            recent.interrupt();
        else if (level == Defs::AutoSuspendLevel::processing)
            recent.write (chain, length);
    }

    // The modules hear before they play whether the chunk lies in a switch's take-over (the document partly assigned),
    // and which chunk is the first after a switch was taken over whole.
    const bool taking = isTakingSwitch();
    if (std::exchange (m_wasTakingSwitch, taking) != taking)
        for (const auto id : ProcessingOrder::getStandardIds())
            if (auto* processor = m_flexers->get (id))
            {
                processor->setTakingSwitch (taking);
                if (taking)
                    continue;
                processor->switchTaken();
                // A module that left the chain inside the take-over played on to the take: its tail goes now.
                if (std::exchange (m_tailClearAtTake[static_cast<size_t> (id)], false)
                    && ! m_state->getFlexerState (id)->visible.getValue())
                    processor->clearTail();
            }

    // Inside a switch's take-over the chain plays on as it stood before it, the modules that leave with the switch
    // included (at the floor), until the block that takes the switch whole: there the leaving modules stop and the
    // joining ones that warm over the recent input start, at the same sample, with no silence between. A joining
    // module that does not warm plays from the chunk the order the latency follows holds it in, behind the modules
    // that stay before it there and ahead of the leaving ones. That order is worked out once the whole document is
    // in: a room joins before it, from the chunk it has what it sounds with in the new document, its whole state (its
    // switch comes ahead of its bands' settings in the tree) and its lanes' waves (which the switch renders first),
    // where the new document's order as far as its tree is in places it; it rings from the recent input and starts
    // again at the take. (Joined only with that order, a room the old document did not show left the output exactly
    // silent where the input fell silent inside a long take-over, until the take. A Time module joined before it read
    // the past it is handed off its own level for a second.)
    const auto joinable = [this, taking] (FlexerId id)
    { return isActive (*m_state, id) && (! taking || id != joinsAheadOfTheOrder || isReadyToJoin (id)); };
    if (! taking)
    {
        m_playedOrderSize = 0;
        for (int index = 0; index < m_processingOrderSize; ++index)
            if (const auto id = m_processingOrder[static_cast<size_t> (index)]; isActive (*m_state, id))
                m_playedOrder[static_cast<size_t> (m_playedOrderSize++)] = id;
    }
    m_chunkOrder = m_playedOrder;
    m_chunkOrderSize = m_playedOrderSize;
    if (taking)
    {
        std::array<FlexerId, numFlexerIds> order{};
        const auto orderBegin = order.begin();
        const auto orderEnd = orderBegin + ProcessingOrder::fillProcessingOrder (*m_state, order);
        for (auto index = 0; index < orderEnd - orderBegin; ++index)
        {
            const auto id = order[static_cast<size_t> (index)];
            auto* processor = m_flexers->get (id);
            const auto chunkEnd = m_chunkOrder.begin() + m_chunkOrderSize;
            const auto latencyOrderEnd = m_processingOrder.begin() + m_processingOrderSize;
            const bool early = std::find (m_processingOrder.begin(), latencyOrderEnd, id) == latencyOrderEnd;
            if (processor == nullptr || processor->getJoinWarmSeconds() > 0.0 || (early && id != joinsAheadOfTheOrder)
                || std::find (m_chunkOrder.begin(), chunkEnd, id) != chunkEnd
                || m_chunkOrderSize >= static_cast<int> (m_chunkOrder.size()) || ! joinable (id))
                continue;
            // Right after the last module that stays and that the processing order places before it: ahead of the
            // modules that leave, which it does not hear in the new document's chain.
            auto at = m_chunkOrder.begin();
            for (auto k = m_chunkOrder.begin(); k != chunkEnd; ++k)
                if (const auto place = std::find (orderBegin, orderEnd, *k);
                    place != orderEnd && place - orderBegin < index && isActive (*m_state, *k))
                    at = k + 1;
            // Ahead of that order, it hears the chain through the latency of the modules the chunk plays before it.
            if (early)
            {
                int before = 0;
                for (auto k = m_chunkOrder.begin(); k != at; ++k)
                    if (const auto* earlier = m_flexers->get (*k))
                        before += earlier->getLatency();
                processor->setLatencyBefore (before);
            }
            std::move_backward (at, chunkEnd, chunkEnd + 1);
            *at = id;
            ++m_chunkOrderSize;
        }
    }

    // A module the chunk does not run may keep its histories current on the chain's input, to join as if it had
    // played (also while a switch has made it active and the chain does not hold it yet).
    const auto chunkEnd = m_chunkOrder.begin() + m_chunkOrderSize;
    for (const auto id : ProcessingOrder::getStandardIds())
        if (auto* processor = m_flexers->get (id);
            processor != nullptr && std::find (m_chunkOrder.begin(), chunkEnd, id) == chunkEnd)
        {
            processor->listenWhileAway (length);
            // A module that joins with the switch warms over the recent input while the take-over lasts.
            if (taking && joinable (id))
                processor->warmWhileAway (length);
        }

    const auto spectrumFlexer = getSpectrumFlexer();
    for (int index = 0; index < m_chunkOrderSize; ++index)
    {
        const auto id = m_chunkOrder[static_cast<size_t> (index)];
        auto* processor = m_flexers->get (id);
        if (processor == nullptr)
            continue;
        processor->processChunk (m_events, length);
        if (id == spectrumFlexer)
            m_spectrum->process (chain, length);
    }

    if (m_state->autoSuspendLevel.getValue() != Defs::AutoSuspendLevel::processing)
    {
        consumeEvents (length);
        return;
    }

    if (m_padApplies)
        m_pad.process (chain, length, m_padAmount);

    chain.expand (length);
    const bool silent = AudioProcessorDetail::isQuiet (chain.getChannel (0), length, 1.0e-12f)
                        && AudioProcessorDetail::isQuiet (chain.getChannel (1), length, 1.0e-12f);
    m_silentOutputCount = silent ? addSaturating (m_silentOutputCount, length) : 0;

    // The editor's lane display follows the selected section's oscillator in the selected (or the mid) band.
    if (spectrumFlexer >= 0)
    {
        const auto section = m_state->selectedSection.getValue();
        const auto* processor = m_flexers->get (section.flexerId);
        const auto* module = m_state->getFlexerState (static_cast<FlexerId> (section.flexerId));
        if (processor != nullptr && module != nullptr
            && juce::isPositiveAndBelow (section.localSectionIndex, (int) processor->getSections().size()))
        {
            auto band = static_cast<int> (module->split.selectedBand.getValue());
            if (! juce::isPositiveAndBelow (band, 3) || ! isBandPresent (*module, band))
                band = 1;
            const auto& slot = processor->getSections()[static_cast<size_t> (section.localSectionIndex)]
                                   ->bands[static_cast<size_t> (band)];
            if (slot.lfo != nullptr)
            {
                m_sharedObjects->publishedPosition = static_cast<float> (slot.lfo->getOsc().getPhase());
                m_sharedObjects->publishedRate = static_cast<float> (slot.lfo->getOsc().getFrequency());
            }
        }
    }

    updateTriggerNotifications (length);

    writePortsToOutput (buffer, offset, length);
    consumeEvents (length);
}

void AudioProcessor::createTriggerNotificationBrokers()
{
    const auto& provider = getServiceProvider();
    auto* audioMath = getReferences().audioMath;
    const auto make = [&] (int notificationId, std::function<bool()> condition)
    {
        DelayedNotificationBroker::Settings settings;
        settings.notificationId = notificationId;
        settings.threshold = [this] { return m_triggerNotificationDelay; };
        settings.condition = std::move (condition);
        settings.counting = [audioMath] { return audioMath->isPlaying(); };
        settings.suppressAfterReset = true;
        return std::make_unique<DelayedNotificationBroker> (provider, std::move (settings));
    };
    m_noAudioTriggerNotificationBroker = make (0, [this] { return m_state->audioTriggering.active.getValue(); });
    m_noMidiTriggerNotificationBroker = make (1, [this] { return m_state->midiTriggeringActive.getValue(); });
}

int AudioProcessor::getSpectrumFlexer() const noexcept
{
    if (! m_state->getMetaData().editorOpen.getValue() || m_processingOrderSize == 0)
        return -1;
    const auto section = m_state->selectedSection.getValue();
    return isValidFlexerId (section.flexerId) ? section.flexerId : -1;
}

bool AudioProcessor::isTriggerNotificationShown (bool midi) const noexcept
{
    const auto& broker = midi ? m_noMidiTriggerNotificationBroker : m_noAudioTriggerNotificationBroker;
    // A trigger that cleared the notification mutes the broker until the condition lapses.
    return broker != nullptr && broker->isRaised() && ! broker->isSuppressed();
}

void AudioProcessor::updateTriggerNotifications (int length) noexcept
{
    m_triggerNotificationDelay = static_cast<int> (2.0 * getReferences().audioMath->getSampleRate());
    m_noAudioTriggerNotificationBroker->update (length);
    m_noMidiTriggerNotificationBroker->update (length);

    const bool midiTriggering = m_state->midiTriggeringActive.getValue();
    const bool audioTriggering = m_state->audioTriggering.active.getValue();
    for (const auto& event : m_events)
    {
        if (event.kind != TimedEvent::noteTrigger && event.kind != TimedEvent::fireUserWave)
            continue;
        // Audio-trigger events carry `delayed` 1; MIDI events 0.
        if (event.delayed == 0 && midiTriggering)
            m_noMidiTriggerNotificationBroker->reset();
        else if (event.delayed != 0 && audioTriggering)
            m_noAudioTriggerNotificationBroker->reset();
    }
}

int AudioProcessor::decideAutoSuspendLevel() const noexcept
{
    const auto& input = m_ports->getStereoPort (AllPorts::inputPort);
    const auto& sidechain = m_ports->getStereoPort (AllPorts::sidechainPort);
    const auto oneSecond = static_cast<std::uint32_t> (getReferences().audioMath->getSampleRate());
    constexpr int processing = static_cast<int> (Defs::AutoSuspendLevel::processing);

    if (m_state->getMetaData().editorOpen.getValue() || input.isVarying() || sidechain.isVarying()
        || m_silentOutputCount < oneSecond)
        return processing;
    for (int index = 0; index < m_processingOrderSize; ++index)
    {
        const auto id = m_processingOrder[static_cast<size_t> (index)];
        const auto* processor = m_flexers->get (id);
        if (isActive (*m_state, id) && processor != nullptr && ! processor->canSuspend())
            return processing;
    }

    // Whether some lane still moves (R), waits for MIDI (W) or is still gliding (S).
    bool waitsForMidi = false, keepsRunning = false, smoothing = false;
    for (int index = 0; index < m_processingOrderSize; ++index)
    {
        const auto id = m_processingOrder[static_cast<size_t> (index)];
        const auto* processor = m_flexers->get (id);
        const auto* module = m_state->getFlexerState (id);
        if (processor == nullptr || module == nullptr)
            continue;
        for (const auto& section : processor->getSections())
            for (const auto& slot : section->bands)
            {
                if (slot.lfoState == nullptr || ! isBandPresent (*module, slot.band))
                    continue;
                const auto& lfo = *slot.lfoState;
                const auto timing = static_cast<int> (lfo.timingMode.getValue());
                const auto trigger = static_cast<int> (lfo.triggerMode.getValue());
                const auto source = static_cast<int> (lfo.triggerSource.getValue());
                const bool oneShotEnded = trigger == 2 && slot.lfo != nullptr && slot.lfo->getOsc().isFinished();
                waitsForMidi = waitsForMidi || timing == 2 || (trigger != 0 && source == 0);
                keepsRunning = keepsRunning || timing == 1 || ! (oneShotEnded || (timing != 2 && trigger == 0));
                smoothing = smoothing || lfo.smoothing.getValue() > 0.2f;
            }
    }

    bool userWavesByMidi = false;
    if (m_state->fireWavesViaMidi.getValue())
        for (int index = 0; index < PluginState::numUserWaves && ! userWavesByMidi; ++index)
            userWavesByMidi = m_state->userWaves.get (index).targetedWaveStatus.getValue().isAssigned();

    constexpr int aboutToSuspend = static_cast<int> (Defs::AutoSuspendLevel::aboutToSuspend);
    if (keepsRunning || smoothing)
        return aboutToSuspend;
    if (waitsForMidi || userWavesByMidi)
        for (const auto& event : m_events)
            if ((waitsForMidi && event.kind == TimedEvent::noteTrigger)
                || (userWavesByMidi && event.kind == TimedEvent::fireUserWave))
                return aboutToSuspend;
    if (m_state->autoSuspendLevel.getValue() == Defs::AutoSuspendLevel::aboutToSuspend && m_suspendCount < oneSecond)
        return -1;
    return static_cast<int> (Defs::AutoSuspendLevel::suspended);
}

void AudioProcessor::autoSuspendLevelChanged() noexcept
{
    const auto level = m_state->autoSuspendLevel.getValue();
    if (level == m_actedSuspendLevel)
        return;
    m_actedSuspendLevel = level;
    switch (level)
    {
        case Defs::AutoSuspendLevel::aboutToSuspend:
            m_suspendCount = 0;
            break;
        case Defs::AutoSuspendLevel::processing:
        {
            // Back from suspension, while the LFOs keep their phases and the module keeps its pending events and
            // waves. Modules that heard silence for longer than anything they hold can still sound (what would sound
            // longer counts as a tail and keeps them from resting) hold what silence leaves, a pitch engine running
            // on with its voices in place: they go on from there, so that the phrase that wakes them comes out whole
            // from the latency on, as it does over a quiet floor. Only modules that may still hold sound from before
            // the rest start clean; a reset leaves a pitch engine to start cold.
            const auto rate = getReferences().audioMath->getSampleRate();
            const bool heardSilence = m_silentInputCount >= static_cast<std::uint32_t> (heardSilenceSeconds * rate);
            m_silentOutputCount = 0;
            if (m_oscilloscope != nullptr)
                m_oscilloscope->clearTraces();
            // The output pad, the trigger's look-ahead delays and its detector start from silence.
            m_pad.clear();
            if (m_audioTrigger != nullptr)
                m_audioTrigger->reset();
            for (int index = 0; index < m_processingOrderSize; ++index)
                if (auto* processor = m_flexers->get (m_processingOrder[static_cast<size_t> (index)]))
                {
                    processor->resetSmoothing (true);
                    if (! heardSilence)
                        processor->resetModule();
                }
            break;
        }
        case Defs::AutoSuspendLevel::suspended:
            break;
    }
}

void AudioProcessor::registerStateListeners()
{
    auto& state = *m_state;
    const auto keep = [this] (auto listener) { m_listeners.push_back (std::move (listener)); };
    // A load assigns every leaf with the forced kind, each one notifying: what follows from many leaves at once (the
    // latency, the MIDI and audio triggering) is worked out once, after the drain that brought the load, rather than
    // once per leaf.
    struct DeferredUpdates final : TaskQueue::Task
    {
        explicit DeferredUpdates (AudioProcessor& owner) noexcept
            : processor (owner)
        {
        }
        void run() override { processor.runDeferredUpdates(); }
        AudioProcessor& processor;
    };
    if (auto* queue = getReferences().audioTaskQueue)
    {
        auto task = std::make_unique<DeferredUpdates> (*this);
        m_deferredUpdates = task.get();
        queue->addPostTask (std::move (task));
    }
    const auto deferred = [this] (StateUpdateContext context)
    { return context.getKind() == StateUpdateContext::forced && m_deferredUpdates != nullptr; };
    const auto latency = [this, deferred] (StateUpdateContext context)
    {
        if (deferred (context))
            m_deferredLatency = true;
        else
            updateLatency();
    };

    // The master gain follows the audio side's "mainVolume".
    const auto volume = [this] { getMasterVolume()->setGain (m_state->getMainVolume().getValue()); };
    keep (state.mainVolume.createFunctionListener (volume));
    volume();

    // Selected waves and automated wave buttons follow each other.
    registerWaveButtonListeners();

    // Whether MIDI notes trigger some LFO follows the LFOs' trigger settings and the set of active modules.
    const auto midiTriggering = [this, deferred] (StateUpdateContext context)
    {
        if (deferred (context))
            m_deferredMidiTriggering = true;
        else
            KestrelonPluginStateConsistencyService::updateMidiTriggeringActive (*m_state);
    };
    forEachStandardSectionLfo (
        [&] (FlexerId, FlexerLfoState& lfo)
        { keep (makeMultiStateListener (midiTriggering, lfo.timingMode, lfo.triggerMode, lfo.triggerSource)); });
    KestrelonPluginStateConsistencyService::updateMidiTriggeringActive (*m_state);

    // The global audio trigger is active exactly while an active module has an audio-triggered LFO.
    const auto audioTriggering = [this, deferred] (StateUpdateContext context)
    {
        if (deferred (context))
            m_deferredAudioTriggering = true;
        else
            updateAudioTriggeringActive();
    };
    for (const auto id : ProcessingOrder::getStandardIds())
    {
        auto& module = *state.getFlexerState (id);
        keep (makeMultiStateListener (audioTriggering, module.on, module.visible));
    }
    forEachStandardSectionLfo (
        [&] (FlexerId, FlexerLfoState& lfo)
        { keep (makeMultiStateListener (audioTriggering, lfo.timingMode, lfo.triggerMode, lfo.triggerSource)); });
    keep (state.audioTriggering.active.createFunctionListener (
        [this] (StateUpdateContext context)
        {
            if (! context.isNoDirty())
                updateAudioTriggeringActive();
        }));

    keep (state.audioTriggering.active.createFunctionListener (latency));
    keep (state.audioTriggering.algorithm.createFunctionListener (latency));
    updateAudioTriggeringActive();
    keep (state.useConstantBaseLatency.createFunctionListener (latency));
    for (const auto id : ProcessingOrder::getStandardIds())
        keep (state.getFlexerState (id)->visible.createFunctionListener (latency));

    // The list of active modules; a module that becomes active starts clean with its LFOs in place.
    for (const auto id : ProcessingOrder::getStandardIds())
    {
        auto& module = *state.getFlexerState (id);
        const auto active = [this, id, deferred] (StateUpdateContext context)
        {
            updateActiveFlexer (id, deferred (context));
            if (deferred (context))
                m_deferredLatency = true;
        };
        keep (module.visible.createFunctionListener (active));
        updateActiveFlexer (id);
        keep (module.on.createFunctionListener (active));
        updateActiveFlexer (id);
    }
    // Only lanes in use get their tables rendered, and a load marks those of the modules shown then: a module shown
    // later marks its own, so that its lanes follow their waves from the next block on. This runs where the audio
    // queue is drained, mostly on the audio thread, so it only sets flags: the tables come with the load, or from
    // the message side's context in the same drain as the change that shows the module.
    for (const auto id : ProcessingOrder::getStandardIds())
        keep (state.getFlexerState (id)->visible.createFunctionListener ([this, id] { markLanesInUse (id); }));

    // Both the MIDI and the audio triggering depend on which modules are active.
    for (const auto id : ProcessingOrder::getStandardIds())
    {
        auto& module = *state.getFlexerState (id);
        keep (makeMultiStateListener (midiTriggering, module.on, module.visible));
    }

    for (int slot = 0; slot < PluginState::numModuleSlots; ++slot)
        keep (state.moduleSlots.get (slot).createFunctionListener (latency));

    // A replaced state (a load) hides the trigger notifications and may change every latency; the lanes of the modules
    // it shows are in use (a module shown before and after tells of no change).
    keep (state.createFunctionListener (
        [this]
        {
            m_noAudioTriggerNotificationBroker->restart();
            m_noMidiTriggerNotificationBroker->restart();
            for (const auto id : ProcessingOrder::getStandardIds())
                markLanesInUse (id);
            updateLatency();
        }));

    keep (state.audioTriggering.useSidechain.createFunctionListener (
        [this] { m_noAudioTriggerNotificationBroker->restart(); }));

    auto& noise = state.noise;
    const auto noiseFiles = [this] { updateMissingNoiseNotification (*m_state); };
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        keep (noise.getBand (band)->file.createFunctionListener (noiseFiles));
    // Hiding the module or moving its crossovers changes which files are needed as well.
    keep (makeMultiStateListener (noiseFiles, noise.visible));
    keep (makeMultiStateListener (noiseFiles, noise.split.lowFrequencyParameter, noise.split.highFrequencyParameter));
    // The editor's file menus rescan the folders before they open and, when they changed, announce each file again
    // on the message side (phase 7), where the band plays a file that came back: what is missing follows the same
    // notice, both ways.
    if (auto* messageState =
            dynamic_cast<PluginState*> (getServiceProvider().findService<PluginStateBase> (ServiceDomain::message)))
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            keep (messageState->noise.getBand (band)->file.createFunctionListener (
                [this, messageState] (StateUpdateContext context)
                {
                    if (context.getPhase() == 7)
                        updateMissingNoiseNotification (*messageState);
                }));

    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        auto& lfo = state.volume.getBand (band)->getSection (0)->lfo;
        keep (makeMultiStateListener (latency, lfo.timingMode, lfo.triggerMode));
    }

    keep (state.triggerSmoothing.createFunctionListener (latency));
    updateLatency();

    const auto pitchLatency = [this]
    {
        if (isActive (*m_state, PitchFlexerId))
            updateLatency();
    };
    keep (state.pitch.mode.createFunctionListener (pitchLatency));
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        keep (state.pitch.getBand (band)->grainSizeWsola.createFunctionListener (pitchLatency));

    keep (state.selectedSection.createFunctionListener ([this] { aimOscilloscope(); }));
    aimOscilloscope();

    // After a load, triggered LFOs wait for their next trigger from the start of their wave.
    keep (state.createFunctionListener ([this] { resetTriggeredLfos(); }));

    // The level is the processor's own: a load (forced) keeps the live one, whatever level its document was saved at.
    keep (state.autoSuspendLevel.createFunctionListener (
        [this] (StateUpdateContext context)
        {
            if (context.getKind() == StateUpdateContext::forced
                && m_state->autoSuspendLevel.getValue() != m_actedSuspendLevel)
                m_state->autoSuspendLevel.set (m_actedSuspendLevel);
            else
                autoSuspendLevelChanged();
        }));

    // The module processors' own listeners come last.
    for (auto* processor : m_flexers->processors)
        processor->registerStateListeners();
}

template <typename Function>
void AudioProcessor::forEachStandardSectionLfo (Function&& function)
{
    for (const auto id : ProcessingOrder::getStandardIds())
    {
        auto* module = m_state->getFlexerState (id);
        if (module == nullptr)
            continue;
        for (const auto& row : getFlexerConfig (id).sections)
            for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                if (auto* bandState = module->getBandState (band))
                    if (auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                        function (id, section->lfo);
    }
}

void AudioProcessor::updateAudioTriggeringActive()
{
    const bool active = asksForAudioTriggering (*m_state);
    auto& flag = m_state->audioTriggering.active;
    flag.set (active,
              StateUpdateContext::make (flag.getDefaultChangeKind()).withFlags (StateUpdateContext::noDirtyBit));
}

void AudioProcessor::markLanesInUse (FlexerId id)
{
    auto* module = m_state->getFlexerState (id);
    if (module == nullptr || ! module->visible.getValue())
        return;
    for (const auto& row : getFlexerConfig (id).sections)
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            if (auto* bandState = module->getBandState (band))
                if (auto* section = bandState->getSection (row.sectionId.localSectionIndex))
                    section->lfo.waveData.getData().inUse = true;
}

void AudioProcessor::runDeferredUpdates() noexcept
{
    if (std::exchange (m_deferredMidiTriggering, false))
        KestrelonPluginStateConsistencyService::updateMidiTriggeringActive (*m_state);
    if (std::exchange (m_deferredAudioTriggering, false))
        updateAudioTriggeringActive();
    if (std::exchange (m_deferredLatency, false))
        updateLatency();
}

namespace
{
/** The first wave of a module's lanes that is in use and not rendered yet, or null. */
Wave* firstWaitingWave (const FlexerProcessor& processor, const AbstractWaveProcessor& waves) noexcept
{
    for (const auto& section : processor.getSections())
        for (const auto& slot : section->bands)
            if (slot.lfoState != nullptr)
                if (auto* wave = waves.findWave (slot.lfoState->wave.getId());
                    wave != nullptr && wave->isDirty() && wave->getTarget().inUse)
                    return wave;
    return nullptr;
}
} // namespace

bool AudioProcessor::isReadyToJoin (FlexerId id) const noexcept
{
    const auto* module = m_state->getFlexerState (id);
    if (module == nullptr || ! isSwitchAssigned (*module))
        return false;
    const auto* processor = m_flexers->get (id);
    const auto* waves = getReferences().waveProcessor;
    return processor == nullptr || waves == nullptr || firstWaitingWave (*processor, *waves) == nullptr;
}

bool AudioProcessor::renderJoiningWave() noexcept
{
    // The waves of a room that joins; one whose tables have not arrived yet stays dirty (at no cost) and the room
    // joins at the take.
    auto* waves = getReferences().waveProcessor;
    if (waves == nullptr || m_state == nullptr || m_flexers == nullptr)
        return false;
    const auto id = joinsAheadOfTheOrder;
    const auto* module = m_state->getFlexerState (id);
    const auto* processor = m_flexers->get (id);
    const auto playedEnd = m_playedOrder.begin() + m_playedOrderSize;
    if (module == nullptr || processor == nullptr || ! isActive (*m_state, id) || ! isSwitchAssigned (*module)
        || std::find (m_playedOrder.begin(), playedEnd, id) != playedEnd)
        return false;
    const auto* wave = firstWaitingWave (*processor, *waves);
    if (wave == nullptr)
        return false;
    waves->renderNow (wave->getId());
    return ! wave->isDirty();
}

void AudioProcessor::updateActiveFlexer (FlexerId id, bool deferLatency)
{
    auto* processor = m_flexers->get (id);
    const auto begin = m_activeFlexers.begin();
    const auto end = begin + m_numActiveFlexers;
    const auto found = std::find (begin, end, id);

    if (isActive (*m_state, id))
    {
        if (found == end && m_numActiveFlexers < static_cast<int> (m_activeFlexers.size()))
        {
            m_activeFlexers[static_cast<size_t> (m_numActiveFlexers++)] = id;
            if (processor != nullptr)
            {
                m_pendingRestarts[static_cast<size_t> (id)] = PendingRestart::none; // done here
                processor->reset();
                for (const auto& section : processor->getSections())
                    for (auto& slot : section->bands)
                        processor->retriggerLfo (slot, 3);
            }
        }
    }
    else
    {
        if (found != end)
        {
            std::move (found + 1, end, found);
            --m_numActiveFlexers;
        }
        // Inside a switch's take-over the module plays on to the take, and lets its tail go there.
        if (processor != nullptr && ! m_state->getFlexerState (id)->visible.getValue())
        {
            if (isTakingSwitch())
                m_tailClearAtTake[static_cast<size_t> (id)] = true;
            else
                processor->clearTail();
        }
    }
    if (! deferLatency)
        updateLatency();
}

void AudioProcessor::updateMissingNoiseNotification (const PluginState& state)
{
    auto& noise = state.noise;
    bool missing = false;
    if (noise.visible.getValue())
        for (int band = 0; band < 3; ++band)
        {
            if (! isBandPresent (noise, band))
                continue;
            const auto& file = noise.getBand (static_cast<Defs::Band> (band))->file;
            // No usable file: no path, or a path that the attached library does not hold.
            missing =
                missing || file.getValue().isEmpty() || (file.getProvider() != nullptr && file.getValueIndex() == 0);
        }

    postNotification (missing, missingNoiseNotification);
}

void AudioProcessor::aimOscilloscope() noexcept
{
    const auto section = m_state->selectedSection.getValue();
    const auto* processor = m_flexers->get (section.flexerId);
    m_oscilloscopeTraceDelay =
        processor != nullptr ? juce::jmax (0, processor->getLatency() - processor->getModulationLatency()) : 0;
    if (m_oscilloscope != nullptr)
        m_oscilloscope->setTraceDelay (m_oscilloscopeTraceDelay);
}

void AudioProcessor::resetTriggeredLfos() noexcept
{
    for (auto* processor : m_flexers->processors)
        for (const auto& section : processor->getSections())
            for (auto& slot : section->bands)
            {
                if (slot.lfo == nullptr || slot.lfoState == nullptr)
                    continue;
                auto& controller = slot.lfo->getController();
                if (controller.isTriggered() || slot.lfoState->timingMode.getValue() == LfoTimingMode::Note)
                {
                    controller.reset();
                    slot.lfo->getOsc().reset();
                }
            }
}

void AudioProcessor::registerWaveButtonListeners()
{
    // A section's selected wave and its host-automatable wave button follow each other: user wave n is button n + 1,
    // any other choice is button 0. Forced changes (kind 5) do not propagate; a button change made because a factory
    // wave was chosen carries bit 16 so that it does not select a wave in turn.
    using Button = Defs::AutomatedWaveButton;
    constexpr auto fromWave = StateUpdateContext::replyBit;

    for (const auto id : ProcessingOrder::getStandardIds())
    {
        auto* module = m_state->getFlexerState (id);
        auto* processor = m_flexers->get (id);
        if (module == nullptr)
            continue;
        for (const auto& row : getFlexerConfig (id).sections)
            for (int band = 0; band < 3; ++band)
            {
                auto* bandState = module->getBandState (static_cast<Defs::Band> (band));
                auto* section =
                    bandState != nullptr ? bandState->getSection (row.sectionId.localSectionIndex) : nullptr;
                if (section == nullptr)
                    continue;
                auto& lfo = section->lfo;
                const WaveSet::Target target{ id, row.sectionId.localSectionIndex, band };

                const auto waveChanged = [&lfo, processor, target] (StateUpdateContext context)
                {
                    if (context.getKind() == StateUpdateContext::forced)
                        return;
                    const auto wave = lfo.selectedWaveButton.getValue();
                    if (processor != nullptr
                        && ! (wave.group == SelectedWaveId::favouriteGroup && wave.localIndex >= 0))
                        processor->getWaveSet().queueModuleSlotUpdate (target, wave, false);

                    auto buttonContext = StateUpdateContext::make (lfo.automatedWaveButton.getDefaultChangeKind());
                    int button = 0;
                    if (wave.group == SelectedWaveId::userWaveGroup)
                        button = wave.localIndex >= 0 ? wave.localIndex + 1 : 0;
                    else if (wave.group >= 0 && wave.localIndex >= 0)
                        buttonContext = context.withFlags (fromWave);
                    lfo.automatedWaveButton.set (static_cast<Button> (juce::jlimit (0, 9, button)), buttonContext);
                };
                const auto buttonChanged = [&lfo] (StateUpdateContext context)
                {
                    if (context.getKind() == StateUpdateContext::forced || (context.word & fromWave) != 0)
                        return;
                    const auto button = static_cast<int> (lfo.automatedWaveButton.getValue());
                    const auto wave = button >= 1 ? SelectedWaveId{ SelectedWaveId::userWaveGroup, button - 1 }
                                                  : SelectedWaveId{ SelectedWaveId::noGroup, 0 };
                    if (! (wave == lfo.selectedWaveButton.getValue()))
                        lfo.selectedWaveButton.set (wave);
                };

                m_listeners.push_back (lfo.selectedWaveButton.createFunctionListener (waveChanged));
                waveChanged (StateUpdateContext::make (lfo.selectedWaveButton.getDefaultChangeKind()));
                // No initial call the other way: the button was just set from the wave, and reading the wave back
                // from it would replace a chosen factory wave (button 0) by none.
                m_listeners.push_back (lfo.automatedWaveButton.createFunctionListener (buttonChanged));
            }
    }
}

void AudioProcessor::createHostParameters()
{
    const auto& provider = getServiceProvider();
    m_parameters = provider.findService<DawParameterHandler> (ServiceDomain::audio);
    if (m_parameters == nullptr)
        return;

    // Host edits are watched on the message side's tree.
    if (auto* context = provider.findService<StateModelUpdateFactoryContext> (ServiceDomain::message))
        m_parameters->setTargetProvider (&context->getTargetProvider());

    auto targets = DawParameterTargets::of (*m_state);
    targets.valueSmoothers = getReferences().valueSmoothers;
    targets.masterMixPort = &m_ports->getMasterMixPort();
    for (int id = 0; id < numFlexerIds; ++id)
    {
        if (auto* processor = m_flexers->get (id))
            targets.moduleValueSmoothers[static_cast<size_t> (id)] = &processor->getValueSmoothers();
        targets.modulePorts[static_cast<size_t> (id)] = m_ports->getModulePorts (id);
    }
    m_parameters->createParameters (targets);
    m_parameters->fillWithPlaceholders (getProductFactory().getProductInfo().parameterCount);
    setBypassHostParameter (m_parameters->getBypassParameter());

    // Linked bands: both trees, with the host parameters of linked low and high bands kept quiet.
    if (auto* messageState = provider.findService<PluginStateBase> (ServiceDomain::message))
    {
        m_bandLinking = std::make_unique<BandLinking> (m_parameters);
        m_bandLinking->start (*m_state, static_cast<PluginState&> (*messageState));
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Hosts may build the plug-in away from its message thread, whose timers would otherwise meet half-made services.
    // A message thread busy with a job that is not the plug-in's, or standing inside another instance's call into
    // the host, is not waited for (the host may hold the lock it waits for); the plug-in's jobs wait until the
    // construction is done.
    MessageThreadHold hold;
    hold.holdForLifetime (MessageThreadHold::HostCalls::giveUp);
    return new AudioProcessor();
}

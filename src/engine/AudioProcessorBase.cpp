#include "engine/AudioProcessorBase.h"

#include "core/EventFactory.h"
#include "core/HostInfo.h"
#include "core/TaskQueue.h"
#include "document/AbstractDocumentState.h"
#include "document/PluginStateTransmitter.h"
#include "dsp/AbstractValueSmootherProcessor.h"
#include "dsp/AbstractWaveProcessor.h"
#include "dsp/LatencyCompensationDelay.h"
#include "dsp/SampleDelay.h"
#include "engine/AbstractInputMonitoringProcessor.h"
#include "engine/AbstractMidiPortsProcessor.h"
#include "engine/AudioMath.h"
#include "engine/BypassProcessor.h"
#include "engine/DawParameterHandler.h"
#include "engine/MasterVolume.h"

#include <cmath>
#include <limits>

namespace
{
bool isAudioUnitWrapper (juce::AudioProcessor::WrapperType type) noexcept
{
    return type == juce::AudioProcessor::wrapperType_AudioUnit || type == juce::AudioProcessor::wrapperType_AudioUnitv3;
}

/** The output delay under the Audio Unit wrappers holds at most 7 extra samples. */
constexpr unsigned outputDelayCapacity = 8;
} // namespace

const BusesProperties& AudioProcessorBase::registerAndGetLayout (ProductFactoryBase& factory)
{
    return factory.getBusesProperties();
}

AudioProcessorBase::AudioProcessorBase (std::unique_ptr<ProductFactoryBase> factory)
    : juce::AudioProcessor (registerAndGetLayout (*factory))
    , AudioNode (static_cast<const ServiceProvider&> (*factory))
    , EventResponder (nullptr)
    , m_masterVolume (std::make_unique<MasterVolume>())
    , m_productFactory (std::move (factory))
{
    if (auto* stateFactory = dynamic_cast<AbstractDomainStateFactory*> (m_productFactory.get()))
        stateFactory->attachProcessor (*this);
    m_references = BaseServiceSetUp::startUp (*m_productFactory);
    m_isAudioUnit = isAudioUnitWrapper (wrapperType);
    if (m_isAudioUnit)
        m_outputDelay = std::make_unique<SampleDelay> (this, SampleDelay::Ports{}, outputDelayCapacity);
    m_cachedLayout = getBusesLayout();
}

AudioProcessorBase::~AudioProcessorBase()
{
    hold (HostCalls::waitForThem); // a derived destructor may have taken it already
    // Hosts destroy plug-ins from threads of their own: a tick already under way on the message thread ends before
    // anything goes, and one that starts later finds the timer stopped.
    stopTimer();
    {
        const juce::ScopedLock timerLock (m_timerLock);
        m_timerStopped = true;
    }
    // The take-down drains both queues: as every other drain of the audio queue, under the callback lock.
    const juce::ScopedLock lock (getCallbackLock());
    // Listeners on the state trees go before the trees.
    for (auto& object : m_ownedObjects)
        object.reset();
    m_ownedObjects.clear();
    BaseServiceSetUp::shutDown (*m_productFactory);
    m_outputDelay.reset();
    // The processor's own registry handle outlives the factory: release the remaining domains while the factory,
    // which the shared services point to, is whole.
    m_productFactory->clearDomain (ServiceDomain::editor);
    m_productFactory->clearDomain (ServiceDomain::shared);
    m_productFactory.reset();
    m_masterVolume.reset();
}

void AudioProcessorBase::postInit()
{
    const auto& provider = getServiceProvider();
    provider.addExternalService<AudioProcessorBase> (ServiceDomain::audio, this);

    if (m_references.bypassProcessor != nullptr)
        m_references.bypassProcessor->setLatencySource (this);
    m_dawParameterHandler = provider.findService<DawParameterHandler> (ServiceDomain::audio);

    const juce::ScopedLock lock (getCallbackLock());
    drainAudioQueue();
    if (auto* transmitter = m_references.stateTransmitter)
    {
        auto result = transmitter->loadStartupDocument();
        transmitter->transmitLoaded (result);
    }
    drainAudioQueue();

    startTimer (timerIntervalMs);
}

//==============================================================================
juce::String AudioProcessorBase::makeDisplayName (const juce::String& productName, const juce::String& version)
{
    const auto major = version.upToFirstOccurrenceOf (".", false, false);
    auto name = productName;
    while (name.isNotEmpty()
           && (juce::CharacterFunctions::isDigit (name.getLastCharacter()) || name.endsWithChar (' ')))
        name = name.dropLastCharacters (1);
    return name + " " + (major == "1" ? juce::String() : major);
}

const juce::String AudioProcessorBase::getName() const
{
    return makeDisplayName (JucePlugin_Name, KESTRELON_VERSION_STRING);
}

double AudioProcessorBase::getTailLengthSeconds() const
{
    return std::numeric_limits<double>::infinity();
}

juce::AudioProcessorParameter* AudioProcessorBase::getBypassParameter() const
{
    if (m_bypassParameter == nullptr || m_bypassParameter->getParameterIndex() >= getParameters().size())
        return nullptr;

    const juce::PluginHostType host;
    const bool cubaseKind = host.type >= juce::PluginHostType::SteinbergCubase4
                            && host.type <= juce::PluginHostType::SteinbergCubaseGeneric;
    if (host.isProTools() || (cubaseKind && wrapperType == wrapperType_VST3))
        return m_bypassParameter;
    // Without a bypass parameter of the processor, JUCE's VST3 wrapper adds one of its own, which every VST3 host
    // would see as a parameter beyond the fixed list. Under VST3 the processor's "Bypass" serves instead.
    if (wrapperType == wrapperType_VST3)
        return m_bypassParameter;
    return nullptr;
}

juce::AudioProcessorEditor* AudioProcessorBase::createEditor()
{
    if (auto* editor = m_productFactory->createEditor (*this))
        return editor;
    // A product without an editor of its own shows JUCE's generic parameter editor.
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
void AudioProcessorBase::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Any host thread, which may hold a lock of its own that the message thread waits for: the callback lock alone
    // keeps the block call and the timer's audio-side work out meanwhile. The rate's listeners on the message side
    // follow it there (they defer themselves).
    const juce::ScopedLock lock (getCallbackLock());
    if (auto* audioMath = m_references.audioMath)
        audioMath->setSampleRate (maximumBlockSize, sampleRate);
    if (auto* events = m_references.audioDirectEventFactory)
        events->post (ActionEvent (preparedAction), nullptr);
    drainAudioQueue();
    applyRequestedLatency();
    m_cachedLayout = getBusesLayout();
}

void AudioProcessorBase::releaseResources()
{
    // The released event's responders run on this thread, so they run under the same guard as the block call.
    const juce::ScopedLock lock (getCallbackLock());
    if (auto* events = m_references.audioDirectEventFactory)
        events->post (ActionEvent (resourcesReleasedAction), nullptr);
    m_resourcesReleased = true;
}

void AudioProcessorBase::reset()
{
    // Any host thread: resets audio-side objects that the block call uses.
    const juce::ScopedLock lock (getCallbackLock());
    if (auto* audioMath = m_references.audioMath)
        audioMath->resetTransport();
    if (auto* smoothers = m_references.valueSmoothers)
        smoothers->resetAll();
    if (m_outputDelay != nullptr)
        m_outputDelay->clear();
    if (auto* bypass = m_references.bypassProcessor)
        bypass->resetFade();
}

void AudioProcessorBase::processorLayoutsChanged()
{
    const juce::ScopedLock lock (getCallbackLock());
    if (auto* host = m_references.hostInfo)
        if (host->refreshLayoutOnChange)
            m_cachedLayout = getBusesLayout();
}

//==============================================================================
void AudioProcessorBase::drainAudioQueue()
{
    if (auto* queue = m_references.audioTaskQueue)
        queue->processTasks();
}

AudioProcessorBase::LengthenedLatency AudioProcessorBase::lengthenLatencyForSeconds (int latency,
                                                                                     double sampleRate) noexcept
{
    if (latency > 0 && sampleRate > 0.0)
        for (int k = 0; k <= 7; ++k)
        {
            const auto candidate = latency + k;
            if (static_cast<int> ((static_cast<double> (candidate) / sampleRate) * sampleRate) == candidate)
                return { candidate, k };
        }
    return { latency, 0 };
}

void AudioProcessorBase::applyRequestedLatency() noexcept
{
    if (m_latencyUpdateHeld)
        return;

    const int requested = m_requestedLatency.load();
    if (requested == m_appliedLatency)
    {
        m_latencyHookSuppressed = false;
        return;
    }

    int reported = requested;
    if (m_isAudioUnit)
    {
        const auto rate = m_references.audioMath != nullptr ? m_references.audioMath->getSampleRate() : getSampleRate();
        const auto lengthened = lengthenLatencyForSeconds (requested, rate);
        m_extraOutputDelay = lengthened.extraDelay;
        reported = lengthened.reported;
    }
    if (reported != getLatencySamples())
    {
        // A host may call this on the message thread, where the wrapper tells the host at once.
        const MessageThreadHold::HostCall hostCall;
        setLatencySamples (reported);
    }

    m_appliedLatency = requested;
    if (! m_latencyHookSuppressed)
        latencyChanged();
    m_latencyHookSuppressed = false;
}

//==============================================================================
void AudioProcessorBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    m_bypassedCall = true;
    processBlock (buffer, midi);
    m_bypassedCall = false;
}

void AudioProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Every JUCE wrapper already holds the callback lock here, so this only re-enters it; it serialises a host
    // that calls the block function bare with preparation, reset and the timer's audio-side work.
    const juce::ScopedLock lock (getCallbackLock());
    const juce::ScopedNoDenormals noDenormals;
    m_lastBlockTime = juce::Time::getMillisecondCounter();

    const int numSamples = buffer.getNumSamples();
    auto* bypass = m_references.bypassProcessor;
    auto* audioMath = m_references.audioMath;

    if (bypass != nullptr)
        bypass->setBypassed ((m_bypassParameter != nullptr && m_bypassParameter->getValue() > 0.5f) || m_bypassedCall);

    if (audioMath != nullptr)
    {
        const bool wasPlaying = audioMath->isPlaying();
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        if (auto* playHead = getPlayHead())
            position = playHead->getPosition();
        audioMath->syncToHost (position, numSamples);
        if (audioMath->isPlaying() != wasPlaying)
            if (auto* events = m_references.audioDirectEventFactory)
                events->post (ActionEvent (audioMath->isPlaying() ? transportStartedAction : transportStoppedAction),
                              nullptr);
    }

    bool advancedForDevice = false;
    if (auto* midiPorts = m_references.midiPorts)
    {
        if (! midiPorts->isMidiOutToHost() && numSamples > 0 && audioMath != nullptr)
        {
            audioMath->advance (numSamples);
            advancedForDevice = true;
        }
        midiPorts->takeDeviceInput (midi);
    }

    handleMidiInput (midi, numSamples);
    // A device's notes are read: what the chunks add (the audio trigger's notes) is all the host gets.
    if (auto* midiPorts = m_references.midiPorts)
        midiPorts->dropDeviceInput (midi);
    drainAudioQueue();
    applyRequestedLatency();
    m_latencyUpdateHeld = false;

    if (auto* monitoring = m_references.inputMonitoring)
        monitoring->beginBlock (buffer);
    if (auto* waves = m_references.waveProcessor)
        waves->updateWaves();
    beforeChunks (buffer);

    for (int offset = 0; offset < numSamples; offset += maxBlockSize)
    {
        const int length = juce::jmin (maxBlockSize, numSamples - offset);
        if (bypass != nullptr)
            bypass->captureDry (buffer, offset, length);

        if (bypass != nullptr && bypass->isBypassed() && bypass->getGain() == 0.0f)
        {
            if (! m_fullBypassActive)
            {
                m_fullBypassActive = true;
                onFullBypassStarted();
            }
            processBypassedChunk (buffer, midi, offset, length);
        }
        else
        {
            m_fullBypassActive = false;
            processChunk (buffer, midi, offset, length);
        }

        if (bypass != nullptr)
            bypass->mixChunk (buffer, offset, length);
        if (audioMath != nullptr)
            audioMath->advanceChunk (length);
    }

    if (auto* monitoring = m_references.inputMonitoring)
        monitoring->replaceOutput (buffer);
    afterChunks (buffer, midi);

    m_masterVolume->process (buffer);

    if (m_isAudioUnit && m_outputDelay != nullptr && buffer.getNumChannels() > 0 && numSamples > 0)
    {
        m_outputDelay->setDelays (m_extraOutputDelay, m_extraOutputDelay);
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;
        LatencyCompensationDelay::processInPlace (*m_outputDelay, left, right, numSamples);
    }

    if (advancedForDevice)
        audioMath->rewind (numSamples);
}

//==============================================================================
void AudioProcessorBase::readInputIntoPorts (const juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
{
    const int channels = buffer.getNumChannels();
    const int mainChannels = juce::jmin (channels, getMainBusNumInputChannels());

    if (m_inputPort != nullptr)
    {
        if (mainChannels > 0)
        {
            juce::FloatVectorOperations::copy (m_inputPort->getChannel (0), buffer.getReadPointer (0, offset), length);
            juce::FloatVectorOperations::copy (m_inputPort->getChannel (1),
                                               buffer.getReadPointer (mainChannels > 1 ? 1 : 0, offset),
                                               length);
            m_inputPort->setVarying (true);
        }
        else
        {
            m_inputPort->setConstant (0.0f);
        }
    }

    if (m_sidechainPort == nullptr)
        return;

    const bool sidechainEnabled = getBusCount (true) > 1 && m_cachedLayout.inputBuses.size() > 1
                                  && m_cachedLayout.inputBuses.getReference (1).size() > 0;
    const int sidechainChannels =
        sidechainEnabled ? juce::jmin (m_cachedLayout.inputBuses.getReference (1).size(), channels - mainChannels) : 0;
    if (sidechainChannels > 0)
    {
        juce::FloatVectorOperations::copy (m_sidechainPort->getChannel (0),
                                           buffer.getReadPointer (mainChannels, offset),
                                           length);
        juce::FloatVectorOperations::copy (
            m_sidechainPort->getChannel (1),
            buffer.getReadPointer (mainChannels + (sidechainChannels > 1 ? 1 : 0), offset),
            length);
        m_sidechainPort->setVarying (true);
    }
    else
    {
        m_sidechainPort->setConstant (0.0f);
    }
}

void AudioProcessorBase::writePortsToOutput (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
{
    if (m_outputPort == nullptr || buffer.getNumChannels() == 0)
        return;
    m_outputPort->expand (length);
    buffer.copyFrom (0, offset, m_outputPort->getChannel (0), length);
    if (buffer.getNumChannels() > 1 && getMainBusNumOutputChannels() > 1)
        buffer.copyFrom (1, offset, m_outputPort->getChannel (1), length);
}

//==============================================================================
void AudioProcessorBase::timerCallback()
{
    const juce::ScopedLock timerLock (m_timerLock);
    if (m_timerStopped)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    if (now > m_lastBlockTime.load() + idleAudioMs || m_resourcesReleased.load())
    {
        m_resourcesReleased = false;
        if (! isNonRealtime())
        {
            const juce::ScopedTryLock lock (getCallbackLock());
            if (lock.isLocked())
            {
                drainAudioQueue();
                if (auto* waves = m_references.waveProcessor)
                    waves->updateWaves();
            }
        }
    }

    // MIDI device choices that changed on the audio side (a restore, an edit) open here.
    if (auto* midiPorts = m_references.midiPorts)
        midiPorts->applyPendingDeviceChoices();

    if (auto* queue = m_references.messageTaskQueue)
        queue->processTasks();
}

//==============================================================================
template <class Function>
bool AudioProcessorBase::callOnMessageSide (Function&& function, bool readsOnly)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        function();
        return true;
    }

    // A host thread: hold the message thread still while the message side is used; a busy one is waited for. It
    // may never come when it stands inside a call into the host, waiting for a lock that this thread may hold: a
    // reading call then goes on without it (it stays inside that call until this one is done), a writing one is
    // left to the caller.
    MessageThreadHold messageThread;
    if (! messageThread.hold() && ! readsOnly)
        return false;
    function();
    return true;
}

const juce::String AudioProcessorBase::getProgramName (int)
{
    juce::String name;
    callOnMessageSide (
        [this, &name]
        {
            if (auto* state = m_references.messageState)
                name = state->getMetaData().programName.getValue();
        },
        true);
    return name;
}

void AudioProcessorBase::renameProgramOnMessageSide (const juce::String& newName)
{
    if (auto* state = m_references.messageState)
    {
        auto& name = state->getMetaData().programName;
        if (name.getValue() != newName)
            name.set (newName, StateUpdateContext::make (StateUpdateContext::hostParameter));
    }
}

void AudioProcessorBase::changeProgramName (int, const juce::String& newName)
{
    if (callOnMessageSide ([this, &newName] { renameProgramOnMessageSide (newName); }, false))
        return;

    // The message thread did not come: rename there later, if this processor lives.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<AudioProcessorBase> (this), newName]
        {
            if (auto* processor = weak.get())
                processor->renameProgramOnMessageSide (newName);
        });
}

void AudioProcessorBase::snapshotLiveState (juce::MemoryBlock& destination)
{
    auto* transmitter = m_references.stateTransmitter;
    auto* live = m_references.messageState;
    if (transmitter == nullptr || live == nullptr)
        return;

    const auto timestamp = juce::Time::currentTimeMillis();
    const bool held = callOnMessageSide (
        [this, transmitter, live, &destination, timestamp]
        {
            // Host writes still on their way through the audio side belong in the document.
            if (m_dawParameterHandler != nullptr)
                m_dawParameterHandler->writeHostValuesToMessageState();
            transmitter->writeLiveState (*live, destination, timestamp);
        },
        false);
    // The message thread stands inside a call into the host, and stays there until this one is done: the tree is
    // read as it is, without writing into it.
    if (! held)
        transmitter->writeLiveState (*live, destination, timestamp);
}

void AudioProcessorBase::getStateInformation (juce::MemoryBlock& destData)
{
    snapshotLiveState (destData);
}

void AudioProcessorBase::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    snapshotLiveState (destData);
}

void AudioProcessorBase::restoreOnMessageSide (const void* data, int sizeInBytes)
{
    auto* transmitter = m_references.stateTransmitter;
    if (transmitter == nullptr)
        return;

    auto* parameters = m_dawParameterHandler;
    // The message side first takes every earlier host write, so that the restored document replaces each of them
    // and tells the host about it.
    if (parameters != nullptr)
        parameters->writeHostValuesToMessageState();

    auto result = transmitter->loadHostState (data, sizeInBytes);
    const bool handsOver = result.success && result.state != nullptr;
    if (! handsOver || parameters == nullptr)
    {
        transmitter->transmitLoaded (result);
        return;
    }

    const auto epoch = parameters->beginRestore();
    transmitter->transmitLoaded (result);
    parameters->finishRestore (epoch);
}

void AudioProcessorBase::restoreHostState (const void* data, int sizeInBytes)
{
    if (m_references.stateTransmitter == nullptr)
        return;

    if (callOnMessageSide ([this, data, sizeInBytes] { restoreOnMessageSide (data, sizeInBytes); }, false))
        return;

    // The message thread did not come: load later there, if this processor lives.
    juce::MemoryBlock bytes (data, sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<AudioProcessorBase> (this), bytes = std::move (bytes)]
        {
            if (auto* processor = weak.get())
                processor->restoreOnMessageSide (bytes.getData(), static_cast<int> (bytes.getSize()));
        });
}

void AudioProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

void AudioProcessorBase::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

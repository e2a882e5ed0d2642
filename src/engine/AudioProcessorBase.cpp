#include "engine/AudioProcessorBase.h"

#include "core/EventFactory.h"
#include "core/HostInfo.h"
#include "core/TaskQueue.h"
#include "document/AbstractDocumentState.h"
#include "document/ModuleStateModelEnvironment.h"
#include "document/PluginStateTransmitter.h"
#include "dsp/AbstractValueSmootherProcessor.h"
#include "dsp/AbstractWaveProcessor.h"
#include "dsp/LatencyCompensationDelay.h"
#include "dsp/SampleDelay.h"
#include "engine/AbstractFlexerStateAccess.h"
#include "engine/AbstractInputMonitoringProcessor.h"
#include "engine/AbstractMidiPortsProcessor.h"
#include "engine/AudioMath.h"
#include "engine/BypassProcessor.h"
#include "engine/ChildProcessRefusal.h"
#include "engine/DawParameterHandler.h"
#include "engine/MasterVolume.h"
#include "engine/RunningPlayHead.h"
#include "engine/SwitchWorkAccount.h"
#include "state/StateModelUpdateFactory.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
bool isAudioUnitWrapper (juce::AudioProcessor::WrapperType type) noexcept
{
    return type == juce::AudioProcessor::wrapperType_AudioUnit || type == juce::AudioProcessor::wrapperType_AudioUnitv3;
}

/** The output delay under the Audio Unit wrappers holds at most 7 extra samples. */
constexpr unsigned outputDelayCapacity = 8;

/** Builds JUCE's desktop, which the first editor of the process would otherwise build while the blocks play. Its making
    on Linux asks `gsettings` for the theme and the display scale when the display names none (no settings manager, or
    no display), through a fork of the host's process: a fork write-protects every private page of the process, so
    every audio thread of the host then faults once on each page it writes (some 140 pages a block, 0.4 to 0.8 ms at
    once), and the child writes gsettings' cache into the user's home. The desktop is made here, with the processor and
    before any block of it, on the message thread, and its child processes are refused (the editor draws its own theme;
    the scale comes from the display's resolution): no instantiation starts a process, and no editor open forks beside
    playing blocks. A program that builds the processor without a host's wrapper (the library tool) opens no editor
    beside playing blocks and makes no desktop. */
void makeDesktopWithoutChildProcesses()
{
    const ChildProcessRefusal refusal;
    juce::Desktop::getInstance();
}

void prepareDesktop()
{
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Undefined)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        makeDesktopWithoutChildProcesses();
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync (&makeDesktopWithoutChildProcesses);
}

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
    m_hostTakesBypassParameter = hostTakesBypassParameter (wrapperType);
    if (wrapperType == wrapperType_VST3)
        m_latencyReport = std::make_unique<LatencyReport> (*this);
    if (m_isAudioUnit)
        m_outputDelay = std::make_unique<SampleDelay> (this, SampleDelay::Ports{}, outputDelayCapacity);
    // JUCE's player gives a play head only to a processor without one, and its play head never plays: the Standalone
    // plays as a host whose transport runs from its start.
    if (wrapperType == wrapperType_Standalone)
    {
        m_standaloneTransport = std::make_unique<RunningPlayHead>();
        setPlayHead (m_standaloneTransport.get());
    }
    m_cachedLayout = getBusesLayout();
    prepareDesktop();
}

AudioProcessorBase::~AudioProcessorBase()
{
    holdMessageThread(); // a derived destructor may have taken it already
    // Hosts destroy plug-ins from threads of their own: a tick already under way on the message thread has ended
    // (the hold waited for it), and one that starts later finds the timer stopped. Only after the last resort may a
    // tick still stand inside a call into the host; it touches nothing of the processor once it is back, and
    // nothing here waits for it.
    stopTimer();
    m_timerStopped = true;
    // A report under way only passes the latency on to JUCE's wrapper: it ends at once.
    if (m_latencyReport != nullptr)
        m_latencyReport->stopThread (-1);
    // A restore the message side did not take goes with the processor, before the services its state may use.
    {
        const std::lock_guard<std::mutex> pending (m_pendingRestoreLock);
        m_pendingRestore.reset();
        m_restorePending = false;
    }
    // The take-down drains both queues: as every other drain of the audio queue, under the callback lock and the
    // audio state's.
    const juce::ScopedLock lock (getCallbackLock());
    const AudioStateHold state (*this);
    // A switch the blocks were taking over is left where it stands, its document going with the processor, and the
    // take-down's drains assign any other at once.
    if (m_audioUpdates != nullptr)
        m_audioUpdates->setRootTakeOver (nullptr);
    m_switchPhase = SwitchPhase::none;
    m_switchTree.abandon();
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
    // A job left behind by the last resort may stand inside JUCE's report of a parameter's value, which holds that
    // parameter's listener lock while the host's side runs: the parameters, their locks with them, are kept whole for
    // the rest of the process rather than destroyed under it (the job touches nothing of them once it is back).
    // The listeners' walk it stands in goes on with what the relay keeps.
    if (m_tookDownBesideAJob)
    {
        MessageThreadHold::keepForever (std::make_shared<juce::AudioProcessorParameterGroup> (
            std::move (const_cast<juce::AudioProcessorParameterGroup&> (getParameterTree()))));
        m_listenerRelay.keepForAbandonedJob();
    }
}

void AudioProcessorBase::postInit()
{
    const auto& provider = getServiceProvider();
    provider.addExternalService<AudioProcessorBase> (ServiceDomain::audio, this);

    if (m_references.bypassProcessor != nullptr)
        m_references.bypassProcessor->setLatencySource (&m_processingLatency, &m_latencyAhead);
    m_dawParameterHandler = provider.findService<DawParameterHandler> (ServiceDomain::audio);
    m_audioUpdates = provider.findService<StateModelUpdateFactoryContext> (ServiceDomain::audio);
    m_messageUpdates = provider.findService<StateModelUpdateFactoryContext> (ServiceDomain::message);

    if (auto* access = provider.findService<AbstractFlexerStateAccess> (ServiceDomain::audio))
        access->setSavedStateGate (&m_blockHoldsAudioState);

    const juce::ScopedLock lock (getCallbackLock());
    const AudioStateHold state (*this);
    drainAudioQueue();
    if (auto* transmitter = m_references.stateTransmitter)
    {
        auto result = transmitter->loadStartupDocument();
        transmitter->transmitLoaded (result);
    }
    drainAudioQueue();
    // From here on a load tells the audio side's listeners only of the values it changes: the start-up load above
    // told them of every value, and each listener follows a value, so the leaves a switch leaves as they were cost
    // the audio thread nothing.
    if (m_audioUpdates != nullptr)
    {
        m_audioUpdates->setQuietWhenUnchanged (true);
        // A switch the blocks meet at the road's floor is taken over by them in steps (`takeSwitchStep`).
        m_audioUpdates->setRootTakeOver (&m_switchTakeOver);
    }

    m_ticker.startTimer (timerIntervalMs);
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

void AudioProcessorBase::addListener (juce::AudioProcessorListener* listener)
{
    m_listenerRelay.add (listener);
}

void AudioProcessorBase::removeListener (juce::AudioProcessorListener* listener)
{
    m_listenerRelay.remove (listener);
}

juce::AudioProcessorParameter* AudioProcessorBase::getBypassParameter() const
{
    // JUCE's wrappers ask in every block call: the host was found once, at construction.
    if (! m_hostTakesBypassParameter || m_bypassParameter == nullptr
        || m_bypassParameter->getParameterIndex() >= getParameters().size())
        return nullptr;
    return m_bypassParameter;
}

bool AudioProcessorBase::hostTakesBypassParameter (WrapperType wrapper)
{
    // Without a bypass parameter of the processor, JUCE's VST3 wrapper adds one of its own, which every VST3 host
    // would see as a parameter beyond the fixed list. Under VST3 the processor's "Bypass" serves instead, as it does
    // for Pro Tools and for Cubase.
    if (wrapper == wrapperType_VST3)
        return true;
    // A lookup of the host builds its path and reads links: never from a block.
    return juce::PluginHostType().isProTools();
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
    const AudioStateHold state (*this);
    if (sampleRate > 0.0 && maximumBlockSize > 0)
        m_blockIntervalMs = (juce::uint32) std::ceil (1000.0 * maximumBlockSize / sampleRate);
    if (auto* audioMath = m_references.audioMath)
        audioMath->setSampleRate (maximumBlockSize, sampleRate);
    m_switchFade.prepare (sampleRate);
    m_playedSincePreparation = false;
    // Prepared again, the host plays: the blocks drain the queue from here on, not the tick.
    m_resourcesReleased = false;
    if (auto* events = m_references.audioDirectEventFactory)
        events->post (ActionEvent (preparedAction), nullptr);
    drainAudioQueue();
    // The host reads the latency once its preparation returns and compensates by it from its first block on: the
    // preparation applies what the state asks for, the first one too, so that the blocks after it do not change it
    // (a change a host hears of only after its first blocks misaligns them, and a host rendering offline may never
    // take it). It is told here, inside the host's call, once a report the tick started before has ended (it only
    // passes the value on to JUCE's wrapper). Were it told first, a report that had claimed an older value could pass
    // it on after this one.
    applyRequestedLatency();
    if (m_latencyReport != nullptr)
    {
        m_latencyReport->waitForThreadToExit (-1);
        reportProcessingLatency();
    }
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
bool AudioProcessorBase::isSwitchWaiting() const noexcept
{
    return m_audioUpdates != nullptr && m_audioUpdates->isRootUpdateWaiting();
}

bool AudioProcessorBase::isSwitchComing() const noexcept
{
    return m_audioUpdates != nullptr && m_audioUpdates->isRootUpdateComing();
}

void AudioProcessorBase::drainAudioQueue()
{
    // The switch under way comes before what waits behind it.
    finishSwitch();
    if (auto* queue = m_references.audioTaskQueue)
        queue->processTasks();
    // A drain that left a switch under way has not brought what was posted before it: a save waits on.
    if (! isTakingSwitch())
        m_audioStateDrains.fetch_add (1);
}

void AudioProcessorBase::drainAudioQueueAtFloor()
{
    m_drainAtFloor = true;
    drainAudioQueue();
    m_drainAtFloor = false;
}

void AudioProcessorBase::drainAudioQueueInBlock()
{
    m_drainInBlock = true;
    drainAudioQueue();
    m_drainInBlock = false;
}

bool AudioProcessorBase::SwitchTakeOver::takeOver (StateUpdateContext context,
                                                   std::shared_ptr<StateModel> source,
                                                   StateModel& root) noexcept
{
    auto& owner = m_owner;
    // A block's drain takes every switch over in steps: at the floor it begins, before it the fade waits for the
    // floor, nothing of it assigned yet. Any other drain assigns it at once.
    if (! (owner.m_drainAtFloor || owner.m_drainInBlock) || owner.isTakingSwitch())
        return false;
    owner.m_switchTree.begin (std::move (source), root, context);
    owner.m_switchPhase = SwitchPhase::tree;
    owner.m_switchPartTicks = 0;
    SwitchWorkAccount::beginParts (owner.m_switchTaker);
    // Later changes wait behind the switch, as they do behind one taken at once.
    if (auto* queue = owner.m_references.audioTaskQueue)
        queue->endDrainAfterCurrentTask();
    return true;
}

void AudioProcessorBase::finishSwitch() noexcept
{
    if (m_switchPhase == SwitchPhase::tree)
        m_switchTree.finish();
    if (m_switchPhase != SwitchPhase::none && m_audioUpdates != nullptr)
        m_audioUpdates->disposeShared (m_switchTree.releaseSource());
    m_switchPhase = SwitchPhase::none;
}

juce::int64 AudioProcessorBase::ticksOfSamples (double samples) const noexcept
{
    const auto rate = m_references.audioMath != nullptr ? m_references.audioMath->getSampleRate() : getSampleRate();
    return juce::Time::secondsToHighResolutionTicks (samples / juce::jmax (1.0, rate));
}

void AudioProcessorBase::takeSwitchStep (int numSamples) noexcept
{
    auto* waves = m_references.waveProcessor;
    // The piece's share: its nodes and waves, in parts, for no longer than its share of the piece's time, nor than
    // what the instances switching in the same round of blocks left of theirs. All of the step's time is booked.
    auto& account = SwitchWorkAccount::shared();
    const auto start = juce::Time::getHighResolutionTicks();
    const auto roundLeft = (juce::int64) account.allow (std::numeric_limits<std::int64_t>::max());
    const auto allowed = juce::jmin (roundLeft, ticksOfSamples (switchShareOfTime * numSamples));
    struct Booking
    {
        SwitchWorkAccount& account;
        SwitchWorkAccount::Taker& taker;
        juce::int64 start;
        ~Booking() { account.spend (taker, juce::Time::getHighResolutionTicks() - start); }
    } const booking{ account, m_switchTaker, start };
    // A part begins only where what it is likely to cost (as much as the phase's last part) fits: the piece's first
    // part into what the round has left (judged by the round's dearest part too, `SwitchWorkAccount::firstPartFits`),
    // the next ones into the piece's share. A wave costs more than a small piece's share: the round's first part always
    // begins, so that a switch moves on by at least a part a round. `takePart` is false when the part did not fit, and
    // nothing of it was done.
    bool begun = false;
    const auto takePart = [&] (auto&& part)
    {
        const auto now = juce::Time::getHighResolutionTicks();
        const bool fits =
            allowed > 0
            && (begun ? now - start + m_switchPartTicks < allowed : account.firstPartFits (m_switchTaker, roundLeft));
        if (! fits)
            return false;
        begun = true;
        part();
        m_switchPartTicks = juce::Time::getHighResolutionTicks() - now;
        account.partTaken (m_switchTaker, m_switchPartTicks);
        return true;
    };
    switch (m_switchPhase)
    {
        case SwitchPhase::tree:
        {
            // The tree a slice a piece; its root tells in the last one. A wave that a module whose state is in needs
            // to join comes first, a part of its own.
            bool assigned = false;
            for (int left = juce::jmax (1, switchNodesPerSample * numSamples); ! assigned && left > 0;
                 left -= switchNodesPerPart)
                if (! takePart (
                        [&]
                        {
                            if (! renderJoiningWave())
                                assigned = m_switchTree.step (juce::jmin (left, switchNodesPerPart));
                        }))
                    break;
            if (assigned)
            {
                if (m_audioUpdates != nullptr)
                    m_audioUpdates->disposeShared (m_switchTree.releaseSource());
                m_switchPhase = SwitchPhase::waves;
                m_switchPartTicks = 0;
                SwitchWorkAccount::beginParts (m_switchTaker);
            }
            return;
        }
        case SwitchPhase::waves:
        {
            // The waves the new tree marked, one at a time, so that the sound rises with them.
            bool rendered = waves == nullptr;
            for (int left = juce::jmax (1, numSamples / switchSamplesPerWave); ! rendered && left > 0;
                 left -= switchWavesPerPart)
                if (! takePart ([&] { rendered = waves->updateWavesUpTo (juce::jmin (left, switchWavesPerPart)); }))
                    break;
            if (! rendered)
                return;
            m_switchPhase = SwitchPhase::none;
            break;
        }
        case SwitchPhase::none:
            break;
    }
    // Taken (or none under way): the queue that waited behind drains, and a newer switch in it starts its own steps.
    drainAudioQueueAtFloor();
    if (isTakingSwitch())
        return;
    // A switch taken at once (a module's own preset) is rendered here, so that the next block plays it.
    if (waves != nullptr)
        waves->updateWaves();
    // A document the message side is still assigning has parts of it in the queue already: the floor waits for it.
    m_switchFade.switchTaken (isSwitchWaiting() || isSwitchComing());
}

bool AudioProcessorBase::areBlocksPlaying() const noexcept
{
    const auto last = m_lastBlockTime.load();
    if (m_resourcesReleased.load() || last == 0 || m_lastBlockThread.load() == juce::Thread::getCurrentThreadId())
        return false;
    // A host plays a block at least every block's length; a little more leaves room for its thread's wake-up.
    return juce::Time::getMillisecondCounter() - last <= 2 * m_blockIntervalMs.load() + 5;
}

void AudioProcessorBase::lockAudioStateBesideBlocks() noexcept
{
    // Polled, so that a block letting go of the lock never has a waiter to wake.
    while (! m_audioStateLock.try_lock())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void AudioProcessorBase::readSettledAudioState (const std::function<void()>& read)
{
    lockAudioStateBesideBlocks();
    const auto asked = m_audioStateDrains.load();
    m_audioStateLock.unlock();

    const auto start = juce::Time::getMillisecondCounter();
    for (;;)
    {
        {
            lockAudioStateBesideBlocks();
            const std::lock_guard<std::mutex> state (m_audioStateLock, std::adopt_lock);
            // A drain that began after the question has ended: the audio side holds every change posted before it,
            // and nothing writes what a save reads while the lock is held (a block that finds it held leaves the
            // tree alone).
            bool settled = m_audioStateDrains.load() > asked;
            if (! settled && m_offlineWaitStands)
            {
                // A block waiting offline touches nothing of the audio side until it holds this lock again, and the
                // host's other calls wait for the block: the drain is made here.
                drainAudioQueue();
                settled = true;
            }
            else if (! settled && ! areBlocksPlaying() && getCallbackLock().tryEnter())
            {
                // No block under way nor due: the drain is made here, under the callback lock for the drain alone.
                drainAudioQueue();
                getCallbackLock().exit();
                settled = true;
            }
            // A host that holds its lock without playing: the audio side as it stands, without what is on its way.
            if (settled || juce::Time::getMillisecondCounter() - start >= settleWaitMs)
            {
                read();
                return;
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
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
    const int requested = m_requestedLatency.load();
    if (requested == m_appliedLatency)
    {
        m_latencyHookSuppressed = false;
        // A latency told ahead of a restored document that ends here (the document asked for the latency the audio
        // side already ran with, or it asked for another once it was there) leaves the host to hear the audio side's.
        settleLatencyAhead();
        if (m_toldLatency.load() != getLatencyToTell()
            && (m_latencyReport == nullptr || juce::MessageManager::existsAndIsCurrentThread()))
            reportProcessingLatency();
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
    m_processingLatency.store (reported, std::memory_order_relaxed);
    settleLatencyAhead();
    // Under VST3 the audio side runs with the new latency at once and the tick has the host told from a thread of
    // the plug-in's (`LatencyReport`): told from the audio thread, JUCE's VST3 wrapper would post a message there (a
    // lock, a write and now and then an allocation); told from the tick, it would call the host inside the plug-in's
    // own job, which a take-down would have to wait for. A preparation on the message thread tells it at once.
    if (m_latencyReport == nullptr || juce::MessageManager::existsAndIsCurrentThread())
        reportProcessingLatency();

    m_appliedLatency = requested;
    if (! m_latencyHookSuppressed)
        latencyChanged();
    m_latencyHookSuppressed = false;
}

AudioProcessorBase::LatencyReport::LatencyReport (AudioProcessorBase& owner)
    : juce::Thread ("Kestrelon latency report")
    , m_owner (owner)
{
}

void AudioProcessorBase::LatencyReport::run()
{
    m_owner.reportProcessingLatency();
}

int AudioProcessorBase::getLatencyToTell() const noexcept
{
    const int ahead = m_latencyAhead.load();
    return ahead >= 0 ? ahead : m_processingLatency.load();
}

void AudioProcessorBase::settleLatencyAhead() noexcept
{
    int ahead = m_latencyAhead.load();
    if (ahead < 0)
        return;
    // On its way: left for the message side, on the message side's queue (which hands it on as it runs it), on the
    // audio side's, or being taken over at the floor. A restore sets the latency ahead only once its document is
    // on its way, so a document already taken never leaves it standing.
    const bool onItsWay = m_restorePending.load()
                          || (m_messageUpdates != nullptr && m_messageUpdates->isRootUpdateWaiting())
                          || isSwitchWaiting() || isTakingSwitch();
    if (ahead == m_processingLatency.load() || ! onItsWay)
        m_latencyAhead.compare_exchange_strong (ahead, -1);
}

void AudioProcessorBase::tellRestoredLatency (int requested)
{
    if (requested < 0)
        return;
    int reported = requested;
    if (m_isAudioUnit)
    {
        const auto rate = m_references.audioMath != nullptr ? m_references.audioMath->getSampleRate() : getSampleRate();
        reported = lengthenLatencyForSeconds (requested, rate).reported;
    }
    // The host compensates by the new document's latency from the restore's return on; the audio side takes the
    // document at the road's floor a few milliseconds later, and until then its output is at the floor. A report the
    // tick started of the latency before has ended first, so that it cannot pass that one on after this.
    m_latencyAhead.store (reported);
    if (m_latencyReport != nullptr)
        m_latencyReport->waitForThreadToExit (-1);
    reportProcessingLatency();
}

void AudioProcessorBase::reportProcessingLatency() noexcept
{
    // Whoever changes the told latency writes JUCE's: a host's preparation, a restore and the tick's report thread
    // never write it at once, and none reads JUCE's value, which the host reads on its own threads.
    const int latency = getLatencyToTell();
    int told = m_toldLatency.load();
    if (latency == told || ! m_toldLatency.compare_exchange_strong (told, latency))
        return;
    // On the message thread the wrapper calls the host at once, inside this mark.
    const MessageThreadHold::HostCall hostCall;
    setLatencySamples (latency);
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
    // The block writes the audio-side tree only while it holds the audio state's lock, which it never waits for: while
    // a save or a program name reads the tree, the block leaves the queue and the saved values for the next one.
    // After an offline wait it has the lock already.
    const bool waited = isNonRealtime() && waitForPreparedFiles();
    m_blockHoldsAudioState = waited || m_audioStateLock.try_lock();
    struct StateRelease
    {
        AudioProcessorBase& owner;
        ~StateRelease()
        {
            if (owner.m_blockHoldsAudioState)
            {
                owner.m_blockHoldsAudioState = false;
                owner.m_audioStateLock.unlock();
            }
        }
    } const release{ *this };
    m_lastBlockThread = juce::Thread::getCurrentThreadId();
    m_lastBlockTime = juce::Time::getMillisecondCounter();
    // Blocks play again after a release (a host may play without preparing first): they take the queue's work over.
    m_resourcesReleased.store (false, std::memory_order_relaxed);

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
    // A document switch waits on the queue, and everything behind it with it, until the modules' sound has faded into
    // the dry signal (in the chunk loop below), whose floor takes it over and fades the new sound back in. A block's
    // drain never assigns a whole document at once: one posted since the question above is kept for the road.
    // The first block after a preparation has no old sound to fade from: it takes a switch at once, so that the new
    // document is heard from its first sample (an offline render of a project restored just before). While the message
    // side assigns a loaded document, what its listeners hand over for it (a room's or an echo's buffer, a noise)
    // reaches the queue ahead of the document: the queue waits, the old document playing on whole, until the document
    // follows and they go into the road with it.
    if (! m_playedSincePreparation)
    {
        if (m_blockHoldsAudioState)
            drainAudioQueue();
    }
    else if (! isSwitchWaiting() && ! isSwitchComing() && ! isTakingSwitch() && m_blockHoldsAudioState)
        drainAudioQueueInBlock();
    if (isSwitchWaiting() || isTakingSwitch())
    {
        m_switchFade.headDown();
        // This block's share of switch work goes into the process's round, which other instances may share.
        SwitchWorkAccount::shared().beginBlock (m_switchTaker,
                                                juce::Time::getHighResolutionTicks(),
                                                ticksOfSamples (numSamples),
                                                ticksOfSamples (switchShareOfTime * numSamples));
    }
    m_playedSincePreparation = m_playedSincePreparation || numSamples > 0;
    // The first block applies nothing: the preparation before it applied what the document asks for.
    if (! m_latencyUpdateHeld)
        applyRequestedLatency();
    m_latencyUpdateHeld = false;

    if (auto* monitoring = m_references.inputMonitoring)
        monitoring->beginBlock (buffer);
    // Rendering writes into the waves' state, which a save may be copying: it waits for a block that drains. While a
    // switch is taken over, its steps render.
    if (auto* waves = m_references.waveProcessor; waves != nullptr && m_blockHoldsAudioState && ! isTakingSwitch())
        waves->updateWaves();
    beforeChunks (buffer);

    for (int offset = 0; offset < numSamples;)
    {
        // A chunk ends where the fade reaches the floor and at each piece of the floor, so that the switch is taken
        // there, sample-accurately at every block size.
        const int length = juce::jmin (maxBlockSize, numSamples - offset, m_switchFade.chunkLimit());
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

        // A switch cross-fades the modules' sound with the dry signal, before the bypass mixes in its own.
        int atFloor = 0;
        if (m_switchFade.isUnderWay())
            atFloor = m_switchFade.process (buffer,
                                            bypass != nullptr ? bypass->getDryChunk (0, length) : nullptr,
                                            bypass != nullptr ? bypass->getDryChunk (1, length) : nullptr,
                                            offset,
                                            length);
        if (bypass != nullptr)
            bypass->mixChunk (buffer, offset, length);
        if (audioMath != nullptr)
            audioMath->advanceChunk (length);
        offset += length;
        // Down at the floor: the switch's next share, sized by the piece of the floor just played.
        if (atFloor > 0 && m_blockHoldsAudioState)
            takeSwitchStep (atFloor);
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
    if (m_standaloneTransport != nullptr && getPlayHead() == m_standaloneTransport.get())
        m_standaloneTransport->advance (numSamples,
                                        audioMath != nullptr ? audioMath->getSampleRate() : getSampleRate());
}

bool AudioProcessorBase::waitForPreparedFiles()
{
    // The message thread prepares the files and hands a restore over: a block there cannot wait for either.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;
    const auto pending = [this]
    {
        {
            const std::lock_guard<std::mutex> lock (m_pendingRestoreLock);
            if (m_pendingRestore != nullptr)
                return true;
        }
        return isPreparingFiles();
    };
    if (m_offlineWaitRanOut)
    {
        m_offlineWaitRanOut = pending();
        return false;
    }
    if (! pending())
        return false;
    // The block keeps the callback lock the host's wrapper took (a host's preparation, reset or release waits for
    // it, as for any block). The message thread prepares what is waited for, and a host may ask for a save or a
    // program name on that very thread meanwhile: those need only the audio state's lock, which the wait leaves to
    // them, touching nothing of the audio side until it holds it again.
    {
        lockAudioStateBesideBlocks();
        m_offlineWaitStands = true;
        m_audioStateLock.unlock();
    }
    const auto start = juce::Time::getMillisecondCounter();
    while (pending())
    {
        if (juce::Time::getMillisecondCounter() - start >= offlineFileWaitMs)
        {
            m_offlineWaitRanOut = true;
            break;
        }
        juce::Thread::sleep (1);
    }
    lockAudioStateBesideBlocks();
    m_offlineWaitStands = false;
    return true;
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
    // No lock is held across the tick: its calls into the host (a restore's values, the program name) may wait for a
    // lock of the host's, which a thread taking the processor down may hold.
    if (m_timerStopped.load())
        return;

    // A latency the audio side applied since, which the host has not heard of (under VST3).
    if (m_latencyReport != nullptr && ! m_latencyReport->isThreadRunning()
        && getLatencyToTell() != m_toldLatency.load())
        m_latencyReport->startThread();

    const auto idle = [this] {
        return juce::Time::getMillisecondCounter() > m_lastBlockTime.load() + idleAudioMs || m_resourcesReleased.load();
    };
    if (idle() && ! isNonRealtime())
    {
        const juce::ScopedTryLock lock (getCallbackLock());
        // Asked again under the lock: a host that prepared and played since the release (or since the question) has
        // its blocks take the queue's work, and a switch waiting for their road is never assigned at once here.
        if (lock.isLocked() && idle())
        {
            m_resourcesReleased = false;
            const AudioStateHold state (*this);
            drainAudioQueue();
            if (auto* waves = m_references.waveProcessor)
                waves->updateWaves();
        }
    }

    // A restore a host thread left for the message side goes to the state before the results of the message queue.
    takePendingRestore();
    if (MessageThreadHold::isJobAbandoned())
        return; // taken down while the restore's values were reported to the host

    // MIDI device choices that changed on the audio side (a restore, an edit) open here.
    if (auto* midiPorts = m_references.midiPorts)
        midiPorts->applyPendingDeviceChoices();

    if (auto* queue = m_references.messageTaskQueue)
        queue->processTasks();
}

//==============================================================================
struct AudioProcessorBase::PendingRestore
{
    /** Loaded and checked: handed over by the message side when it succeeded, else only reported. */
    PluginStateTransmitter::Result result;
    /** The restore epoch that began with the host's call; 0: none began. */
    juce::uint32 epoch = 0;
    /** Restores that failed since the last hand-over, reported by the message side. */
    std::vector<PluginStateTransmitter::Result> failures;
};

std::shared_ptr<AbstractDocumentState> AudioProcessorBase::getPendingRestoredState()
{
    const std::lock_guard<std::mutex> lock (m_pendingRestoreLock);
    if (m_pendingRestore != nullptr && m_pendingRestore->result.success)
        return m_pendingRestore->result.state;
    return {};
}

const juce::String AudioProcessorBase::getProgramName (int)
{
    if (auto pending = getPendingRestoredState())
        return pending->getMetaData().programName.getValue();
    auto* audio = m_references.audioState;
    if (audio == nullptr)
        return {};
    juce::String name;
    readSettledAudioState ([&] { name = audio->getMetaData().programName.getValue(); });
    return name;
}

void AudioProcessorBase::changeProgramName (int, const juce::String& newName)
{
    auto* audio = m_references.audioState;
    auto* transmitter = m_references.stateTransmitter;
    if (audio == nullptr || transmitter == nullptr)
        return;

    // A restore the message side has not taken yet would replace the name when it does: the rename goes into a
    // copy of the restored state that takes its place (a loaded state is never written once it is pending).
    for (;;)
    {
        std::shared_ptr<const PendingRestore> pending;
        {
            const std::lock_guard<std::mutex> lock (m_pendingRestoreLock);
            pending = m_pendingRestore;
        }
        if (pending == nullptr || ! pending->result.success || pending->result.state == nullptr)
            break;
        if (pending->result.state->getMetaData().programName.getValue() == newName)
            return;
        auto renamed = std::make_shared<PendingRestore> (*pending);
        juce::MemoryBlock unused;
        PluginStateSnapshot copy (unused);
        copy.state = transmitter->getProduct().createPluginState();
        transmitter->fillSnapshot (*pending->result.state, copy);
        copy.state->getMetaData().programName.set (newName);
        renamed->result.state = std::move (copy.state);
        const std::lock_guard<std::mutex> lock (m_pendingRestoreLock);
        if (m_pendingRestore == pending)
        {
            m_pendingRestore = std::move (renamed);
            return;
        }
    }

    // A change of kind 4 on the audio side, once the user's renames still on their way reached it, so that the
    // host's comes last; it reaches the message side with the next tick, as the host's parameter writes do. Its record
    // is made where it is set, so it is set here rather than by a block: between two blocks, under the callback lock
    // for the set alone (both locks only tried, in the order a preparation takes them), or while a block waits
    // offline, which touches nothing meanwhile and keeps the callback lock.
    readSettledAudioState ([] {});
    const auto rename = [&]
    {
        auto& name = audio->getMetaData().programName;
        if (name.getValue() != newName)
            name.set (newName, StateUpdateContext::make (StateUpdateContext::hostParameter));
    };
    for (;;)
    {
        if (m_audioStateLock.try_lock())
        {
            const std::lock_guard<std::mutex> state (m_audioStateLock, std::adopt_lock);
            if (m_offlineWaitStands)
            {
                rename();
                return;
            }
        }
        if (const juce::ScopedTryLock lock (getCallbackLock()); lock.isLocked())
        {
            if (m_audioStateLock.try_lock())
            {
                const std::lock_guard<std::mutex> state (m_audioStateLock, std::adopt_lock);
                rename();
                return;
            }
        }
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}

void AudioProcessorBase::snapshotLiveState (juce::MemoryBlock& destination)
{
    auto* transmitter = m_references.stateTransmitter;
    auto* audio = m_references.audioState;
    if (transmitter == nullptr || audio == nullptr)
        return;

    PluginStateSnapshot snapshot (destination);
    snapshot.state = transmitter->getProduct().createPluginState();
    snapshot.timestamp = juce::Time::currentTimeMillis();
    if (auto pending = getPendingRestoredState())
    {
        // A restore the message side has not handed over yet is the state the host expects back. Nothing writes
        // into a loaded state once it is pending.
        transmitter->fillSnapshot (*pending, snapshot);
    }
    else
    {
        // The document comes from the audio-side tree, which never needs the message thread nor the callback lock:
        // once a drain has brought the message side's edits and the host's writes still on their way, the tree is
        // copied under the audio state's lock, which no block waits for; the copy is encoded after it.
        readSettledAudioState ([&] { transmitter->fillSnapshot (*audio, snapshot); });
    }
    transmitter->writeDocument (snapshot);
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
        if (transmitter->transmitLoaded (result) && result.state != nullptr)
            tellRestoredLatency (getRequestedLatencyOf (*result.state));
        return;
    }

    const auto epoch = parameters->beginRestore();
    const bool handedOver = transmitter->transmitLoaded (result);
    parameters->finishRestore (epoch);
    // Once the document is on its way: the latency it asks for, read from the document itself.
    if (handedOver && result.state != nullptr)
        tellRestoredLatency (getRequestedLatencyOf (*result.state));
}

void AudioProcessorBase::takePendingRestore()
{
    std::shared_ptr<const PendingRestore> pending;
    {
        const std::lock_guard<std::mutex> lock (m_pendingRestoreLock);
        pending = m_pendingRestore;
    }
    auto* transmitter = m_references.stateTransmitter;
    if (pending == nullptr || transmitter == nullptr)
        return;

    for (auto failure : pending->failures)
        transmitter->transmitPrepared (failure);
    auto result = pending->result;
    transmitter->transmitPrepared (result);
    if (result.success && m_dawParameterHandler != nullptr && pending->epoch != 0)
        m_dawParameterHandler->finishRestore (pending->epoch);
    if (MessageThreadHold::isJobAbandoned())
    {
        // The processor was taken down while the host was told the restored values: the loaded state's file
        // states are attached to services that are gone, so it is kept rather than destroyed.
        MessageThreadHold::keepForever (std::move (pending));
        return;
    }

    // Only now, with the document on its way to the audio side, does a save read the audio side again. A restore
    // that came meanwhile was built on the one handed over here: it stays for the next tick without what that one
    // held (its failures, and its document when it kept it).
    const std::lock_guard<std::mutex> lock (m_pendingRestoreLock);
    if (m_pendingRestore == pending || m_pendingRestore == nullptr)
    {
        m_pendingRestore.reset();
        m_restorePending = false;
        return;
    }
    auto rest = std::make_shared<PendingRestore> (*m_pendingRestore);
    const auto handled =
        juce::jmin (pending->failures.size() + (pending->result.success ? 0u : 1u), rest->failures.size());
    rest->failures.erase (rest->failures.begin(), rest->failures.begin() + (std::ptrdiff_t) handled);
    if (rest->result.success && rest->result.state == pending->result.state)
    {
        rest->result = {};
        rest->epoch = 0;
    }
    m_pendingRestore = std::move (rest);
}

void AudioProcessorBase::restoreHostState (const void* data, int sizeInBytes)
{
    auto* transmitter = m_references.stateTransmitter;
    if (transmitter == nullptr)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        // An earlier restore from a host thread is older than this one.
        takePendingRestore();
        restoreOnMessageSide (data, sizeInBytes);
        return;
    }

    // A host thread waits briefly for the message thread: one that comes does the restore at once, as on the
    // message thread, and the host is told of every restored value before the call returns. One that does not may
    // stand in a call into the host that waits for a lock this thread holds (one of the plug-in's or one JUCE's
    // wrapper makes on its own), or be merely busy: then the document is loaded and checked here, on a state no
    // other thread sees; the host values become the restored ones and a save returns the document from now on; the
    // message side hands it over, and tells the host (a VST3 host reads the values back itself), at its next tick.
    {
        MessageThreadHold messageThread;
        if (messageThread.hold (MessageThreadHold::HostCalls::giveUp, restoreWaitMs))
        {
            takePendingRestore();
            restoreOnMessageSide (data, sizeInBytes);
            return;
        }
    }
    auto restore = std::make_shared<PendingRestore>();
    restore->result = transmitter->loadHostState (data, sizeInBytes);
    if (transmitter->prepareLoaded (restore->result) && m_dawParameterHandler != nullptr)
    {
        restore->epoch = m_dawParameterHandler->beginRestore();
        if (auto* environment = restore->result.environment.get())
            if (auto* numbering = environment->getTreeTargetProvider())
                m_dawParameterHandler->takeRestoredValues (*numbering, restore->epoch);
    }

    // The latency the document asks for, read from the document itself; told once the restore waits for the message
    // side, which hands it on.
    const bool succeeded = restore->result.success && restore->result.state != nullptr;
    const int latency = succeeded ? getRequestedLatencyOf (*restore->result.state) : -1;
    {
        const std::lock_guard<std::mutex> lock (m_pendingRestoreLock);
        if (m_pendingRestore != nullptr)
        {
            // Every failure is reported once, in order; a failure keeps a successful restore before it, which is
            // still the state; a success replaces it.
            restore->failures = m_pendingRestore->failures;
            if (! m_pendingRestore->result.success)
                restore->failures.push_back (m_pendingRestore->result);
            else if (! restore->result.success)
            {
                restore->failures.push_back (restore->result);
                restore->result = m_pendingRestore->result;
                restore->epoch = m_pendingRestore->epoch;
            }
        }
        m_pendingRestore = std::move (restore);
        m_restorePending = true;
    }
    if (succeeded)
        tellRestoredLatency (latency);
}

void AudioProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

void AudioProcessorBase::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

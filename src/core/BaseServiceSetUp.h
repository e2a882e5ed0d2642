#pragma once

#include "core/ProductFactoryBase.h"

class AbstractDocumentState;
class AbstractInputMonitoringProcessor;
class AbstractMidiPortsProcessor;
class AbstractValueSmootherProcessor;
class AbstractWaveProcessor;
class AudioMath;
class BypassProcessor;
class EventFactory;
class HostInfo;
class PluginStateTransmitter;
class Preferences;
class StateModelUpdateFactory;
class TaskQueue;
class UserModificationDispatcher;

/** The product's part in making the two plug-in state trees of an instance; the product factory implements it
    next to ProductFactoryBase. A factory without it gets no state trees (the core tests' factories). */
class AbstractDomainStateFactory
{
public:
    virtual ~AbstractDomainStateFactory() = default;

    /** Makes a plug-in state with its defaults and registers it in the domain as "PluginStateBase". */
    virtual AbstractDocumentState& addDomainState (ServiceDomain domain) = 0;

    /** The host processor the audio services are built for; told before the start-up sequence runs. */
    virtual void attachProcessor (juce::AudioProcessor&) {}

    /** The message side's user modification dispatcher for its tree. */
    virtual std::shared_ptr<UserModificationDispatcher>
    createUserModificationDispatcher (AbstractDocumentState& state, StateModelUpdateFactory& updateFactory);
};

/** The services that the processor keeps pointers to after start-up, looked up once so that the audio
    thread never touches the registry. Members join as their subsystems join the start-up sequence.
*/
struct BaseServiceReferences
{
    ProductFactoryBase* factory = nullptr;
    Preferences* preferences = nullptr;
    AudioMath* audioMath = nullptr;
    HostInfo* hostInfo = nullptr;
    /** Null when the product has no document road. */
    PluginStateTransmitter* stateTransmitter = nullptr;
    /** The optional audio services: null when the product has none. */
    AbstractWaveProcessor* waveProcessor = nullptr;
    AbstractMidiPortsProcessor* midiPorts = nullptr;
    AbstractInputMonitoringProcessor* inputMonitoring = nullptr;
    AbstractValueSmootherProcessor* valueSmoothers = nullptr;
    BypassProcessor* bypassProcessor = nullptr;
    EventFactory* audioEventFactory = nullptr;
    EventFactory* audioDirectEventFactory = nullptr;
    TaskQueue* audioTaskQueue = nullptr;
    /** Null when the message domain has no deferred queue. */
    TaskQueue* messageTaskQueue = nullptr;
    /** The two plug-in state trees; null without an AbstractDomainStateFactory. */
    AbstractDocumentState* audioState = nullptr;
    AbstractDocumentState* messageState = nullptr;
};

/** The one start-up and shut-down sequence of a plug-in instance's base services: what is created, in which
    order, in which domain, under which identifier, and how the task factories of the audio and the message
    domain are joined to their queues and to each other. The processor's base constructor runs startUp and
    its destructor shutDown, on the thread that creates and destroys the processor.

    Services of later subsystems join this sequence at the places marked in BaseServiceSetUp.cpp; there is
    no second start-up path.
*/
class BaseServiceSetUp
{
public:
    /** Runs the shared, audio and message domain set-up on a factory that has registered itself, and
        returns the references the processor keeps.
    */
    static BaseServiceReferences startUp (ProductFactoryBase& factory);

    /** Clears the message domain (its take-down runs first), then the audio domain. */
    static void shutDown (ProductFactoryBase& factory);

    /** The instance-wide services: preferences, host information, file paths, the shared dispatcher and
        collecting event factory, the worker handler, then the product's base services.
    */
    static void createSharedServices (ProductFactoryBase& factory);

    /** The audio domain: its dispatcher, event factories, task queues, then the product's audio services.

        Its queues: "audio" (TaskQueue) takes tasks from any thread (host parameter writes from host threads,
        message-side edits, workers) and has one consumer at a time, whoever holds the processor's callback lock:
        the audio thread in the block call, a host thread in preparation or in the constructor, the message
        thread's timer while no block comes (it only try-locks), the destructor. "iaudio" (ImmediateTaskQueue) runs
        each task on the thread that posts it (the processor's action events: the block call, preparation and
        release, each under the callback lock).
    */
    static void createAudioDomain (ProductFactoryBase& factory);

    /** The message domain: its direct event factory, task queues, the links between the domains, the
        notifications and the take-down service, registered last so that it goes first.

        Its queues: "ui" (TaskQueue) takes tasks from any thread (the audio side's replies, events, workers) and is
        drained only by the processor's timer on the message thread, and by the take-down once the timer has
        stopped. "iui" (ImmediateTaskQueue) runs each task on the posting thread, which is the message side: the
        message thread, or a host thread that holds the message manager's lock (state calls).
    */
    static void initMessageDomain (ProductFactoryBase& factory);

    /** Looks up the references the processor keeps. */
    static BaseServiceReferences collectReferences (const ProductFactoryBase& factory);

    /** The message domain's take-down: stops the workers, drains both queues, unlinks the domains, drains
        again. Runs when the registry releases "MessageDomainDestructionService".
    */
    static void
    takeDownMessageDomain (const ProductFactoryBase& factory, TaskQueue* audioQueue, TaskQueue* messageQueue);

    /** The reserve of a deferred queue that must absorb n task sources between two drains: 2 × n + 1,000. */
    static int deferredQueueReserve (int taskSources) noexcept { return 2 * taskSources + 1000; }

    /** "DirectEventFactory": the second event factory of a domain. */
    static const juce::Identifier& directEventFactoryId();
};

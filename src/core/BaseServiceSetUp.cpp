#include "core/BaseServiceSetUp.h"

#include "core/EventFactory.h"
#include "core/FilePathManager.h"
#include "core/HeldDialogs.h"
#include "core/HostInfo.h"
#include "core/Preferences.h"
#include "core/TaskQueue.h"
#include "core/Worker.h"
#include "document/AbstractDocumentState.h"
#include "document/ModuleStateModelEnvironment.h"
#include "document/PluginStateTransmitter.h"
#include "document/TransmitTarget.h"
#include "dsp/AbstractValueSmootherProcessor.h"
#include "dsp/AbstractWaveProcessor.h"
#include "engine/AbstractInputMonitoringProcessor.h"
#include "engine/AbstractMidiPortsProcessor.h"
#include "engine/AudioMath.h"
#include "engine/AudioModificationDispatcher.h"
#include "engine/BypassProcessor.h"
#include "engine/DawParameterUpdateFactory.h"
#include "state/StateModelTreeTargetProvider.h"
#include "state/StateModelUpdateFactory.h"
#include "state/UserModificationDispatcher.h"
#include "tables/PreferenceKeys.h"
#include "ui/texts/Texts.h"

#include <mutex>

namespace
{
/** The file path environment that every state tree's binding walk chains in, owned by the shared domain. */
class FilePathEnvironmentService : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (FilePathManagerEnvironment)

    explicit FilePathEnvironmentService (FilePathManager& manager)
        : environment (manager)
    {
    }

    FilePathManagerEnvironment environment;
};

/** The audio side's modification road: the dispatcher that applies edits to the audio-side tree and sends the audio
    side's own changes to the message side, and the environment that installs it on the tree. */
class AudioEditRoad : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AudioModificationDispatcher)

    AudioEditRoad (AbstractDocumentState& tree, std::shared_ptr<AudioModificationDispatcher> dispatcherToUse)
        : m_tree (tree)
        , dispatcher (std::move (dispatcherToUse))
        , environment (dispatcher)
    {
        StateModelEnvironment::installOn (m_tree, environment);
    }

    ~AudioEditRoad() override { StateModelEnvironment::removeFrom (m_tree, environment); }

private:
    AbstractDocumentState& m_tree;

public:
    std::shared_ptr<AudioModificationDispatcher> dispatcher;
    AudioModificationDispatcherEnvironment environment;
};

/** The message side's user edit road: its dispatcher and the environment that installs it on the tree. */
class UserEditRoad : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (UserModificationDispatcher)

    UserEditRoad (AbstractDocumentState& tree,
                  StateModelTreeTargetProvider& targetProvider,
                  std::shared_ptr<UserModificationDispatcher> dispatcherToUse)
        : m_tree (tree)
        , dispatcher (std::move (dispatcherToUse))
        , environment (targetProvider, dispatcher)
    {
        StateModelEnvironment::installOn (m_tree, environment);
    }

    ~UserEditRoad() override { StateModelEnvironment::removeFrom (m_tree, environment); }

private:
    AbstractDocumentState& m_tree;

public:
    std::shared_ptr<UserModificationDispatcher> dispatcher;
    UserModificationDispatcherEnvironment environment;
};

const juce::Identifier& directUpdateFactoryId()
{
    static const juce::Identifier identifier{ "DirectStateModelUpdateFactory" };
    return identifier;
}

AbstractDomainStateFactory* stateFactoryOf (ProductFactoryBase& factory)
{
    return dynamic_cast<AbstractDomainStateFactory*> (&factory);
}

/** Binds a domain's tree: a "ModuleStateModelEnvironment" named after the domain (tree ids and file paths), kept
    by the domain, and an update context over the tree. Returns the tree's model count. */
StateModelUpdateFactoryContext& bindDomainTree (const ServiceProvider& provider,
                                                ServiceDomain domain,
                                                AbstractDocumentState& tree,
                                                const juce::String& name)
{
    auto* environmentFactory = provider.getService<ModuleStateModelEnvironmentFactory> (ServiceDomain::shared);
    auto environment = environmentFactory->create (name);
    auto* targetProvider = environment->getTreeTargetProvider();
    visitStateModelEnvironments (*environment, tree);
    provider.addService (domain, std::move (environment));

    auto context =
        std::make_unique<StateModelUpdateFactoryContext> (tree, *targetProvider, &tree.getMetaData().disposer);
    auto& contextReference = *context;
    provider.addService (domain, std::move (context));
    return contextReference;
}
} // namespace

std::shared_ptr<UserModificationDispatcher>
AbstractDomainStateFactory::createUserModificationDispatcher (AbstractDocumentState&, StateModelUpdateFactory&)
{
    return std::make_shared<UserModificationDispatcher>();
}

// The sequence below is the order in which an instance is assembled. Services of subsystems that join later
// are created at the places marked "Joins here:", in that order.

const juce::Identifier& BaseServiceSetUp::directEventFactoryId()
{
    static const juce::Identifier identifier{ "DirectEventFactory" };
    return identifier;
}

BaseServiceReferences BaseServiceSetUp::startUp (ProductFactoryBase& factory)
{
    // The framework processor is built from factory.getBusesProperties() before this runs.
    createSharedServices (factory);
    createAudioDomain (factory);
    initMessageDomain (factory);
    return collectReferences (factory);
}

void BaseServiceSetUp::createSharedServices (ProductFactoryBase& factory)
{
    const auto& provider = static_cast<const ServiceProvider&> (factory);
    const auto shared = ServiceDomain::shared;

    auto* factoryService = provider.getService<ProductFactoryBase> (shared);
    provider.addService (shared,
                         std::make_unique<Preferences> (provider,
                                                        factoryService->getProductInfo(),
                                                        factoryService->getPreferenceStore()));

    // The clock runs at 44,100 Hz with rings for blocks of 4,096 samples until the host prepares the plug-in.
    auto audioMath = std::make_unique<AudioMath> (provider);
    audioMath->setPolyphonyFromPreference (
        provider.getService<Preferences> (shared)->getValue (PreferenceKeys::masterPolyphony()));
    audioMath->setSampleRate (4096, 44100.0);
    auto* audioMathService = audioMath.get();
    provider.addService (shared, std::move (audioMath));

    auto hostInfo = std::make_unique<HostInfo> (HostInfo::describeCurrentHost());
    audioMathService->setTempoScaledByDenominator (hostInfo->isFruityLoops);
    provider.addService (shared, std::move (hostInfo));
    auto filePaths = std::make_unique<FilePathManager>();
    auto filePathEnvironment = std::make_unique<FilePathEnvironmentService> (*filePaths);
    auto* sharedEnvironment = &filePathEnvironment->environment;
    provider.addService (shared, std::move (filePaths));
    provider.addService (shared, std::move (filePathEnvironment));
    provider.addService (shared, std::make_unique<ModuleStateModelEnvironmentFactory> (sharedEnvironment));

    auto dispatcher = std::make_unique<EventDispatcher>();
    auto* sharedDispatcher = dispatcher.get();
    provider.addService<AbstractEventDispatcher> (shared, std::move (dispatcher));

    // Holds error texts until the editor can show them; it answers error texts of the shared dispatcher.
    provider.addService<EventFactory> (shared, std::make_unique<CollectingEventFactory> (sharedDispatcher));

    provider.addService (shared, std::make_unique<WorkerHandler> (provider));

    static std::once_flag textsInitialised;
    std::call_once (textsInitialised, [] { texts().initialise ({ TextSource::internal, {} }, false); });

    // Joins here: UpdateCheck given the Preferences, the shared event factory and "LastUpdateCheckMessage",
    // appended to the WorkerHandler and registered external.

    factory.createBaseServices();
}

void BaseServiceSetUp::createAudioDomain (ProductFactoryBase& factory)
{
    const auto& provider = static_cast<const ServiceProvider&> (factory);
    const auto audio = ServiceDomain::audio;
    const auto& productInfo = factory.getProductInfo();

    // The audio-side plug-in state and its "audio" environment.
    StateModelUpdateFactoryContext* audioContext = nullptr;
    if (auto* stateFactory = stateFactoryOf (factory))
        audioContext = &bindDomainTree (provider, audio, stateFactory->addDomainState (audio), "audio");

    auto* sharedEventFactory = provider.getService<EventFactory> (ServiceDomain::shared);

    auto dispatcher = std::make_unique<EventDispatcher>();
    auto* audioDispatcher = dispatcher.get();
    provider.addService<AbstractEventDispatcher> (audio, std::move (dispatcher));

    auto eventFactory = std::make_unique<EventFactory> (audioDispatcher);
    auto* audioEventFactory = eventFactory.get();
    provider.addExternalService<EventFactory> (audio, audioEventFactory);

    auto directEventFactory = std::make_unique<EventFactory> (audioDispatcher);
    directEventFactory->setIdentity (audioEventFactory);
    provider.addExternalService (audio, directEventFactoryId(), static_cast<Service*> (directEventFactory.get()));

    // The audio side's update factory, the host parameters' update factory and the audio modification dispatcher.
    const int stateModelCount = audioContext != nullptr ? audioContext->getTargetProvider().getNumModels() : 0;
    StateModelUpdateFactory* audioUpdateFactory = nullptr;
    if (audioContext != nullptr)
    {
        auto updateFactory =
            std::make_unique<StateModelUpdateFactory> (*audioContext,
                                                       juce::jmax (stateModelCount, productInfo.parameterCount));
        audioUpdateFactory = updateFactory.get();
        provider.addService (audio, std::move (updateFactory));

        auto& tree = static_cast<AbstractDocumentState&> (audioContext->getStateRoot());
        provider.addService (
            audio,
            std::make_unique<AudioEditRoad> (
                tree,
                std::make_shared<AudioModificationDispatcher> (&tree.getMetaData().disposer, audioUpdateFactory)));
    }
    auto dawUpdateFactory = std::make_unique<DawParameterUpdateFactory> (productInfo.parameterCount);

    auto queue =
        std::make_unique<TaskQueue> (deferredQueueReserve (juce::jmax (stateModelCount, productInfo.parameterCount)),
                                     "audio");

    if (audioEventFactory == sharedEventFactory)
    {
        queue->linkExternalFactory (audioEventFactory);
        eventFactory.release();
    }
    else
    {
        queue->linkFactory (std::move (eventFactory));
    }

    if (audioUpdateFactory != nullptr)
        queue->linkExternalFactory (audioUpdateFactory);
    queue->linkExternalFactory (dawUpdateFactory.get());
    queue->addPostTask (dawUpdateFactory->createPostTask());
    provider.addService (audio, std::move (dawUpdateFactory));
    provider.addService (audio, std::move (queue));

    auto immediateQueue = std::make_unique<ImmediateTaskQueue> (2, "iaudio");
    immediateQueue->linkFactory (std::move (directEventFactory));
    provider.addService (audio, std::move (immediateQueue));

    // Joins here: the DawParameterHandler (its target provider filled from the message domain later).

    factory.createAudioServices();
}

void BaseServiceSetUp::initMessageDomain (ProductFactoryBase& factory)
{
    const auto& provider = static_cast<const ServiceProvider&> (factory);
    const auto message = ServiceDomain::message;

    // The message-side plug-in state, filled from the audio side's, its "ui" environment, its update factories
    // (deferred through the message queue, direct through the immediate one) and the user modification dispatcher.
    auto* stateFactory = stateFactoryOf (factory);
    auto* audioContext = provider.findService<StateModelUpdateFactoryContext> (ServiceDomain::audio);
    StateModelUpdateFactoryContext* messageContext = nullptr;
    StateModelUpdateFactory* messageUpdateFactory = nullptr;
    StateModelUpdateFactory* directUpdateFactory = nullptr;
    AbstractDocumentState* messageState = nullptr;
    if (stateFactory != nullptr && audioContext != nullptr)
    {
        messageState = &stateFactory->addDomainState (message);
        // From here on the audio side frees nothing itself: what its changes release travels to the message side.
        if (auto* audioTree = dynamic_cast<AbstractDocumentState*> (&audioContext->getStateRoot()))
            audioTree->getMetaData().disposer.setActive (true);
        if (auto* modifier = messageState->getDirectModifier())
        {
            auto context = StateUpdateContext::make (StateUpdateContext::forced);
            modifier->assign (audioContext->getStateRoot(), context);
        }
        messageContext = &bindDomainTree (provider, message, *messageState, "ui");
        messageContext->setGeneration (audioContext->getGeneration());
    }

    auto* sharedDispatcher = provider.getService<AbstractEventDispatcher> (ServiceDomain::shared);
    auto* sharedEventFactory = provider.getService<EventFactory> (ServiceDomain::shared);

    auto directEventFactory = std::make_unique<CollectingEventFactory> (sharedDispatcher);
    directEventFactory->setIdentity (sharedEventFactory);

    // The message domain shares the dispatcher and event factory of the shared domain.
    provider.addExternalService<AbstractEventDispatcher> (message, sharedDispatcher);
    provider.addExternalService (message, directEventFactoryId(), static_cast<Service*> (directEventFactory.get()));
    provider.addExternalService<EventFactory> (message, sharedEventFactory);

    // Joins here: the message environment's "StateModelTreeTargetProvider", whose registration fills the
    // DawParameterHandler's target provider.
    const int stateModelCount = messageContext != nullptr ? messageContext->getTargetProvider().getNumModels() : 0;
    const int updateCapacity = juce::jmax (stateModelCount, factory.getProductInfo().parameterCount);
    if (messageContext != nullptr)
    {
        auto updateFactory = std::make_unique<StateModelUpdateFactory> (*messageContext, updateCapacity);
        messageUpdateFactory = updateFactory.get();
        provider.addService (message, std::move (updateFactory));
        auto directFactory = std::make_unique<StateModelUpdateFactory> (*messageContext, 4);
        // It acts for the message side's factory, so what it sends to the audio side is not sent back.
        directFactory->setIdentity (messageUpdateFactory);
        directUpdateFactory = directFactory.get();
        provider.addService (message, directUpdateFactoryId(), std::move (directFactory));
    }

    auto* audioQueue = provider.getService<TaskQueue> (ServiceDomain::audio);

    auto queue = std::make_unique<TaskQueue> (deferredQueueReserve (stateModelCount), "ui");
    queue->linkExternalFactory (sharedEventFactory);
    if (messageUpdateFactory != nullptr)
        queue->linkExternalFactory (messageUpdateFactory);
    auto* messageQueue = queue.get();
    provider.addService (message, std::move (queue));

    auto immediateQueue = std::make_unique<ImmediateTaskQueue> (2, "iui");
    immediateQueue->linkFactory (std::move (directEventFactory));
    if (directUpdateFactory != nullptr)
        immediateQueue->linkExternalFactory (directUpdateFactory);
    provider.addService (message, std::move (immediateQueue));
    // Dialogs an editor could not show wait here for the next editor, as its unseen messages wait in the factories.
    provider.addService (message, std::make_unique<HeldDialogs>());

    // Events posted in either domain are delivered in both.
    auto* audioEventFactory = provider.getService<EventFactory> (ServiceDomain::audio);
    LinkableTaskFactory::link (audioEventFactory, sharedEventFactory);
    LinkableTaskFactory::link (sharedEventFactory, audioEventFactory);

    // The update factories of both domains are linked both ways; the direct one forwards to the audio side; the
    // user edits of the message side go to the audio side's factory.
    if (messageUpdateFactory != nullptr)
    {
        auto* audioUpdateFactory = provider.getService<StateModelUpdateFactory> (ServiceDomain::audio);
        LinkableTaskFactory::link (messageUpdateFactory, audioUpdateFactory);
        LinkableTaskFactory::link (audioUpdateFactory, messageUpdateFactory);
        LinkableTaskFactory::link (directUpdateFactory, audioUpdateFactory);
        if (auto* audioRoad = provider.findService<AudioEditRoad> (ServiceDomain::audio))
            audioRoad->dispatcher->setTargetFactory (messageUpdateFactory);

        auto dispatcher = stateFactory->createUserModificationDispatcher (*messageState, *messageUpdateFactory);
        dispatcher->setFactory (audioUpdateFactory);
        dispatcher->setOrigin (messageUpdateFactory);
        dispatcher->setDirtyFlag (&messageState->getMetaData().pluginStateDirty);
        dispatcher->setState (*messageState);
        provider.addService (message,
                             std::make_unique<UserEditRoad> (*messageState,
                                                             messageContext->getTargetProvider(),
                                                             std::move (dispatcher)));
    }

    factory.createNotifications();

    if (directUpdateFactory != nullptr)
        provider.addService (message, std::make_unique<TransmitTarget> (*directUpdateFactory, *messageState));

    // Registered last, so the registry releases it first when the message domain is cleared.
    provider.addService (
        message,
        juce::Identifier ("MessageDomainDestructionService"),
        std::make_unique<DestructionService> ([&factory, audioQueue, messageQueue]
                                              { takeDownMessageDomain (factory, audioQueue, messageQueue); }));
}

BaseServiceReferences BaseServiceSetUp::collectReferences (const ProductFactoryBase& factory)
{
    const auto& provider = static_cast<const ServiceProvider&> (factory);
    BaseServiceReferences references;

    references.factory = provider.getService<ProductFactoryBase> (ServiceDomain::shared);
    references.audioMath = provider.getService<AudioMath> (ServiceDomain::shared);
    references.hostInfo = provider.getService<HostInfo> (ServiceDomain::shared);
    references.preferences = provider.getService<Preferences> (ServiceDomain::shared);
    references.stateTransmitter = provider.findService<PluginStateTransmitter> (ServiceDomain::shared);
    // Joins here: UpdateCheck.
    references.waveProcessor = provider.findService<AbstractWaveProcessor> (ServiceDomain::audio);
    references.midiPorts = provider.findService<AbstractMidiPortsProcessor> (ServiceDomain::audio);
    references.inputMonitoring = provider.findService<AbstractInputMonitoringProcessor> (ServiceDomain::audio);
    references.valueSmoothers = provider.findService<AbstractValueSmootherProcessor> (ServiceDomain::audio);
    references.bypassProcessor = provider.findService<BypassProcessor> (ServiceDomain::audio);
    references.audioEventFactory = provider.getService<EventFactory> (ServiceDomain::audio);
    references.audioDirectEventFactory =
        provider.findService<EventFactory> (ServiceDomain::audio, directEventFactoryId());
    references.audioTaskQueue = provider.getService<TaskQueue> (ServiceDomain::audio);
    // Joins here: the DawParameterHandler.
    references.messageTaskQueue = provider.findService<TaskQueue> (ServiceDomain::message);
    if (auto* context = provider.findService<StateModelUpdateFactoryContext> (ServiceDomain::audio))
        references.audioState = dynamic_cast<AbstractDocumentState*> (&context->getStateRoot());
    if (auto* context = provider.findService<StateModelUpdateFactoryContext> (ServiceDomain::message))
        references.messageState = dynamic_cast<AbstractDocumentState*> (&context->getStateRoot());
    return references;
}

void BaseServiceSetUp::takeDownMessageDomain (const ProductFactoryBase& factory,
                                              TaskQueue* audioQueue,
                                              TaskQueue* messageQueue)
{
    const auto& provider = static_cast<const ServiceProvider&> (factory);

    // Workers first: from here on none reports anything, and none is left running on what goes next.
    if (auto* workers = provider.findService<WorkerHandler> (ServiceDomain::shared))
        workers->stopAllWorkers();

    const auto drainBoth = [audioQueue, messageQueue]
    {
        if (audioQueue != nullptr)
            audioQueue->processTasks();
        if (messageQueue != nullptr)
            messageQueue->processTasks();
    };

    drainBoth();

    if (auto* sharedEventFactory = provider.findService<EventFactory> (ServiceDomain::shared))
        sharedEventFactory->unlinkAll();
    if (auto* messageUpdateFactory = provider.findService<StateModelUpdateFactory> (ServiceDomain::message))
        messageUpdateFactory->unlinkAll();
    if (auto* directUpdateFactory =
            provider.findService<StateModelUpdateFactory> (ServiceDomain::message, directUpdateFactoryId()))
        directUpdateFactory->unlinkAll();
    if (auto* audioUpdateFactory = provider.findService<StateModelUpdateFactory> (ServiceDomain::audio))
        audioUpdateFactory->unlinkAll();

    if (messageQueue != nullptr)
        messageQueue->processTasks();

    if (auto* audioRoad = provider.findService<AudioEditRoad> (ServiceDomain::audio))
        audioRoad->dispatcher->setTargetFactory (nullptr);
    if (auto* userRoad = provider.findService<UserEditRoad> (ServiceDomain::message))
        userRoad->dispatcher->setFactory (nullptr);
    // Joins here: the message-side state's ActiveZoneDisposer has its flag cleared.

    drainBoth();
}

void BaseServiceSetUp::shutDown (ProductFactoryBase& factory)
{
    factory.clearDomain (ServiceDomain::message);
    factory.clearDomain (ServiceDomain::audio);
}

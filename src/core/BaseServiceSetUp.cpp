#include "core/BaseServiceSetUp.h"

#include "core/EventFactory.h"
#include "core/FilePathManager.h"
#include "core/HostInfo.h"
#include "core/Preferences.h"
#include "core/TaskQueue.h"
#include "core/Worker.h"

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

    // Joins here: AudioMath (tempo, power table, polyphony from "MasterPolyphony", generators, 44,100 Hz and
    // 4,096 samples).

    provider.addService (shared, std::make_unique<HostInfo> (HostInfo::describeCurrentHost()));
    provider.addService (shared, std::make_unique<FilePathManager>());

    // Joins here: ModuleStateModelEnvironmentFactory over the FilePathManager.

    auto dispatcher = std::make_unique<EventDispatcher>();
    auto* sharedDispatcher = dispatcher.get();
    provider.addService<AbstractEventDispatcher> (shared, std::move (dispatcher));

    // Holds error texts until the editor can show them; it answers error texts of the shared dispatcher.
    provider.addService<EventFactory> (shared, std::make_unique<CollectingEventFactory> (sharedDispatcher));

    provider.addService (shared, std::make_unique<WorkerHandler> (provider));

    // Joins here: the text catalogue (once per process), then UpdateCheck given the Preferences, the shared
    // event factory and "LastUpdateCheckMessage", appended to the WorkerHandler and registered external.

    factory.createBaseServices();
}

void BaseServiceSetUp::createAudioDomain (ProductFactoryBase& factory)
{
    const auto& provider = static_cast<const ServiceProvider&> (factory);
    const auto audio = ServiceDomain::audio;
    const auto& productInfo = factory.getProductInfo();

    // Joins here: the audio-side plug-in state and the "audio" environment.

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

    // Joins here: the audio StateModelUpdateFactoryContext and StateModelUpdateFactory, the
    // DawParameterUpdateFactory and the AudioModificationDispatcher with its environment. The audio
    // environment's target provider gives S, the number of models of the tree.
    const int stateModelCount = 0;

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

    // Joins here: the queue takes the audio StateModelUpdateFactory, then the DawParameterUpdateFactory.
    provider.addService (audio, std::move (queue));

    auto immediateQueue = std::make_unique<ImmediateTaskQueue> (2, "iaudio");
    immediateQueue->linkFactory (std::move (directEventFactory));
    provider.addService (audio, std::move (immediateQueue));

    // Joins here: the DawParameterHandler (its target provider filled from the message domain later), then
    // the audio-side state as "PluginStateBase".

    factory.createAudioServices();
}

void BaseServiceSetUp::initMessageDomain (ProductFactoryBase& factory)
{
    const auto& provider = static_cast<const ServiceProvider&> (factory);
    const auto message = ServiceDomain::message;

    // Joins here: the message-side plug-in state, the "ui" environment, the message StateModelUpdateFactory
    // with its context, the user modification dispatcher and the direct StateModelUpdateFactory.

    auto* sharedDispatcher = provider.getService<AbstractEventDispatcher> (ServiceDomain::shared);
    auto* sharedEventFactory = provider.getService<EventFactory> (ServiceDomain::shared);

    auto directEventFactory = std::make_unique<CollectingEventFactory> (sharedDispatcher);
    directEventFactory->setIdentity (sharedEventFactory);

    // The message domain shares the dispatcher and event factory of the shared domain.
    provider.addExternalService<AbstractEventDispatcher> (message, sharedDispatcher);
    provider.addExternalService (message, directEventFactoryId(), static_cast<Service*> (directEventFactory.get()));
    provider.addExternalService<EventFactory> (message, sharedEventFactory);

    // Joins here: the message environment with its tree, and its "StateModelTreeTargetProvider", whose
    // registration fills the DawParameterHandler's target provider. That provider gives S.
    const int stateModelCount = 0;

    auto* audioQueue = provider.getService<TaskQueue> (ServiceDomain::audio);

    auto queue = std::make_unique<TaskQueue> (deferredQueueReserve (stateModelCount), "ui");
    queue->linkExternalFactory (sharedEventFactory);
    // Joins here: the queue takes the message StateModelUpdateFactory.
    auto* messageQueue = queue.get();
    provider.addService (message, std::move (queue));

    auto immediateQueue = std::make_unique<ImmediateTaskQueue> (2, "iui");
    immediateQueue->linkFactory (std::move (directEventFactory));
    // Joins here: the immediate queue takes the direct StateModelUpdateFactory.
    provider.addService (message, std::move (immediateQueue));

    // Events posted in either domain are delivered in both.
    auto* audioEventFactory = provider.getService<EventFactory> (ServiceDomain::audio);
    LinkableTaskFactory::link (audioEventFactory, sharedEventFactory);
    LinkableTaskFactory::link (sharedEventFactory, audioEventFactory);

    // Joins here: the update factories of both domains are handed to the modification dispatchers and
    // linked both ways; the message context takes over the audio context's counter; the message-side state
    // takes the audio-side state's content and is registered as "PluginStateBase".

    factory.createNotifications();

    // Joins here: the TransmitTarget.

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
    // Joins here: AudioMath.
    references.hostInfo = provider.getService<HostInfo> (ServiceDomain::shared);
    references.preferences = provider.getService<Preferences> (ServiceDomain::shared);
    // Joins here: PluginStateTransmitter, UpdateCheck, the optional wave, MIDI ports and input monitoring
    // processors, the value smoother processor and the BypassProcessor.
    references.audioEventFactory = provider.getService<EventFactory> (ServiceDomain::audio);
    references.audioDirectEventFactory =
        provider.findService<EventFactory> (ServiceDomain::audio, directEventFactoryId());
    references.audioTaskQueue = provider.getService<TaskQueue> (ServiceDomain::audio);
    // Joins here: the DawParameterHandler.
    references.messageTaskQueue = provider.findService<TaskQueue> (ServiceDomain::message);
    // Joins here: the audio-side state and the ports.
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
    // Joins here: unlinkAll of the message StateModelUpdateFactory.

    if (messageQueue != nullptr)
        messageQueue->processTasks();

    // Joins here: the modification dispatchers forget the other domain's update factory and the message-side
    // state's ActiveZoneDisposer has its flag cleared.

    drainBoth();
}

void BaseServiceSetUp::shutDown (ProductFactoryBase& factory)
{
    factory.clearDomain (ServiceDomain::message);
    factory.clearDomain (ServiceDomain::audio);
}

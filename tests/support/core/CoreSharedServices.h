#pragma once

#include "core/EventFactory.h"
#include "core/ServiceProvider.h"
#include "core/Worker.h"

/** A registry whose shared domain holds what workers and brokers look up: the dispatcher, a collecting
    event factory (already flushed) on a deferred queue, and the worker handler. Error texts that reach the
    dispatcher are recorded in errors. Drain with drain().
*/
struct CoreSharedServices
{
    /** Records every error text dispatched. */
    struct ErrorLog : EventResponder
    {
        explicit ErrorLog (AbstractEventDispatcher& eventDispatcher)
            : EventResponder (&eventDispatcher)
        {
            eventDispatcher.addResponder (this, EventIds::errorText);
        }

        void respond (const Event& event) override { texts.push_back (event.getStringValue()); }

        std::vector<juce::String> texts;
    };

    ServiceProvider provider;
    EventDispatcher* dispatcher = nullptr;
    CollectingEventFactory* eventFactory = nullptr;
    WorkerHandler* workerHandler = nullptr;
    TaskQueue* queue = nullptr;
    std::unique_ptr<ErrorLog> errors;

    CoreSharedServices()
    {
        auto ownedDispatcher = std::make_unique<EventDispatcher>();
        dispatcher = ownedDispatcher.get();
        provider.addService<AbstractEventDispatcher> (ServiceDomain::shared, std::move (ownedDispatcher));

        auto ownedFactory = std::make_unique<CollectingEventFactory> (dispatcher);
        eventFactory = ownedFactory.get();
        provider.addService<EventFactory> (ServiceDomain::shared, std::move (ownedFactory));

        auto ownedHandler = std::make_unique<WorkerHandler> (provider);
        workerHandler = ownedHandler.get();
        provider.addService (ServiceDomain::shared, std::move (ownedHandler));

        // Registered last, so it goes first and hands its tasks back while the factory lives.
        auto ownedQueue = std::make_unique<TaskQueue> (64, "ui");
        queue = ownedQueue.get();
        queue->linkExternalFactory (eventFactory);
        provider.addService (ServiceDomain::shared, std::move (ownedQueue));

        eventFactory->flushCollected();
        errors = std::make_unique<ErrorLog> (*dispatcher);
    }

    void drain() { queue->processTasks(); }
};

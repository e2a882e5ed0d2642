#include "core/Notifications.h"
#include "core/EventFactory.h"
#include "core/ServiceProvider.h"

#include <gtest/gtest.h>

namespace
{
/** A registry whose shared domain holds a dispatcher and an event factory on a deferred queue. */
struct SharedEvents
{
    ServiceProvider provider;
    EventDispatcher* dispatcher = nullptr;
    CollectingEventFactory* factory = nullptr;
    TaskQueue* queue = nullptr;

    SharedEvents()
    {
        auto ownedDispatcher = std::make_unique<EventDispatcher>();
        dispatcher = ownedDispatcher.get();
        provider.addService<AbstractEventDispatcher> (ServiceDomain::shared, std::move (ownedDispatcher));

        auto ownedFactory = std::make_unique<CollectingEventFactory> (dispatcher);
        factory = ownedFactory.get();
        provider.addService<EventFactory> (ServiceDomain::shared, std::move (ownedFactory));

        // Registered last, so it goes first and dismisses its tasks while the factory lives.
        auto ownedQueue = std::make_unique<TaskQueue> (64, "ui");
        queue = ownedQueue.get();
        queue->linkExternalFactory (factory);
        provider.addService (ServiceDomain::shared, std::move (ownedQueue));
        factory->flushCollected();
    }
};

class TestNotification : public Notification
{
public:
    TestNotification (int id, int priority)
        : m_id (id)
        , m_priority (priority)
    {
    }
    int getId() const override { return m_id; }
    int getPriority() const override { return m_priority; }

private:
    int m_id;
    int m_priority;
};

struct CountingListener : NotificationsListener
{
    int calls = 0;
    void notificationsChanged() override { ++calls; }
};

/** Records the raise (9) and clear (10) events as "+id" and "-id". */
struct BrokerLog : EventResponder
{
    explicit BrokerLog (EventDispatcher& dispatcher)
        : EventResponder (&dispatcher)
    {
        dispatcher.addResponder (this, EventIds::raiseNotification);
        dispatcher.addResponder (this, EventIds::clearNotification);
    }
    void respond (const Event& event) override
    {
        entries.push_back ((event.id == EventIds::raiseNotification ? "+" : "-") + juce::String (event.getIntValue()));
    }
    std::vector<juce::String> entries;
};
} // namespace

TEST (Notifications, KeepsOnePerIdInAscendingPriorityAndNotifiesOnlyOnChange)
{
    SharedEvents events;
    Notifications notifications (events.provider);
    const std::map<int, int> priorities{ { 0, 3 }, { 1, 0 }, { 2, 1 }, { 3, 1 } };
    for (auto [id, priority] : priorities)
        notifications.addNotificationFactory (id,
                                              [id = id, priority = priority]
                                              { return std::make_unique<TestNotification> (id, priority); });

    CountingListener listener;
    notifications.addListener (&listener);

    // Raised through events, as the audio side does.
    for (int id : { 0, 1, 2, 3 })
        events.factory->post (IntEvent (EventIds::raiseNotification, id), nullptr);
    events.queue->processTasks();

    std::vector<int> ids;
    for (auto* n : notifications.getNotifications())
        ids.push_back (n->getId());
    EXPECT_EQ (ids, (std::vector<int>{ 1, 2, 3, 0 })); // priorities 0, 1, 1, 3: equal ones keep their order
    EXPECT_EQ (listener.calls, 4);

    notifications.show (2); // already shown: no second one, listeners still told
    EXPECT_EQ (notifications.getNotifications().size(), 4);
    EXPECT_EQ (listener.calls, 5);

    notifications.show (42); // no factory
    notifications.hide (42); // not shown
    EXPECT_EQ (listener.calls, 5);

    events.factory->post (IntEvent (EventIds::clearNotification, 0), nullptr);
    events.queue->processTasks();
    EXPECT_EQ (notifications.getNotifications().size(), 3);
    EXPECT_EQ (listener.calls, 6);

    notifications.removeListener (&listener);
}

TEST (DelayedNotificationBroker, RaisesOneCallAfterTheThresholdIsPassedAndOnlyOnce)
{
    SharedEvents events;
    BrokerLog log (*events.dispatcher);
    DelayedNotificationBroker broker (events.provider,
                                      { 1, [] { return 1000; }, [] { return true; }, [] { return true; }, true });

    std::vector<int> elapsedSeen;
    for (int call = 0; call < 6; ++call)
    {
        elapsedSeen.push_back (broker.getElapsed());
        broker.update (512);
        events.queue->processTasks();
        EXPECT_EQ (log.entries.size(), call >= 2 ? 1u : 0u) << "call " << call;
    }
    EXPECT_EQ ((std::vector<int> (elapsedSeen.begin(), elapsedSeen.begin() + 3)), (std::vector<int>{ 0, 512, 1024 }));
    EXPECT_EQ (log.entries, (std::vector<juce::String>{ "+1" }));
}

TEST (DelayedNotificationBroker, NothingCountsWhileTimeIsNotCounting)
{
    SharedEvents events;
    BrokerLog log (*events.dispatcher);
    DelayedNotificationBroker broker (events.provider,
                                      { 1, [] { return 1000; }, [] { return true; }, [] { return false; }, true });

    for (int call = 0; call < 10; ++call)
        broker.update (4096);
    events.queue->processTasks();

    EXPECT_EQ (broker.getElapsed(), 0);
    EXPECT_TRUE (log.entries.empty());
}

TEST (DelayedNotificationBroker, ResetClearsOnceAndSuppressesUntilTheConditionLapses)
{
    SharedEvents events;
    BrokerLog log (*events.dispatcher);
    bool condition = true;
    DelayedNotificationBroker broker (events.provider,
                                      { 3, [] { return 10; }, [&] { return condition; }, [] { return true; }, true });

    for (int call = 0; call < 3; ++call)
        broker.update (8);
    ASSERT_TRUE (broker.isRaised());

    broker.reset();
    for (int call = 0; call < 100; ++call)
        broker.update (8);
    events.queue->processTasks();
    EXPECT_EQ (log.entries, (std::vector<juce::String>{ "+3", "-3" }));

    // The first call with the condition lapsed lifts the suppression; as the notification had been up, the
    // next one posts one more clear and lowers it. Only then can the broker raise again.
    condition = false;
    broker.update (8);
    EXPECT_FALSE (broker.isSuppressed());
    EXPECT_TRUE (broker.isRaised());
    broker.update (8);
    EXPECT_FALSE (broker.isRaised());

    condition = true;
    for (int call = 0; call < 3; ++call)
        broker.update (8);
    events.queue->processTasks();
    EXPECT_EQ (log.entries, (std::vector<juce::String>{ "+3", "-3", "-3", "+3" }));
}

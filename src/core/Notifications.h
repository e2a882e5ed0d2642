#pragma once

#include "core/EventDispatcher.h"
#include "core/ListenerPassList.h"
#include "core/Service.h"
#include "core/ServiceProviderCarrier.h"

#include <unordered_map>

class EventFactory;

/** What the notification service needs of a notification shown in the editor's strip. */
class Notification
{
public:
    virtual ~Notification() = default;

    /** The id it was raised under (0 to 5 in this product). */
    virtual int getId() const = 0;

    /** Higher is more important; the most important notification is the one shown. */
    virtual int getPriority() const = 0;
};

/** Told whenever the list of current notifications changed. */
class NotificationsListener
{
public:
    virtual ~NotificationsListener() = default;
    virtual void notificationsChanged() = 0;
};

/** The message domain's notifications: raised and cleared by events 9 and 10, made by registered factories,
    kept in display order (ascending priority, so the last is the one shown). Message thread.
    Listeners must remove themselves before they are destroyed.
*/
class Notifications : public ServiceProviderCarrier, public EventResponder, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (Notifications)

    /** Registers with the shared domain's dispatcher for events 9 and 10. */
    explicit Notifications (const ServiceProvider& serviceProvider);
    ~Notifications() override;

    /** Stores a factory that makes a T for the id, replacing an earlier one. */
    template <class T>
    void addNotificationFactory (int id)
    {
        m_factories[id] = [] { return std::unique_ptr<Notification> (std::make_unique<T>()); };
    }

    /** Stores any factory function for the id. */
    void addNotificationFactory (int id, std::function<std::unique_ptr<Notification>()> factory);

    /** A new notification from the id's factory, or none. */
    virtual std::unique_ptr<Notification> createNotification (int id);

    void respond (const Event& event) override;

    /** Shows the notification of the id (once), then re-sorts and notifies. Unknown ids change nothing. */
    void show (int id);

    /** Removes the notification of the id, then re-sorts and notifies. Ids not shown change nothing. */
    void hide (int id);

    /** The current notifications, least important first. */
    const juce::OwnedArray<Notification>& getNotifications() const noexcept { return m_notifications; }

    void addListener (NotificationsListener* listener) { m_listeners.add (listener); }
    void removeListener (NotificationsListener* listener) { m_listeners.remove (listener); }

private:
    void sortAndNotify();

    ListenerPassList<NotificationsListener> m_listeners;
    std::unordered_map<int, std::function<std::unique_ptr<Notification>()>> m_factories;
    juce::OwnedArray<Notification> m_notifications;
};

/** Watches a condition over time on the audio side and raises a notification (event 9) once it has held for
    longer than the threshold while time counts; clears it (event 10) when the condition ends or when the
    awaited thing happens (reset). Audio thread: no allocation, no lock of its own.
*/
class DelayedNotificationBroker : public ServiceProviderCarrier
{
public:
    struct Settings
    {
        int notificationId = 0;
        /** The amount that must be exceeded. */
        std::function<int()> threshold;
        /** True while the notification is meaningful at all. */
        std::function<bool()> condition;
        /** True while time counts. */
        std::function<bool()> counting;
        /** After a reset, no raise until the condition has lapsed. */
        bool suppressAfterReset = true;
    };

    /** Finds the shared domain's "EventFactory". All three functions must be set. */
    DelayedNotificationBroker (const ServiceProvider& serviceProvider, Settings settings);

    /** Adds the amount that passed since the last call (samples, for the processor). */
    void update (int amount);

    /** The awaited thing happened. */
    void reset();

    /** Starts the wait afresh without muting (the watched state was replaced): the time restarts at 0 and a shown
        notification is hidden. */
    void restart();

    bool isRaised() const noexcept { return m_raised; }
    bool isSuppressed() const noexcept { return m_suppressed; }
    int getElapsed() const noexcept { return m_elapsed; }

private:
    void postEvent (int eventId);

    EventFactory* m_eventFactory;
    Settings m_settings;
    int m_elapsed = 0;
    bool m_raised = false;
    bool m_suppressed = false;
};

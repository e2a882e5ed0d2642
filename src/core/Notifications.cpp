#include "core/Notifications.h"

#include "core/EventFactory.h"
#include "core/ServiceProvider.h"

#include <algorithm>
#include <limits>

Notifications::Notifications (const ServiceProvider& serviceProvider)
    : ServiceProviderCarrier (serviceProvider)
    , EventResponder (serviceProvider, ServiceDomain::shared)
{
    if (auto* dispatcher = getDispatcher())
    {
        dispatcher->addResponder (this, EventIds::raiseNotification);
        dispatcher->addResponder (this, EventIds::clearNotification);
    }
}

Notifications::~Notifications()
{
    for (int i = m_notifications.size(); --i >= 0;)
        m_notifications.remove (i);

    m_factories.clear();
    m_listeners.tearDown();
    detachFromDispatcher();
}

void Notifications::addNotificationFactory (int id, std::function<std::unique_ptr<Notification>()> factory)
{
    m_factories[id] = std::move (factory);
}

std::unique_ptr<Notification> Notifications::createNotification (int id)
{
    const auto found = m_factories.find (id);
    return found != m_factories.end() && found->second ? found->second() : nullptr;
}

void Notifications::respond (const Event& event)
{
    if (event.id == EventIds::raiseNotification)
        show (event.getIntValue());
    else if (event.id == EventIds::clearNotification)
        hide (event.getIntValue());
}

void Notifications::show (int id)
{
    const auto shown = std::any_of (m_notifications.begin(),
                                    m_notifications.end(),
                                    [id] (const Notification* n) { return n->getId() == id; });

    if (! shown)
    {
        auto notification = createNotification (id);
        if (notification == nullptr)
            return;

        m_notifications.add (notification.release());
    }

    sortAndNotify();
}

void Notifications::hide (int id)
{
    for (int i = 0; i < m_notifications.size(); ++i)
    {
        if (m_notifications.getUnchecked (i)->getId() == id)
        {
            m_notifications.remove (i);
            sortAndNotify();
            return;
        }
    }
}

void Notifications::sortAndNotify()
{
    std::stable_sort (m_notifications.begin(),
                      m_notifications.end(),
                      [] (const Notification* a, const Notification* b)
                      { return a->getPriority() < b->getPriority(); });

    m_listeners.call ([] (NotificationsListener& listener) { listener.notificationsChanged(); });
}

DelayedNotificationBroker::DelayedNotificationBroker (const ServiceProvider& serviceProvider, Settings settings)
    : ServiceProviderCarrier (serviceProvider)
    , m_eventFactory (serviceProvider.getService<EventFactory> (ServiceDomain::shared))
    , m_settings (std::move (settings))
{
    jassert (m_settings.threshold && m_settings.condition && m_settings.counting);
}

void DelayedNotificationBroker::update (int amount)
{
    const bool condition = m_settings.condition();
    const bool counting = m_settings.counting();

    if (! condition)
    {
        m_elapsed = 0;

        if (m_raised && ! m_suppressed)
        {
            postEvent (EventIds::clearNotification);
            m_raised = false;
        }

        m_suppressed = false;
        return;
    }

    if (! counting)
    {
        m_elapsed = 0;
        return;
    }

    if (! m_raised && ! m_suppressed && m_elapsed > m_settings.threshold())
    {
        postEvent (EventIds::raiseNotification);
        m_raised = true;
    }

    // Saturating: a host may play for longer than an int of samples.
    m_elapsed =
        static_cast<int> (std::min<long long> (std::numeric_limits<int>::max(), (long long) m_elapsed + amount));
}

void DelayedNotificationBroker::reset()
{
    m_elapsed = 0;

    if (m_raised && ! m_suppressed)
    {
        postEvent (EventIds::clearNotification);
        m_raised = m_settings.suppressAfterReset;
    }

    m_suppressed = m_settings.suppressAfterReset;
}

void DelayedNotificationBroker::restart()
{
    m_elapsed = 0;

    if (m_raised && ! m_suppressed)
        postEvent (EventIds::clearNotification);

    m_raised = false;
}

void DelayedNotificationBroker::postEvent (int eventId)
{
    if (m_eventFactory != nullptr)
        m_eventFactory->post (IntEvent (eventId, m_settings.notificationId, 0, false), nullptr);
}

#include "core/EventDispatcher.h"

#include "core/ServiceProvider.h"

EventResponder::EventResponder (const ServiceProvider& serviceProvider, ServiceDomain domain)
    : m_dispatcher (serviceProvider.getService<AbstractEventDispatcher> (domain))
{
}

EventResponder::EventResponder (AbstractEventDispatcher* dispatcher) noexcept
    : m_dispatcher (dispatcher)
{
}

EventResponder::~EventResponder()
{
    detachFromDispatcher();
}

void EventResponder::detachFromDispatcher()
{
    if (auto* dispatcher = std::exchange (m_dispatcher, nullptr))
        dispatcher->removeResponder (this);
}

AbstractEventDispatcher::AbstractEventDispatcher() = default;

AbstractEventDispatcher::~AbstractEventDispatcher()
{
    for (auto& [id, list] : m_responderLists)
        list->call ([] (EventResponder& responder) { responder.m_dispatcher = nullptr; });

    for (auto& [id, list] : m_responderLists)
        list->tearDown();

    m_responderLists.clear();
}

void AbstractEventDispatcher::addResponder (EventResponder* responder, int id)
{
    jassert (responder != nullptr);
    auto& list = m_responderLists[id];

    if (list == nullptr)
        list = std::make_unique<ResponderList>();

    list->add (responder);
}

void AbstractEventDispatcher::removeResponder (EventResponder* responder)
{
    for (auto entry = m_responderLists.begin(); entry != m_responderLists.end();)
    {
        entry->second->remove (responder);

        if (entry->second->isEmpty())
            entry = eraseEventEntry (entry);
        else
            ++entry;
    }
}

AbstractEventDispatcher::ResponderMap::iterator AbstractEventDispatcher::eraseEventEntry (ResponderMap::iterator entry)
{
    // Destroying the list tears it down, so a dispatch still running over it stops at once.
    return m_responderLists.erase (entry);
}

void AbstractEventDispatcher::dispatch (const Event& event)
{
    const auto entry = m_responderLists.find (event.id);
    if (entry == m_responderLists.end())
        return;

    entry->second->call ([&event] (EventResponder& responder) { responder.respond (event); });
}

int AbstractEventDispatcher::getResponderCount (int id) const
{
    const auto entry = m_responderLists.find (id);
    return entry != m_responderLists.end() ? entry->second->size() : 0;
}

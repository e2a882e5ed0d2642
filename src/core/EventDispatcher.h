#pragma once

#include "core/Event.h"
#include "core/ListenerPassList.h"
#include "core/Service.h"
#include "core/ServiceDomain.h"

#include <map>

class AbstractEventDispatcher;
class ServiceProvider;

/** Receives the events of the ids it registered for with a domain's dispatcher. Removes itself from the
    dispatcher when destroyed.
*/
class EventResponder
{
public:
    /** Looks up the domain's "AbstractEventDispatcher" service, which must exist. */
    EventResponder (const ServiceProvider& serviceProvider, ServiceDomain domain);

    /** Responds through the given dispatcher (null: none). */
    explicit EventResponder (AbstractEventDispatcher* dispatcher) noexcept;

    virtual ~EventResponder();

    /** Called on the thread that drains the queue of the task carrying the event. */
    virtual void respond (const Event&) {}

    /** The dispatcher; null once it is gone. */
    AbstractEventDispatcher* getDispatcher() const noexcept { return m_dispatcher; }

protected:
    /** Removes this responder from every list of its dispatcher, erasing lists left empty. */
    void detachFromDispatcher();

private:
    friend class AbstractEventDispatcher;
    AbstractEventDispatcher* m_dispatcher;

    JUCE_DECLARE_NON_COPYABLE (EventResponder)
};

/** Hands every dispatched event to the responders registered for its id, in the order of registration.
    Responders may register or go during a dispatch; a list erased meanwhile stops its dispatch.
    One thread at a time (the domain's), no lock.
*/
class AbstractEventDispatcher : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (AbstractEventDispatcher)

    using ResponderList = ListenerPassList<EventResponder>;
    using ResponderMap = std::map<int, std::unique_ptr<ResponderList>>;

    AbstractEventDispatcher();
    ~AbstractEventDispatcher() override;

    /** Registers the responder for one id; registering it twice changes nothing. */
    void addResponder (EventResponder* responder, int id);

    /** Removes the responder from every id's list; lists left empty are erased. */
    void removeResponder (EventResponder* responder);

    /** Removes one id's entry, stopping any dispatch running over it; returns the next entry. */
    ResponderMap::iterator eraseEventEntry (ResponderMap::iterator entry);

    /** Calls respond (event) on every responder of the event's id. */
    void dispatch (const Event& event);

    /** The number of responders registered for an id. */
    int getResponderCount (int id) const;

private:
    ResponderMap m_responderLists;

    JUCE_DECLARE_NON_COPYABLE (AbstractEventDispatcher)
};

/** The dispatcher the base set-up instantiates for a domain. */
class EventDispatcher : public AbstractEventDispatcher
{
};

#pragma once

#include "core/Event.h"
#include "core/EventDispatcher.h"
#include "core/Recycler.h"
#include "core/TargetedTaskFactory.h"

#include <atomic>
#include <mutex>

/** The task that carries one event to a dispatcher. All event kinds share its type key, so one pipe
    carries every kind.
*/
class EventDispatchBase : public TargetedTaskFactory<AbstractEventDispatcher>::TargetedTask
{
public:
    KESTRELON_TASK_TYPE_KEY (EventDispatchBase)

    /** Hands the event to the dispatcher's responders. Thread that drains the queue. */
    virtual void dispatchTo (AbstractEventDispatcher& dispatcher) { dispatcher.dispatch (*getEvent()); }

    /** The carried event. */
    virtual Event* getEvent() = 0;

    void execute() override
    {
        if (m_target != nullptr)
            dispatchTo (*m_target);
    }
};

/** A pooled dispatch task holding an event of kind E by value. */
template <class E>
class EventDispatch : public RecycableTaskFactory::RecyclableTask<EventDispatchBase>
{
public:
    Event* getEvent() override { return &m_event; }

    /** Copies the event into the element (a text is shared, not copied). */
    void setPayload (const Event& event) { m_event.copyFrom (event); }

private:
    E m_event;
};

/** Posts events from any thread: each is copied into a pooled dispatch task and sent to the linked queue.
    Refuses every event until a queue links it, and again once that queue is gone.

    Linked to a deferred queue, a post takes no lock: it counts itself in flight, and an unlink waits (on the
    unlinking thread) until the posts in flight are through. Linked to an immediate queue, where a post runs the
    event's responders on the posting thread, posts take the factory's lock, one at a time.
*/
class EventFactory : public TargetedTaskFactory<AbstractEventDispatcher>, public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (EventFactory)

    /** How many dispatch tasks of each kind the pools hold from the start, and their growth step. */
    static constexpr int poolReserve = 512;
    static constexpr int poolGrowStep = 32;

    explicit EventFactory (AbstractEventDispatcher* dispatcher);
    ~EventFactory() override;

    using LinkableTaskFactory::post;

    /** Posts the event; origin null means this factory. Any thread (the audio thread included): on a deferred
        queue no lock and no wait of its own, and no allocation while the pools hold elements.
    */
    virtual void post (const Event& event, LinkableTaskFactory* origin);

    void linked() override;
    void unlinked() override;

    /** True while a queue links the factory. */
    bool isEnabled() const;

protected:
    /** A pooled dispatch task filled with the event; the pool is chosen by the event's kind. */
    EventDispatchBase* acquireDispatch (const Event& event);

    /** The pipe's handler: re-posts an event that ran in a linked factory's domain. */
    void repost (EventDispatchBase* task, LinkableTaskFactory* origin);

    mutable std::mutex m_mutex;
    /** Written under m_mutex; read by lock-free posts. */
    std::atomic<bool> m_enabled{ false };

private:
    /** Posts that passed no lock and may still be on their way into the queue. */
    std::atomic<int> m_postsInFlight{ 0 };
    /** The linked queue runs tasks on the posting thread: posts then serialise on m_mutex. */
    std::atomic<bool> m_dispatchesInline{ false };

    Recycler<EventDispatch<ActionEvent>> m_actionPool{ poolReserve, poolGrowStep };
    Recycler<EventDispatch<StringEvent>> m_stringPool{ poolReserve, poolGrowStep };
    Recycler<EventDispatch<IntEvent>> m_intPool{ poolReserve, poolGrowStep };
};

/** Posts an error text (a StringEvent with id 2). */
void postStringEvent (EventFactory& factory, const juce::String& text);

/** An event factory that holds error texts (id 2) back until flushCollected(), when the editor can show
    them. It keeps at most 100; later ones are dropped. A factory that acts for another (its identity)
    hands error texts to that one while holding.
*/
class CollectingEventFactory : public EventFactory, public EventResponder
{
public:
    /** How many held error texts are kept. */
    static constexpr int maxCollected = 100;

    /** Registers itself with the dispatcher as the responder for error texts. */
    explicit CollectingEventFactory (AbstractEventDispatcher* dispatcher);
    ~CollectingEventFactory() override;

    using EventFactory::post;
    void post (const Event& event, LinkableTaskFactory* origin) override;

    /** Collects error texts dispatched elsewhere while holding, when acting for itself. */
    void respond (const Event& event) override;

    /** Stops holding and sends what was collected, in order. Message thread. */
    void flushCollected();

    /** Holds error texts again (for the next editor) from now on. Message thread. */
    void holdCollected();

    int getCollectedCount() const;

private:
    std::atomic<bool> m_holding{ true };
    juce::Array<EventDispatchBase*> m_collected;
};

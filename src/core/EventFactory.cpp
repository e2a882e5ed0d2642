#include "core/EventFactory.h"

#include <thread>

EventFactory::EventFactory (AbstractEventDispatcher* dispatcher)
    : TargetedTaskFactory<AbstractEventDispatcher> (dispatcher)
{
    addPipe (std::make_unique<Pipe<EventDispatchBase, EventFactory>> (this, &EventFactory::repost));
}

EventFactory::~EventFactory() = default;

void EventFactory::post (const Event& event, LinkableTaskFactory* origin)
{
    if (m_dispatchesInline.load (std::memory_order_acquire))
    {
        const std::lock_guard<std::mutex> lock (m_mutex);

        if (m_enabled.load())
            postWithOrigin (acquireDispatch (event), origin);

        return;
    }

    // Counted before the flag is read, and the unlink clears the flag before it reads the count (both sequentially
    // consistent): either this post sees the factory unlinked, or the unlink waits for it.
    m_postsInFlight.fetch_add (1);

    if (m_enabled.load())
        postWithOrigin (acquireDispatch (event), origin);

    m_postsInFlight.fetch_sub (1, std::memory_order_release);
}

void EventFactory::linked()
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    m_dispatchesInline.store (dynamic_cast<ImmediateTaskQueue*> (getQueue()) != nullptr, std::memory_order_release);
    m_enabled.store (true);
}

void EventFactory::unlinked()
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    m_enabled.store (false);

    // The queue goes after this returns: the lock-free posts still on their way into it finish first.
    while (m_postsInFlight.load (std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

bool EventFactory::isEnabled() const
{
    return m_enabled.load();
}

EventDispatchBase* EventFactory::acquireDispatch (const Event& event)
{
    switch (event.kind)
    {
        case Event::stringKind:
            return m_stringPool.acquire (event);
        case Event::intKind:
            return m_intPool.acquire (event);
        default:
            return m_actionPool.acquire (event);
    }
}

void EventFactory::repost (EventDispatchBase* task, LinkableTaskFactory* origin)
{
    post (*task->getEvent(), origin);
}

void postStringEvent (EventFactory& factory, const juce::String& text)
{
    factory.post (StringEvent (EventIds::errorText, text), nullptr);
}

CollectingEventFactory::CollectingEventFactory (AbstractEventDispatcher* dispatcher)
    : EventFactory (dispatcher)
    , EventResponder (dispatcher)
{
    if (dispatcher != nullptr)
        dispatcher->addResponder (this, EventIds::errorText);
}

CollectingEventFactory::~CollectingEventFactory()
{
    for (int i = m_collected.size(); --i >= 0;)
        delete m_collected.getUnchecked (i);

    m_collected.clear();
    detachFromDispatcher();
}

void CollectingEventFactory::post (const Event& event, LinkableTaskFactory* origin)
{
    std::unique_lock<std::mutex> lock (m_mutex);

    if (event.id == EventIds::errorText && (!m_enabled || m_holding))
    {
        if (m_identity != this)
        {
            // Always this lock first, then the identity's: the identity never calls back.
            if (auto* identity = dynamic_cast<EventFactory*> (m_identity))
                identity->post (event, origin);
        }
        else if (m_collected.size() < maxCollected)
        {
            m_collected.add (acquireDispatch (event));
        }

        return;
    }

    if (!m_enabled)
        return;

    postWithOrigin (acquireDispatch (event), origin);
}

void CollectingEventFactory::respond (const Event& event)
{
    // No lock here: a factory on an immediate queue dispatches while it holds its own lock.
    if (event.id == EventIds::errorText && m_holding.load() && m_identity == this)
        post (event, nullptr);
}

void CollectingEventFactory::flushCollected()
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    m_holding.store (false);

    if (!m_enabled)
        return;

    for (auto* task : m_collected)
        postWithOrigin (task, nullptr);

    m_collected.clear();
    m_collected.minimiseStorageOverheads();
}

void CollectingEventFactory::holdCollected()
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    m_holding.store (true);
}

int CollectingEventFactory::getCollectedCount() const
{
    const std::lock_guard<std::mutex> lock (m_mutex);
    return m_collected.size();
}

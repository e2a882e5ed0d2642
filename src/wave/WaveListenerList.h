#pragma once

#include <algorithm>
#include <memory>
#include <vector>

/** The listeners of a wave service (folder watcher, favourite waves), called in the order
    they were added.

    A round of calls is safe against the listeners it calls: a listener removed during the
    round is not called after its removal, one added during the round is called once at the
    end of it, and the round stops at once when a listener destroys the list's owner.
    Listeners derive from Listener, which removes itself from every list on destruction; a
    list destroyed first leaves its listeners registered nowhere. One thread (the owner's).
*/
template <typename Interface>
class WaveListenerList
{
public:
    class Listener : public Interface
    {
    public:
        Listener() = default;
        Listener (const Listener&) = delete;
        Listener& operator= (const Listener&) = delete;

        ~Listener() override
        {
            for (auto* list : std::vector<WaveListenerList*> (m_lists))
                list->remove (this);
        }

        /** The lists this listener is registered with. */
        const std::vector<WaveListenerList*>& getLists() const noexcept { return m_lists; }

    private:
        friend class WaveListenerList;
        std::vector<WaveListenerList*> m_lists;
    };

    WaveListenerList() = default;
    WaveListenerList (const WaveListenerList&) = delete;
    WaveListenerList& operator= (const WaveListenerList&) = delete;

    ~WaveListenerList()
    {
        *m_alive = false;

        for (auto* listener : m_listeners)
            forget (listener);
    }

    /** Adds the listener at the end (nothing when it is already there). */
    void add (Listener* listener)
    {
        if (listener == nullptr || contains (listener))
            return;

        m_listeners.push_back (listener);
        listener->m_lists.push_back (this);
    }

    void remove (Listener* listener)
    {
        if (listener == nullptr)
            return;

        const auto found = std::find (m_listeners.begin(), m_listeners.end(), listener);

        if (found != m_listeners.end())
        {
            const auto position = (size_t)std::distance (m_listeners.begin(), found);
            m_listeners.erase (found);

            // Running rounds keep their place: the entries behind the removed one moved forward.
            for (auto* next : m_runningRounds)
                if (*next > position)
                    --*next;
        }

        forget (listener);
    }

    bool contains (const Listener* listener) const noexcept
    {
        return std::find (m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }

    int size() const noexcept { return (int)m_listeners.size(); }

    /** Calls `call (Interface&)` on every listener. False when a listener destroyed the list. */
    template <typename Call>
    bool callEach (Call&& call)
    {
        const auto alive = m_alive;
        size_t next = 0;
        m_runningRounds.push_back (&next);

        while (next < m_listeners.size())
        {
            Interface& listener = *m_listeners[next++];
            call (listener);

            if (!*alive)
                return false;
        }

        m_runningRounds.erase (std::find (m_runningRounds.begin(), m_runningRounds.end(), &next));
        return true;
    }

private:
    void forget (Listener* listener) noexcept
    {
        auto& lists = listener->m_lists;
        lists.erase (std::remove (lists.begin(), lists.end(), this), lists.end());
    }

    std::vector<Listener*> m_listeners;
    std::vector<size_t*> m_runningRounds;
    std::shared_ptr<bool> m_alive = std::make_shared<bool> (true);
};

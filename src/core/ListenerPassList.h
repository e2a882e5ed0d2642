#pragma once

#include "core/JuceHeaders.h"

#include <vector>

/** An ordered list of non-owned listeners whose passes survive anything a callback does: adding or
    removing listeners (itself included), a nested pass, or destroying the list.

    Every pass registers the address of its loop index; a removal at position k moves the indices at k or
    beyond back by one, and tearing the list down writes passStopped into every running index, so a pass
    whose list is gone stops without touching it. Used by one thread at a time, without a lock.
*/
template <class Listener>
class ListenerPassList
{
public:
    /** The mark of a list that was torn down. */
    static constexpr int passStopped = -1000;

    ListenerPassList() { m_runningIndices.reserve (4); }
    ~ListenerPassList() { tearDown(); }

    /** Appends the listener; false when it was already in the list. */
    bool add (Listener* listener)
    {
        if (m_count < 0 || m_listeners.contains (listener))
            return false;

        m_listeners.add (listener);
        ++m_count;
        return true;
    }

    /** Removes the listener; false when it was not in the list. Running passes stay exact. */
    bool remove (Listener* listener)
    {
        const auto position = m_listeners.indexOf (listener);
        if (position < 0)
            return false;

        m_listeners.remove (position);
        --m_count;

        for (auto* index : m_runningIndices)
            if (*index >= position)
                --*index;

        return true;
    }

    bool contains (Listener* listener) const { return m_listeners.contains (listener); }
    int size() const noexcept { return juce::jmax (0, m_count); }
    bool isEmpty() const noexcept { return size() == 0; }
    Listener* operator[] (int index) const { return m_listeners[index]; }

    /** Calls callback (listener) for every listener, in order. Returns false when the list was torn down
        (or destroyed) during the pass; the caller must then not touch the list again.
    */
    template <class Callback>
    bool call (Callback&& callback)
    {
        int index = 0;
        m_runningIndices.push_back (&index);

        while (index < m_count)
        {
            callback (*m_listeners.getUnchecked (index));

            if (index == passStopped)
                return false;

            ++index;
        }

        for (auto it = m_runningIndices.rbegin(); it != m_runningIndices.rend(); ++it)
        {
            if (*it == &index)
            {
                m_runningIndices.erase (std::next (it).base());
                break;
            }
        }

        return true;
    }

    /** Forgets every listener and stops every running pass. */
    void tearDown()
    {
        m_count = passStopped;

        for (auto* index : m_runningIndices)
            *index = passStopped;

        m_runningIndices.clear();
        m_listeners.clear();
    }

private:
    int m_count = 0;
    juce::Array<Listener*> m_listeners;
    std::vector<int*> m_runningIndices;

    JUCE_DECLARE_NON_COPYABLE (ListenerPassList)
};

#pragma once

#include "core/JuceHeaders.h"

#include <algorithm>
#include <array>
#include <vector>

/** An ordered listener list whose passes survive anything a callback does: adding or removing listeners (itself
    included), starting another pass, destroying a listener or destroying the broadcaster itself.

    Every pass registers the address of its loop index; removals correct the indices of the passes in progress, and
    the destructor writes -1000 into them so that each pass still on the stack stops at once.
    Used by the thread of the domain that owns it; nothing is locked. */
template <typename L>
class AbstractBroadcaster
{
public:
    /** Marks a destroyed broadcaster and a torn-down pass. */
    static constexpr int destroyedMark = -1000;

    /** A listener of interface L that knows the broadcasters it is registered with. */
    class AbstractListener : public L
    {
    public:
        ~AbstractListener() override = default;

        /** The broadcasters this listener is registered with, as a new vector. */
        virtual std::vector<AbstractBroadcaster*> getBroadcasters() const = 0;
        virtual void attachedTo (AbstractBroadcaster* broadcaster) = 0;
        virtual void detachedFrom (AbstractBroadcaster* broadcaster) = 0;
    };

    /** A listener that may be registered with any number of broadcasters; destroying it unregisters it. */
    class Listener : public AbstractListener
    {
    public:
        Listener() = default;
        Listener (const Listener&) = delete;
        Listener& operator= (const Listener&) = delete;

        ~Listener() override
        {
            const auto copy = m_broadcasters;
            for (auto* broadcaster : copy)
            {
                broadcaster->removeListener (this);
                Listener::detachedFrom (broadcaster);
            }
        }

        std::vector<AbstractBroadcaster*> getBroadcasters() const override { return m_broadcasters; }

        void attachedTo (AbstractBroadcaster* broadcaster) override
        {
            if (std::find (m_broadcasters.begin(), m_broadcasters.end(), broadcaster) == m_broadcasters.end())
                m_broadcasters.push_back (broadcaster);
        }

        void detachedFrom (AbstractBroadcaster* broadcaster) override
        {
            m_broadcasters.erase (std::remove (m_broadcasters.begin(), m_broadcasters.end(), broadcaster),
                                  m_broadcasters.end());
        }

    private:
        std::vector<AbstractBroadcaster*> m_broadcasters;
    };

    /** A listener registered with at most one broadcaster at a time. */
    class SingleListener : public AbstractListener
    {
    public:
        SingleListener() = default;
        SingleListener (const SingleListener&) = delete;
        SingleListener& operator= (const SingleListener&) = delete;

        ~SingleListener() override
        {
            if (auto* broadcaster = m_broadcaster)
            {
                broadcaster->removeListener (this);
                SingleListener::detachedFrom (broadcaster);
            }
        }

        std::vector<AbstractBroadcaster*> getBroadcasters() const override
        {
            if (m_broadcaster == nullptr)
                return {};
            return { m_broadcaster };
        }

        void attachedTo (AbstractBroadcaster* broadcaster) override
        {
            // Registering with a second broadcaster would leave the first one holding a listener that can no
            // longer unregister from it.
            jassert (m_broadcaster == nullptr || m_broadcaster == broadcaster);
            m_broadcaster = broadcaster;
        }

        void detachedFrom (AbstractBroadcaster* broadcaster) override
        {
            if (m_broadcaster == broadcaster)
                m_broadcaster = nullptr;
        }

    private:
        AbstractBroadcaster* m_broadcaster = nullptr;
    };

    AbstractBroadcaster() = default;
    AbstractBroadcaster (const AbstractBroadcaster&) = delete;
    AbstractBroadcaster& operator= (const AbstractBroadcaster&) = delete;

    virtual ~AbstractBroadcaster()
    {
        detachAllListeners();
        m_count = destroyedMark;
        forEachRunningIndex ([] (int& index) { index = destroyedMark; });
        m_numInlineIndices = 0;
        m_moreIndices.clear();
        m_listeners.clear();
    }

    /** Registers a listener at the end of the list (a registered one is left where it is) and tells it. */
    void attach (AbstractListener* listener)
    {
        addListener (listener);
        listener->attachedTo (this);
    }

    /** Unregisters a listener (an unregistered one is ignored) and tells it. */
    void detach (AbstractListener* listener)
    {
        removeListener (listener);
        listener->detachedFrom (this);
    }

    /** First half of a registration: appends the listener unless it is registered; the caller then calls the
        listener's attachedTo. */
    void addListener (AbstractListener* listener)
    {
        if (m_listeners.contains (listener))
            return;

        const auto oldCount = m_count;
        m_listeners.add (listener);
        ++m_count;

        forEachRunningIndex (
            [oldCount] (int& index)
            {
                if (index >= oldCount)
                    ++index;
            });
    }

    /** First half of an unregistration: removes the listener and corrects the passes in progress; the caller then
        calls the listener's detachedFrom. */
    void removeListener (AbstractListener* listener)
    {
        const auto position = m_listeners.indexOf (listener);
        if (position < 0)
            return;

        m_listeners.remove (position);
        --m_count;

        forEachRunningIndex (
            [position] (int& index)
            {
                if (index >= position)
                    --index;
            });
    }

    /** Unregisters every listener, telling each; stops when the broadcaster is destroyed meanwhile. */
    void detachAllListeners()
    {
        int i = 0;
        addRunningIndex (&i);

        while (i < m_count)
        {
            auto* listener = juce::isPositiveAndBelow (i, m_listeners.size()) ? m_listeners.getUnchecked (i) : nullptr;
            if (listener != nullptr)
            {
                removeListener (listener);
                listener->detachedFrom (this);
            }

            if (i == destroyedMark)
                return;
            ++i;
        }

        removeRunningIndex (&i);
    }

    int getNumListeners() const noexcept { return juce::jmax (0, m_count); }
    bool isRegistered (const AbstractListener* listener) const
    {
        return m_listeners.contains (const_cast<AbstractListener*> (listener));
    }

    /** Number of passes in progress on this broadcaster. */
    int getNumRunningPasses() const noexcept { return m_numInlineIndices + m_moreIndices.size(); }

protected:
    /** Runs one pass: calls `callback (listener)` for every registered listener, re-reading the list before each
        call so that changes made by the callbacks are honoured. Returns false when the broadcaster was destroyed
        during the pass (then nothing of it may be touched any more). */
    template <typename Callback>
    bool broadcast (Callback&& callback)
    {
        int i = 0;
        addRunningIndex (&i);

        while (i < m_count)
        {
            callback (*m_listeners.getUnchecked (i));

            if (i == destroyedMark)
                return false;
            ++i;
        }

        removeRunningIndex (&i);
        return true;
    }

private:
    /** The passes in progress keep their positions in room made with the broadcaster, so that a pass (on the audio
        thread too) allocates nothing; only passes nested deeper than that room take memory. */
    static constexpr int inlinePasses = 4;

    void addRunningIndex (int* index)
    {
        if (m_numInlineIndices < inlinePasses)
            m_inlineIndices[(size_t) m_numInlineIndices++] = index;
        else
            m_moreIndices.add (index);
    }

    void removeRunningIndex (int* index)
    {
        for (int k = m_moreIndices.size(); --k >= 0;)
        {
            if (m_moreIndices.getUnchecked (k) == index)
            {
                m_moreIndices.remove (k);
                return;
            }
        }
        for (int k = m_numInlineIndices; --k >= 0;)
        {
            if (m_inlineIndices[(size_t) k] == index)
            {
                for (int j = k + 1; j < m_numInlineIndices; ++j)
                    m_inlineIndices[(size_t) (j - 1)] = m_inlineIndices[(size_t) j];
                --m_numInlineIndices;
                return;
            }
        }
    }

    template <typename Function>
    void forEachRunningIndex (Function&& function)
    {
        for (int k = 0; k < m_numInlineIndices; ++k)
            function (*m_inlineIndices[(size_t) k]);
        for (auto* index : m_moreIndices)
            function (*index);
    }

    int m_count = 0;
    juce::Array<AbstractListener*> m_listeners;
    std::array<int*, inlinePasses> m_inlineIndices{};
    int m_numInlineIndices = 0;
    juce::Array<int*> m_moreIndices;
};

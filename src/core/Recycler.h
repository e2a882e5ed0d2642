#pragma once

#include "core/MultiOutputFifo.h"

#include <type_traits>

/** A pool of reusable elements of class T (a RecyclableTask type).

    It starts holding reserve elements in a FIFO of capacity reserve + 1 that never grows. acquire() may
    run on any thread (takers serialise on the pool's lock) and makes a new element when the pool is
    empty; an element returned to a full pool is deleted. Elements are returned without the lock, from one
    thread at a time per pool (the thread that drains the queue they went to). Every element handed out
    must be back before the pool is destroyed.
*/
template <class T, template <class> class PoolFifo = MultiOutputFifo>
class Recycler
{
public:
    /** One pooled element: T plus the pool that handed it out (null while it lies in its pool). */
    class RecyclableElement : public T
    {
    public:
        void recycle() override
        {
            this->clearForReuse();

            if (m_owner == nullptr)
                return;

            auto* owner = m_owner;
            m_owner = nullptr;

            if (!owner->m_pool.push (this))
                delete this;
        }

        Recycler* getOwner() const noexcept { return m_owner; }

    private:
        friend class Recycler;
        Recycler* m_owner = nullptr;
    };

    Recycler (int reserve, int growStep)
        : m_pool (reserve, growStep, true)
    {
        for (int i = 0; i < reserve; ++i)
        {
            auto* element = new RecyclableElement();
            if (!m_pool.push (element))
                delete element;
        }
    }

    ~Recycler()
    {
        for (;;)
        {
            RecyclableElement* element = nullptr;
            {
                const juce::ScopedLock sl (m_pool.getLock());
                auto* carrier = m_pool.front();
                if (carrier == nullptr)
                    break;

                element = *m_pool.valueOf (*carrier);
                m_pool.advance (*carrier);
            }
            delete element;
        }
    }

    /** Hands out an element, filled through its setPayload (args...) when arguments are given. Any thread;
        allocates only when the pool is empty.
    */
    template <typename... Args>
    RecyclableElement* acquire (Args&&... args)
    {
        RecyclableElement* element = nullptr;
        {
            const juce::ScopedLock sl (m_pool.getLock());
            if (auto* carrier = m_pool.front())
            {
                element = *m_pool.valueOf (*carrier);
                m_pool.advance (*carrier);
            }
        }

        if (element == nullptr)
            element = new RecyclableElement();

        element->m_owner = this;

        if constexpr (sizeof...(Args) > 0)
            element->setPayload (std::forward<Args> (args)...);

        return element;
    }

    /** How many elements lie in the pool now. Not for use while elements are returned. */
    int getPooledCount()
    {
        const juce::ScopedLock sl (m_pool.getLock());
        int count = 0;
        auto* carrier = m_pool.front();
        for (auto* write = m_pool.getWriteCarrier(); carrier != nullptr && carrier != write; carrier = carrier->next)
            ++count;
        return count;
    }

    int getCapacity() const noexcept { return m_pool.getCapacity(); }

private:
    class Pool : public PoolFifo<RecyclableElement*>
    {
    public:
        using PoolFifo<RecyclableElement*>::PoolFifo;

        typename PoolFifo<RecyclableElement*>::Carrier* getWriteCarrier() const noexcept
        {
            return this->m_writeCarrier.load();
        }
    };

    Pool m_pool;

    JUCE_DECLARE_NON_COPYABLE (Recycler)
};

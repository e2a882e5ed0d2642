#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

/** A pool of reusable elements of class T (a RecyclableTask type), taken and returned lock-free.

    The pool has a fixed table of reserve + growStep slots; it starts with an element made in each of the first
    reserve slots. The free slots form a stack whose head (slot index and a change count, so that a slot taken and
    returned between a taker's read and its exchange is noticed) is one 64-bit atomic: any number of threads take
    and return at once, and none ever waits for another, however long that one is descheduled. A taker retries
    only when another thread changed the stack meanwhile.

    acquire() on an empty pool makes a new element: it takes one of the remaining slots while there are any, and is
    otherwise a spare. A spare that comes back lies in a second list, which an empty pool hands out before it makes
    another: a burst's elements stay for the next burst. Nothing is freed before the pool is destroyed, so a return
    never frees memory, on whatever thread it happens (the audio thread, which drains the queues that return its
    domain's tasks). tryAcquire() never allocates: it returns null when the pool is empty. The pool deletes what lies
    in it when it is destroyed; an element still out by then must not be returned any more (its holder deletes it).
*/
template <class T>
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

            if (m_slot >= 0)
                owner->pushFree (m_slot);
            else
                owner->pushSpares (this, this);
        }

        Recycler* getOwner() const noexcept { return m_owner; }

    private:
        friend class Recycler;
        Recycler* m_owner = nullptr;
        /** The element's slot in its pool's table; -1 for a spare. */
        int m_slot = -1;
        /** The next spare in the pool's list of spares. */
        RecyclableElement* m_nextSpare = nullptr;
    };

    Recycler (int reserve, int growStep)
        : m_capacity (std::max (0, reserve) + std::max (0, growStep))
        , m_slots (std::make_unique<std::atomic<RecyclableElement*>[]> ((size_t) m_capacity))
        , m_next (std::make_unique<std::atomic<std::uint32_t>[]> ((size_t) m_capacity))
    {
        for (int i = 0; i < std::max (0, reserve); ++i)
        {
            m_slots[(size_t) i].store (makeElement (i), std::memory_order_relaxed);
            pushFree (i);
        }

        m_slotsUsed.store (std::max (0, reserve), std::memory_order_release);
    }

    ~Recycler()
    {
        // What lies in the pool: an element still out is its holder's to return or delete (a holder that keeps
        // elements to the end deletes them itself).
        for (auto index = indexOf (m_head.load (std::memory_order_acquire)); index != 0;
             index = m_next[index - 1].load (std::memory_order_relaxed))
            delete m_slots[index - 1].load (std::memory_order_relaxed);

        for (auto* spare = m_spares.exchange (nullptr, std::memory_order_acquire); spare != nullptr;)
            delete std::exchange (spare, spare->m_nextSpare);
    }

    /** Hands out an element, filled through its setPayload (args...) when arguments are given. Any thread, lock-free;
        allocates only when the pool is empty.
    */
    template <typename... Args>
    RecyclableElement* acquire (Args&&... args)
    {
        auto* element = popFree();

        if (element == nullptr)
            element = takeSpare();

        if (element == nullptr)
            element = makeElement();

        return handOut (element, std::forward<Args> (args)...);
    }

    /** Like acquire, but returns null instead of allocating when the pool is empty. Any thread (the audio thread
        included): no allocation, no lock, no wait.
    */
    template <typename... Args>
    RecyclableElement* tryAcquire (Args&&... args)
    {
        auto* element = popFree();
        return element != nullptr ? handOut (element, std::forward<Args> (args)...) : nullptr;
    }

    /** How many elements lie in the pool now. Exact only while no thread takes or returns. */
    int getPooledCount() const noexcept
    {
        int count = 0;
        for (auto index = indexOf (m_head.load (std::memory_order_acquire)); index != 0 && count < m_capacity;
             index = m_next[index - 1].load (std::memory_order_relaxed))
            ++count;
        return count;
    }

    /** How many elements the pool can keep: its table's slots. */
    int getCapacity() const noexcept { return m_capacity; }

    /** How many of the slots hold an element. Any thread. */
    int getElementCount() const noexcept { return std::min (m_slotsUsed.load(), m_capacity); }

private:
    /** The stack's head: the change count in the high half, the top slot's index + 1 (0: empty) in the low half. */
    static std::uint32_t indexOf (std::uint64_t head) noexcept { return static_cast<std::uint32_t> (head); }
    static std::uint64_t nextHead (std::uint64_t head, std::uint32_t index) noexcept
    {
        return ((head >> 32) + 1) << 32 | index;
    }

    RecyclableElement* makeElement (int slot)
    {
        auto* element = new RecyclableElement();
        element->m_slot = slot;
        return element;
    }

    /** A new element for an empty pool: in a remaining slot, or a spare when there is none. */
    RecyclableElement* makeElement()
    {
        auto used = m_slotsUsed.load (std::memory_order_relaxed);
        while (used < m_capacity)
        {
            if (m_slotsUsed.compare_exchange_weak (used, used + 1, std::memory_order_acq_rel))
            {
                auto* element = makeElement (used);
                m_slots[(size_t) used].store (element, std::memory_order_release);
                return element;
            }
        }

        return new RecyclableElement();
    }

    template <typename... Args>
    RecyclableElement* handOut (RecyclableElement* element, Args&&... args)
    {
        element->m_owner = this;

        if constexpr (sizeof...(Args) > 0)
            element->setPayload (std::forward<Args> (args)...);

        return element;
    }

    RecyclableElement* popFree() noexcept
    {
        auto head = m_head.load (std::memory_order_acquire);
        for (;;)
        {
            const auto index = indexOf (head);
            if (index == 0)
                return nullptr;

            // Read before the exchange; if the slot moved meanwhile, the change count makes the exchange fail.
            const auto next = m_next[index - 1].load (std::memory_order_relaxed);
            if (m_head.compare_exchange_weak (head, nextHead (head, next), std::memory_order_acquire))
                return m_slots[index - 1].load (std::memory_order_relaxed);
        }
    }

    /** Takes the whole list of spares, keeps the first and puts the rest back: no taker removes a single spare from
        the shared list, so a spare taken and returned meanwhile cannot confuse another taker. */
    RecyclableElement* takeSpare() noexcept
    {
        if (m_spares.load (std::memory_order_relaxed) == nullptr)
            return nullptr;

        auto* first = m_spares.exchange (nullptr, std::memory_order_acquire);
        if (first == nullptr)
            return nullptr;

        if (auto* rest = std::exchange (first->m_nextSpare, nullptr))
        {
            // Mostly nothing came back meanwhile, and the rest goes back whole; otherwise in front of what came.
            RecyclableElement* none = nullptr;
            if (m_spares.compare_exchange_strong (none, rest, std::memory_order_release, std::memory_order_relaxed))
                return first;

            auto* last = rest;
            while (last->m_nextSpare != nullptr)
                last = last->m_nextSpare;
            pushSpares (rest, last);
        }

        return first;
    }

    /** Puts the chain first..last in front of the list of spares. */
    void pushSpares (RecyclableElement* first, RecyclableElement* last) noexcept
    {
        auto* head = m_spares.load (std::memory_order_relaxed);
        do
            last->m_nextSpare = head;
        while (! m_spares.compare_exchange_weak (head, first, std::memory_order_release, std::memory_order_relaxed));
    }

    void pushFree (int slot) noexcept
    {
        const auto index = static_cast<std::uint32_t> (slot + 1);
        auto head = m_head.load (std::memory_order_relaxed);
        for (;;)
        {
            m_next[(size_t) slot].store (indexOf (head), std::memory_order_relaxed);
            if (m_head.compare_exchange_weak (head, nextHead (head, index), std::memory_order_release))
                return;
        }
    }

    const int m_capacity;
    std::unique_ptr<std::atomic<RecyclableElement*>[]> m_slots;
    /** For each free slot, the index + 1 of the slot below it on the stack (0: none). */
    std::unique_ptr<std::atomic<std::uint32_t>[]> m_next;
    std::atomic<std::uint64_t> m_head{ 0 };
    std::atomic<int> m_slotsUsed{ 0 };
    /** The spares that came back, a chain through their m_nextSpare. */
    std::atomic<RecyclableElement*> m_spares{ nullptr };

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    Recycler (const Recycler&) = delete;
    Recycler& operator= (const Recycler&) = delete;
};

#pragma once

#include "core/Fifo.h"

#include <atomic>

/** A FIFO on a ring of linked carriers that one consumer reads without a lock.

    One carrier always stays empty, so the capacity is the number of carriers minus one. The ring starts
    with capacity reserve + 1; on the producer side a push into a full ring grows it by growStep carriers
    (unless fixedCapacity), and each push while the capacity exceeds reserve + growStep gives back up to
    growStep free carriers. Each position is an atomic pointer written by one side only.

    Producer side: one thread at a time (subclasses serialise producers). Consumer side: one thread at a
    time; pops never allocate or free.
*/
template <typename T>
class DynamicFifo : public Fifo<T>
{
public:
    /** One node of the ring; owned by its FIFO. */
    struct Carrier
    {
        virtual ~Carrier() = default;

        T value{};
        Carrier* next = nullptr;
    };

    DynamicFifo (int reserve, int growStep, bool fixedCapacity)
        : DynamicFifo (reserve, growStep, fixedCapacity, true)
    {
    }

    ~DynamicFifo() override
    {
        auto* read = m_readCarrier.exchange (nullptr);
        m_writeCarrier.exchange (nullptr);

        if (read == nullptr)
            return;

        auto* carrier = read->next;
        for (int i = 0; i < m_capacity && carrier != nullptr && carrier != read; ++i)
        {
            auto* next = carrier->next;
            delete carrier;
            carrier = next;
        }

        delete read;
    }

    bool push (const T& value) override
    {
        auto* write = m_writeCarrier.load (std::memory_order_relaxed);
        auto* next = write->next;
        auto* read = m_readCarrier.load (std::memory_order_acquire);

        bool grow = false;

        if (next == read)
        {
            grow = !m_fixedCapacity || m_capacity < m_reserve;
        }
        else
        {
            if (m_capacity > m_reserve + m_growStep && m_growStep > 0)
            {
                // Only free carriers strictly between next and the read carrier seen above are removed; a
                // consumer that moved on since only widens that stretch.
                for (int removed = 0; removed < m_growStep && next->next != read; ++removed)
                {
                    auto* doomed = next->next;
                    next->next = doomed->next;
                    delete doomed;
                    --m_capacity;
                }
            }

            grow = m_capacity < m_reserve;
        }

        if (grow)
        {
            for (int i = 0; i < m_growStep; ++i)
            {
                auto* carrier = createCarrier();
                carrier->next = write->next;
                write->next = carrier;
                ++m_capacity;
            }

            next = write->next;
        }

        if (next == read)
            return false;

        store (*write, value);
        m_writeCarrier.store (next, std::memory_order_release);
        return true;
    }

    bool pop (T& out) override
    {
        auto* carrier = front();
        if (carrier == nullptr)
            return false;

        out = *valueOf (*carrier);
        advance (*carrier);
        return true;
    }

    bool isEmpty() override { return front() == nullptr; }

    /** The carrier that the next pop would read, or null. Consumer side. */
    virtual Carrier* front()
    {
        auto* read = m_readCarrier.load (std::memory_order_relaxed);
        auto* write = m_writeCarrier.load (std::memory_order_acquire);
        return read != nullptr && read != write ? read : nullptr;
    }

    /** Moves the read position past the given carrier. Consumer side. */
    virtual void advance (Carrier& carrier) { m_readCarrier.store (carrier.next, std::memory_order_release); }

    /** The address of a carrier's element. */
    virtual T* valueOf (Carrier& carrier) { return &carrier.value; }

    /** How many elements the ring can hold now. Producer side (or when no producer runs). */
    int getCapacity() const noexcept { return m_capacity; }
    int getReserve() const noexcept { return m_reserve; }
    int getGrowStep() const noexcept { return m_growStep; }
    bool hasFixedCapacity() const noexcept { return m_fixedCapacity; }

protected:
    /** For subclasses whose carriers are of their own type: they call initialise (true) themselves. */
    DynamicFifo (int reserve, int growStep, bool fixedCapacity, bool initialiseNow)
        : m_reserve (reserve)
        , m_growStep (growStep)
        , m_fixedCapacity (fixedCapacity)
    {
        if (initialiseNow)
            initialise (true);
    }

    /** Builds the starting ring: two carriers, plus reserve more when preallocate is true. */
    virtual void initialise (bool preallocate)
    {
        auto* first = createCarrier();
        auto* second = createCarrier();
        first->next = second;
        second->next = first;
        m_capacity = 1;

        if (preallocate)
        {
            for (int i = 0; i < m_reserve; ++i)
            {
                auto* carrier = createCarrier();
                carrier->next = first->next;
                first->next = carrier;
                ++m_capacity;
            }
        }

        m_readCarrier.store (first, std::memory_order_relaxed);
        m_writeCarrier.store (first, std::memory_order_release);
    }

    virtual Carrier* createCarrier() { return new Carrier(); }

    virtual void store (Carrier& carrier, const T& value) { carrier.value = value; }

    std::atomic<Carrier*> m_writeCarrier{ nullptr };
    std::atomic<Carrier*> m_readCarrier{ nullptr };
    const int m_reserve;
    const int m_growStep;
    int m_capacity = 0;
    const bool m_fixedCapacity;
};

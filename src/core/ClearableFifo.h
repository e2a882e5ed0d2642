#pragma once

#include "core/DynamicFifo.h"

/** A DynamicFifo with a clear operation that does not touch the ring: every element carries the FIFO's
    active index at the time it was stored, a clear raises the index, and elements with an older stamp
    are discarded (through dismiss) by whichever consumer looks next.
*/
template <typename T>
class ClearableFifo : public DynamicFifo<T>
{
public:
    using Carrier = typename DynamicFifo<T>::Carrier;

    /** A carrier that remembers the active index at which its element was stored. */
    struct ActiveIndexCarrier : Carrier
    {
        int activeIndex = 0;
    };

    ClearableFifo (int reserve, int growStep, bool fixedCapacity)
        : DynamicFifo<T> (reserve, growStep, fixedCapacity, false)
    {
        this->initialise (true);
    }

    ~ClearableFifo() override
    {
        m_activeIndex.fetch_add (1);
        ClearableFifo::front();
    }

    /** Oldest live element's carrier, or null; older-stamped elements met on the way are dismissed. */
    Carrier* front() override
    {
        for (;;)
        {
            const auto active = m_activeIndex.load (std::memory_order_acquire);
            auto* read = this->m_readCarrier.load (std::memory_order_relaxed);
            auto* write = this->m_writeCarrier.load (std::memory_order_acquire);

            if (read == nullptr || read == write)
                return nullptr;

            if (static_cast<ActiveIndexCarrier*> (read)->activeIndex == active)
                return read;

            dismiss (read->value);
            this->advance (*read);
        }
    }

    /** Makes every element stored so far invisible; they pass through dismiss, oldest first. */
    virtual void clear()
    {
        advanceActiveIndex();
        front();
    }

    int getActiveIndex() const noexcept { return m_activeIndex.load(); }

protected:
    /** Called for every element that a clear discards. */
    virtual void dismiss (T&) {}

    virtual void advanceActiveIndex() { m_activeIndex.fetch_add (1, std::memory_order_acq_rel); }

    Carrier* createCarrier() override { return new ActiveIndexCarrier(); }

    void store (Carrier& carrier, const T& value) override
    {
        carrier.value = value;
        static_cast<ActiveIndexCarrier&> (carrier).activeIndex = m_activeIndex.load (std::memory_order_acquire);
    }

    std::atomic<int> m_activeIndex{ 0 };
};

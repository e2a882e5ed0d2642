#pragma once

#include <atomic>

/** The link an element of a MultiInputFifo carries itself: an element is in at most one FIFO at a time. Copying an
    element does not copy its place in a FIFO. */
class FifoLink
{
public:
    FifoLink() noexcept = default;
    FifoLink (const FifoLink&) noexcept {}
    FifoLink& operator= (const FifoLink&) noexcept { return *this; }

private:
    template <class>
    friend class MultiInputFifo;
    std::atomic<FifoLink*> m_fifoNext{ nullptr };
};

/** A FIFO of elements of class E (derived from FifoLink) that any number of threads push into at once, while one
    consumer at a time pops.

    The elements carry their links, so the FIFO never allocates and never fills up. A push is one atomic exchange and
    one store: it waits for nothing and takes no lock, on any thread (the audio thread included). Between its two steps
    a push stands half-done; while the thread that makes it is descheduled there, the consumer finds the FIFO ending
    at that element: what was pushed behind it comes out at a later pop, once that push completes. No thread ever
    waits for another.
*/
template <class E>
class MultiInputFifo
{
public:
    MultiInputFifo() noexcept
    {
        m_head.store (&m_stub, std::memory_order_relaxed);
        m_tail = &m_stub;
    }

    MultiInputFifo (const MultiInputFifo&) = delete;
    MultiInputFifo& operator= (const MultiInputFifo&) = delete;

    /** Appends the element, which must be in no FIFO. Any thread; wait-free. */
    void push (E* element) noexcept { pushLink (element); }

    /** Takes the oldest element out; null when there is none, or when the next one's push is still half-done.
        Consumer side: no lock, no wait. */
    E* pop() noexcept
    {
        auto* tail = m_tail;
        auto* next = tail->m_fifoNext.load (std::memory_order_acquire);

        if (tail == &m_stub)
        {
            if (next == nullptr)
                return nullptr;
            m_tail = next;
            tail = next;
            next = next->m_fifoNext.load (std::memory_order_acquire);
        }

        if (next != nullptr)
        {
            m_tail = next;
            return static_cast<E*> (tail);
        }

        // The tail is the last element linked so far: a push behind it is half-done, or it is the last of all.
        if (tail != m_head.load (std::memory_order_acquire))
            return nullptr;

        // The placeholder goes in behind it, so the tail can be handed out and the FIFO never runs out of links.
        pushLink (&m_stub);
        next = tail->m_fifoNext.load (std::memory_order_acquire);
        if (next == nullptr)
            return nullptr;

        m_tail = next;
        return static_cast<E*> (tail);
    }

    /** Whether no element waits (an element behind a half-done push aside). Consumer side. */
    bool isEmpty() const noexcept
    {
        return m_tail == &m_stub && m_stub.m_fifoNext.load (std::memory_order_acquire) == nullptr;
    }

private:
    void pushLink (FifoLink* link) noexcept
    {
        link->m_fifoNext.store (nullptr, std::memory_order_relaxed);
        auto* previous = m_head.exchange (link, std::memory_order_acq_rel);
        previous->m_fifoNext.store (link, std::memory_order_release);
    }

    /** The newest link (producers' side). */
    std::atomic<FifoLink*> m_head{ nullptr };
    /** The oldest link not taken yet (consumer's side); the placeholder when nothing was taken since it went in. */
    FifoLink* m_tail = nullptr;
    /** The placeholder that stands in the FIFO whenever every element has been taken. */
    FifoLink m_stub;
};

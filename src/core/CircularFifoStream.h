#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** A single-writer, single-reader ring of `capacity` elements (a power of two) with one slot kept free, so at most
    capacity - 1 wait; what does not fit is dropped. No allocation, no lock: the writer may be the audio thread. */
template <typename T, int capacity>
class CircularFifoStream
{
    static_assert (capacity > 1 && (capacity & (capacity - 1)) == 0, "the capacity is a power of two");

public:
    static constexpr int size = capacity;

    /** Stores up to count elements; returns how many were stored. Writer thread. */
    int write (const T* elements, int count) noexcept
    {
        const auto read = m_readIndex.load (std::memory_order_acquire);
        auto index = m_writeIndex.load (std::memory_order_relaxed);
        int written = 0;
        for (; written < count; ++written)
        {
            const auto next = (index + 1) & (capacity - 1);
            if (next == read)
                break;
            m_elements[static_cast<size_t> (index)] = elements[written];
            index = next;
        }
        m_writeIndex.store (index, std::memory_order_release);
        return written;
    }

    /** Takes up to count elements in order; returns how many. Reader thread. */
    int read (T* destination, int count) const noexcept
    {
        const auto write = m_writeIndex.load (std::memory_order_acquire);
        auto index = m_readIndex.load (std::memory_order_relaxed);
        int taken = 0;
        for (; taken < count && index != write; ++taken)
        {
            destination[taken] = m_elements[static_cast<size_t> (index)];
            index = (index + 1) & (capacity - 1);
        }
        m_readIndex.store (index, std::memory_order_release);
        return taken;
    }

private:
    alignas (16) std::array<T, static_cast<size_t> (capacity)> m_elements{};
    std::atomic<std::int32_t> m_writeIndex{ 0 };
    mutable std::atomic<std::int32_t> m_readIndex{ 0 };
};

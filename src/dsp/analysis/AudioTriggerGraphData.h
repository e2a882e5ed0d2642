#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** One stream of the audio trigger's graph elements: a single-writer (audio thread), single-reader (editor timer)
    ring of 1,024 elements, one slot kept free, so at most 1,023 wait; what does not fit is dropped. */
class AudioTriggerGraphData
{
public:
    /** A run of audio samples: level is the largest input magnitude in the run, value the strongest scheduled trigger
        value (positive: fired; negative: an onset at or below the threshold; 0: none). */
    struct Element
    {
        float level = 0.0f;
        float value = 0.0f;
    };

    static constexpr int capacity = 1024;

    /** Stores up to count elements; returns how many were stored. Audio thread. */
    int write (const Element* elements, int count) noexcept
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
    int read (Element* destination, int count) const noexcept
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
    std::array<Element, capacity> m_elements{};
    std::atomic<std::int32_t> m_writeIndex{ 0 };
    mutable std::atomic<std::int32_t> m_readIndex{ 0 };
};

/** Folds every N input elements into one (the largest level; the larger value when it is positive, else the smaller,
    so a fired trigger wins, else the strongest sub-threshold onset) and writes it to a stream. Audio thread. */
class AudioTriggerGraphAggregator
{
public:
    explicit AudioTriggerGraphAggregator (AudioTriggerGraphData& stream, int count = 1) noexcept
        : m_stream (stream)
        , m_count (count < 1 ? 1 : count)
    {
    }

    /** A new run length. The run in progress keeps what it folded, so a run that already holds at least the new
        length is written with its next element. */
    void setCount (int count) noexcept { m_count = count < 1 ? 1 : count; }

    int getCount() const noexcept { return m_count; }

    void push (AudioTriggerGraphData::Element element) noexcept
    {
        m_accumulated = accumulate (m_accumulated, element);
        if (++m_collected >= m_count)
        {
            m_stream.write (&m_accumulated, 1);
            m_accumulated = {};
            m_collected = 0;
        }
    }

    static AudioTriggerGraphData::Element accumulate (AudioTriggerGraphData::Element a,
                                                      AudioTriggerGraphData::Element b) noexcept
    {
        const auto larger = a.value > b.value ? a.value : b.value;
        const auto smaller = a.value < b.value ? a.value : b.value;
        return { a.level > b.level ? a.level : b.level, larger > 0.0f ? larger : smaller };
    }

private:
    AudioTriggerGraphData& m_stream;
    int m_count;
    AudioTriggerGraphData::Element m_accumulated;
    int m_collected = 0;
};

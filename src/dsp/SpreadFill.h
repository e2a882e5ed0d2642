#pragma once

#include <algorithm>
#include <array>
#include <limits>

/** Fills a few arrays with a value a slice at a time, so that starting a large history afresh (about a megabyte per
    band for the Pitch engines at 192 kHz) spreads over several blocks instead of taking one block's whole time.
    Audio thread: no allocation. */
class SpreadFill
{
public:
    static constexpr int maxSpans = 8;
    /** Floats filled per step: a few microseconds of memory bandwidth. */
    static constexpr int floatsPerStep = 1 << 15;

    /** Forgets the spans; nothing is pending. */
    void reset() noexcept
    {
        m_count = 0;
        m_span = 0;
        m_done = 0;
    }

    /** Adds an array to fill (ignored when null, empty or when every span is taken). */
    void add (float* data, int size, float value) noexcept
    {
        if (data == nullptr || size <= 0 || m_count >= maxSpans)
            return;
        m_spans[(size_t) m_count++] = { data, size, value };
    }

    bool isPending() const noexcept { return m_span < m_count; }

    /** Fills up to `maxFloats` more floats; returns true once everything is filled. */
    bool step (int maxFloats = floatsPerStep) noexcept
    {
        while (m_span < m_count && maxFloats > 0)
        {
            const auto& span = m_spans[(size_t) m_span];
            const int count = std::min (maxFloats, span.size - m_done);
            std::fill_n (span.data + m_done, count, span.value);
            m_done += count;
            maxFloats -= count;
            if (m_done >= span.size)
            {
                ++m_span;
                m_done = 0;
            }
        }
        return ! isPending();
    }

    /** Fills everything still pending at once. */
    void finish() noexcept { step (std::numeric_limits<int>::max()); }

private:
    struct Span
    {
        float* data = nullptr;
        int size = 0;
        float value = 0.0f;
    };

    std::array<Span, maxSpans> m_spans{};
    int m_count = 0;
    int m_span = 0;
    int m_done = 0;
};

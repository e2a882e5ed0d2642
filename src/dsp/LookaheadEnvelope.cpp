#include "dsp/LookaheadEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

void SlidingMaximum::setSize (int n)
{
    int capacity = 1;
    while (capacity < n && capacity < (1 << 30))
        capacity <<= 1;
    m_capacity = capacity;
    m_mask = (std::uint32_t) capacity - 1;
    // A smaller size reuses the storage: windows change on the audio thread once prepared for the largest.
    if (m_values.size() < capacity)
    {
        m_stamps.allocate (capacity);
        m_values.allocate (capacity);
    }
    clear();
}

void SlidingMaximum::clear() noexcept
{
    m_pushes = 0;
    m_head = 0;
    m_tail = 0;
    m_cursor = 0;
    m_cursorCount = 0;
    if (m_values.data() == nullptr)
        return;
    // The zeros before the first push stand as one entry, a push older than every later one.
    m_stamps.data()[0] = m_pushes - 1;
    m_values.data()[0] = 0.0f;
    m_tail = 1;
}

void SlidingMaximum::push (float x) noexcept
{
    if (m_values.data() == nullptr)
        return;
    auto* stamps = m_stamps.data();
    auto* values = m_values.data();
    // Negative values (and a NaN, which would break the queue's order) count as 0; -0 stays as it came.
    const float v = x >= 0.0f ? x : 0.0f;
    // An entry no larger than the new value is never a maximum again (on a tie the newer one is returned).
    while (m_tail != m_head && values[(m_tail - 1) & m_mask] <= v)
        --m_tail;
    // The queue holds the last capacity's pushes at most: the one before them leaves, freeing the slot the new takes.
    if (m_tail != m_head && m_pushes + 1 - stamps[m_head & m_mask] > (std::uint32_t) m_capacity)
        ++m_head;
    // A cursor past the new end stood on a dropped entry, the first within its count: the new one takes its place.
    if ((std::int32_t) (m_cursor - m_tail) > 0)
        m_cursor = m_tail;
    if ((std::int32_t) (m_cursor - m_head) < 0)
        m_cursor = m_head;
    stamps[m_tail & m_mask] = m_pushes;
    values[m_tail & m_mask] = v;
    ++m_tail;
    ++m_pushes;
}

std::uint32_t SlidingMaximum::firstWithin (std::uint32_t count) const noexcept
{
    const auto* stamps = m_stamps.data();
    // The entries' ages fall from front to back, and the newest push (age 1) is always in the queue.
    if (count == m_cursorCount)
    {
        while (m_pushes - stamps[m_cursor & m_mask] > count)
            ++m_cursor;
        return m_cursor;
    }
    std::uint32_t low = m_head, span = m_tail - m_head;
    while (span > 0)
    {
        const auto half = span / 2;
        if (m_pushes - stamps[(low + half) & m_mask] > count)
        {
            low += half + 1;
            span -= half + 1;
        }
        else
            span = half;
    }
    m_cursor = low;
    m_cursorCount = count;
    return low;
}

float SlidingMaximum::getMaximum (int count) const noexcept
{
    if (count < 0)
        return -std::numeric_limits<float>::infinity();
    if (count == 0 || m_values.data() == nullptr)
        return 0.0f;
    count = std::min (count, m_capacity);
    return m_values.data()[firstWithin ((std::uint32_t) count) & m_mask];
}

//==============================================================================
void MovingAverage::setLength (int n, float initial)
{
    n = std::max (1, n);
    int size = 1;
    while (size <= n)
        size <<= 1;
    // A shorter length reuses the ring: lengths change on the audio thread once prepared for the longest.
    if (m_ring.size() < size)
        m_ring.allocate (size);
    m_size = size;
    m_mask = size - 1;
    m_length = n;
    m_scale = -std::exp2 (-31.0) / (double) (n + 1);
    clear (initial);
}

void MovingAverage::clear (float initial) noexcept
{
    const auto z = (std::int64_t) ((double) initial * -2147483648.0);
    if (m_ring.data() != nullptr)
        std::fill_n (m_ring.data(), m_size, z);
    m_position = 0;
    m_sum = z * (std::int64_t) (m_length + 1);
}

float MovingAverage::push (float x) noexcept
{
    const auto v = (std::int64_t) ((double) x * -2147483648.0);
    m_sum += v;
    m_sum -= m_ring.data()[(m_position - m_length - 1) & m_mask];
    m_ring.data()[m_position] = v;
    m_position = (m_position + 1) & m_mask;
    return (float) ((double) m_sum * m_scale);
}

//==============================================================================
void LookaheadEnvelope::prepare (int maxWindow)
{
    setWindow (maxWindow);
}

void LookaheadEnvelope::setWindow (int n)
{
    m_window = n;
    m_maximum.setSize (std::max (1, n));
    m_averages[0].setLength (std::max (1, n / 2), 0.0f);
    m_averages[1].setLength (std::max (1, n / 4), 0.0f);
    m_averages[2].setLength (std::max (1, n / 4), 0.0f);
}

float LookaheadEnvelope::process (float x) noexcept
{
    m_maximum.push (x);
    float y = m_maximum.getMaximum (m_window);
    for (auto& average : m_averages)
        if (average.getLength() > 0)
            y = average.push (y);
    return y;
}

void LookaheadEnvelope::clear() noexcept
{
    m_maximum.clear();
    for (auto& average : m_averages)
        if (average.getLength() > 0)
            average.clear (0.0f);
}

int lookaheadDelaySamples (double seconds, double sampleRate) noexcept
{
    const auto nearest = (int) std::round (seconds * sampleRate);
    const int raised = (nearest + 3) / 4 * 4;
    return std::max (1, raised);
}

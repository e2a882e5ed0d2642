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
    // A smaller size reuses the storage: windows change on the audio thread once prepared for the largest.
    if (m_storage.size() < 2 * capacity)
        m_storage.allocate (2 * capacity);
    m_numLevels = 0;
    float* start = m_storage.data();
    for (int size = capacity; size >= 1 && m_numLevels < maxLevels; size >>= 1)
    {
        m_levels[(std::size_t) m_numLevels++] = start;
        start += size;
    }
    clear();
}

void SlidingMaximum::clear() noexcept
{
    if (m_storage.data() != nullptr)
        std::fill_n (m_storage.data(), m_storage.size(), 0.0f);
    m_position = 0;
}

void SlidingMaximum::push (float x) noexcept
{
    float v = std::max (x, 0.0f);
    int index = m_position;
    m_levels[0][index] = v;
    for (int level = 0; level + 1 < m_numLevels; ++level)
    {
        float* parent = m_levels[(std::size_t) level + 1];
        if ((index & 1) != 0)
        {
            v = std::max (v, m_levels[(std::size_t) level][index - 1]);
            index >>= 1;
            parent[index] = v;
        }
        else
        {
            // A new pair starts: its ancestors are incomplete until the pair closes.
            for (int up = level + 1; up < m_numLevels; ++up)
            {
                index >>= 1;
                m_levels[(std::size_t) up][index] = -1.0f;
                if ((index & 1) != 0)
                    break;
            }
            break;
        }
    }
    m_position = (m_position + 1) & (m_capacity - 1);
}

float SlidingMaximum::getMaximum (int count) const noexcept
{
    if (count < 0)
        return -std::numeric_limits<float>::infinity();
    if (count == 0)
        return 0.0f;

    count = std::min (count, m_capacity);
    float maximum = -3.4028235e38f;
    const int mask = m_capacity - 1;
    int newest = (m_position - 1) & mask; // level-0 index of the newest sample still to cover
    int remaining = count;
    while (remaining > 0)
    {
        // The highest level whose node ends exactly at `newest`, is valid and spans no more than `remaining`.
        int level = 0;
        while (level + 1 < m_numLevels)
        {
            const int span = 1 << (level + 1);
            if (span > remaining || ((newest + 1) & (span - 1)) != 0)
                break;
            if (m_levels[(std::size_t) level + 1][newest >> (level + 1)] < 0.0f)
                break;
            ++level;
        }
        const float value = m_levels[(std::size_t) level][newest >> level];
        if (value < 0.0f)
            break;
        maximum = std::max (maximum, value);
        remaining -= 1 << level;
        newest = (newest - (1 << level)) & mask;
    }
    return maximum;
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

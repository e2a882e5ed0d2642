#pragma once

#include "dsp/Port.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

/** The onsets the Pitch processor found in the current block: up to 256 sample offsets, oldest first; a full queue
    drops its oldest entry. Written by the transient detection before the band chain, read by the WSOLA and PSOLA
    engines of every band. Audio thread. */
struct PitchTransientQueue
{
    static constexpr int capacity = 256;

    std::array<int, capacity> slots{};
    int readIndex = 0;
    int writeIndex = 0;
    int count = 0;

    void clear() noexcept { readIndex = writeIndex = count = 0; }

    void push (int offset) noexcept
    {
        if (count == capacity)
        {
            readIndex = (readIndex + 1) & (capacity - 1);
            --count;
        }
        slots[(size_t) writeIndex] = offset;
        writeIndex = (writeIndex + 1) & (capacity - 1);
        ++count;
    }

    int at (int index) const noexcept { return slots[(size_t) ((readIndex + index) & (capacity - 1))]; }
};

/** The onsets an engine has been told of and not yet reached: each entry is the onset's delay in samples behind
    the current input sample, oldest first, at most 128; a full queue drops its oldest entry. Ageing moves every
    entry at once: the slots hold the delays less the samples aged since the queue was last empty. Audio thread. */
class PitchPendingOnsets
{
public:
    static constexpr int capacity = 128;

    void clear() noexcept { m_read = m_count = m_aged = 0; }
    bool empty() const noexcept { return m_count == 0; }
    int size() const noexcept { return m_count; }
    int oldest() const noexcept { return m_slots[(size_t) m_read] + m_aged; }
    int at (int index) const noexcept { return m_slots[(size_t) ((m_read + index) & mask)] + m_aged; }

    void push (int delay) noexcept
    {
        if (m_count == capacity)
            popOldest();
        if (m_count == 0)
            m_aged = 0;
        m_slots[(size_t) ((m_read + m_count) & mask)] = delay - m_aged;
        ++m_count;
    }

    void popOldest() noexcept
    {
        if (m_count == 0)
            return;
        m_read = (m_read + 1) & mask;
        --m_count;
    }

    /** Every onset moves one sample further back. */
    void age() noexcept { age (1); }

    /** Every onset moves `samples` samples further back. */
    void age (int samples) noexcept
    {
        if (m_count == 0)
            return;
        m_aged += samples;
        // Folded into the slots long before the sum could overflow where the delays themselves would not.
        if (m_aged >= foldLimit)
        {
            for (int i = 0; i < m_count; ++i)
                m_slots[(size_t) ((m_read + i) & mask)] += m_aged;
            m_aged = 0;
        }
    }

    /** Appends every offset c of the block's transient queue as lookAhead - c. */
    void take (const PitchTransientQueue& queue, int lookAhead) noexcept
    {
        for (int i = 0; i < queue.count; ++i)
            push (lookAhead - queue.at (i));
    }

private:
    static constexpr int mask = capacity - 1;
    static constexpr int foldLimit = 1 << 20;
    std::array<int, capacity> m_slots{};
    int m_read = 0;
    int m_count = 0;
    /** Samples aged since the queue was last empty (or last folded into the slots). */
    int m_aged = 0;
};

/** A float ring of the per-sample ratios of the recent blocks, power-of-two sized, so that an engine reads the ratio
    that belongs to the delayed sample it plays. Sized on the message side (rate change). */
class PitchRatioRing
{
public:
    void resize (int size)
    {
        m_values.assign ((size_t) std::max (1, size), 1.0f);
        m_mask = (int) m_values.size() - 1;
        m_write = 0;
    }

    void fill() noexcept { std::fill (m_values.begin(), m_values.end(), 1.0f); }
    /** The ratios as one array, for filling a slice at a time (`SpreadFill`). */
    float* data() noexcept { return m_values.data(); }
    int size() const noexcept { return (int) m_values.size(); }

    void write (const MonoPort& ratios, int numSamples) noexcept
    {
        // In at most two stretches, split where the ring wraps.
        const float* source = ratios.getChannel (0);
        const bool varying = ratios.isVarying();
        for (int done = 0; done < numSamples;)
        {
            const int at = (m_write + done) & m_mask;
            const int count = std::min (numSamples - done, m_mask + 1 - at);
            float* target = m_values.data() + at;
            if (varying)
                std::copy (source + done, source + done + count, target);
            else
                std::fill (target, target + count, source[0]);
            done += count;
        }
        m_write = (m_write + numSamples) & m_mask;
    }

    /** The ratio `back` entries before the write index (1: the newest). */
    float back (int back) const noexcept { return m_values[(size_t) ((m_write - back) & m_mask)]; }

    /** The `count` entries before the write index (at most the whole ring), from the newest back: `newest`, then
        each the one after it times `factor`, held within 0.25 .. 4. */
    void fillBackwards (int count, double newest, double factor) noexcept
    {
        double value = newest;
        for (int back = 1; back <= std::min (count, m_mask + 1); ++back)
        {
            m_values[(size_t) ((m_write - back) & m_mask)] = (float) std::clamp (value, 0.25, 4.0);
            value *= factor;
        }
    }

private:
    std::vector<float> m_values = std::vector<float> (1, 1.0f);
    int m_mask = 0;
    int m_write = 0;
};

namespace PitchShifterMath
{
inline float smoothstep (float x) noexcept
{
    x = std::clamp (x, 0.0f, 1.0f);
    return (3.0f - 2.0f * x) * x * x;
}

inline float smootherstep (float x) noexcept
{
    x = std::clamp (x, 0.0f, 1.0f);
    return x * x * x * (x * (6.0f * x - 15.0f) + 10.0f);
}

/** A ratio within `tolerance` of 1 is exactly 1; any other is held within two octaves (0.25 .. 4). */
inline float snapRatio (float ratio, float tolerance) noexcept
{
    if (std::abs (ratio - 1.0f) <= tolerance)
        return 1.0f;
    return std::clamp (ratio, 0.25f, 4.0f);
}

/** x after `count` additions of 1.0f made one at a time, each rounded to float; from x at or above 1 it takes one
    step per binade crossed, whatever the count. */
inline float addOnes (float x, std::uint64_t count) noexcept
{
    // From 1 up to 2^24 the ulp is at most 1, so adding 1 is exact within a binade: only the addition that
    // crosses into the next binade rounds. The additions up to that one are made in one step.
    constexpr float exactLimit = 16777216.0f;
    while (count > 0)
    {
        if (x >= 1.0f && x < exactLimit)
        {
            int exponent = 0;
            std::frexp (x, &exponent);
            const float next = std::ldexp (1.0f, exponent);
            // Additions needed to reach the next binade (next - x is exact).
            const auto toNext = (std::uint64_t) std::ceil (next - x);
            if (count < toNext)
                return x + (float) count;
            x = (x + (float) (toNext - 1)) + 1.0f;
            count -= toNext;
        }
        else
        {
            // Beyond 2^24 an addition of 1 changes x at most once more; below 1 (never a mark position) the
            // additions are made one by one.
            const float y = x + 1.0f;
            if (y == x || y != y)
                return y;
            x = y;
            --count;
        }
    }
    return x;
}

/** The smallest power of two at or above n (n at least 1). */
inline int powerOfTwoAtLeast (int n) noexcept
{
    int size = 1;
    while (size < n && size < (1 << 30))
        size <<= 1;
    return size;
}

/** The one-pole coefficient G = g / (1 + g), g = tan(pi x clamp(fc / rate, 0, 0.4999)). */
inline float onePoleGain (double cutoff, double rate) noexcept
{
    const double g = std::tan (3.141592653589793 * std::clamp (cutoff / rate, 0.0, 0.4999));
    return (float) (g / (1.0 + g));
}
} // namespace PitchShifterMath

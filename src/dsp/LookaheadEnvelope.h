#pragma once

#include "dsp/AlignedBuffer.h"

#include <array>
#include <cstdint>

/** The maximum of the last n pushed values (negative values count as 0). Kept as a queue of the pushes that may
    still be a maximum, newest last, their values falling from front to back, over a ring of the capacity: a push and
    a query cost O(1) amortised while the queried count stays the same, O(log capacity) when it changes. Where several
    pushes hold the maximum, the newest one's value is returned. Sized by `setSize` (allocates); pushes and queries
    allocate nothing. Audio thread once sized; not for concurrent readers (a query moves a cursor). */
class SlidingMaximum
{
public:
    SlidingMaximum() { setSize (1); }

    /** Capacity = the smallest power of two >= n (at least 1); every earlier value zero; position 0. Allocates only
        beyond the largest size set so far. */
    void setSize (int n);
    void push (float x) noexcept;
    /** The maximum of the last count pushes (count <= capacity): 0 for 0, -infinity for a negative count. */
    float getMaximum (int count) const noexcept;
    /** Every value back to zero, position 0. */
    void clear() noexcept;

    int getCapacity() const noexcept { return m_capacity; }

private:
    /** The queue's first entry pushed within the last count pushes (count 1..capacity). */
    std::uint32_t firstWithin (std::uint32_t count) const noexcept;

    int m_capacity = 0;
    std::uint32_t m_mask = 0;
    /** Pushes since the last clear: the stamp the next push takes. */
    std::uint32_t m_pushes = 0;
    /** The queue's entries as running indices (taken modulo the capacity in the ring), `m_head` the oldest. */
    std::uint32_t m_head = 0;
    std::uint32_t m_tail = 0;
    /** Where the last query's count found its entry: a query with the same count only moves it forward. */
    mutable std::uint32_t m_cursor = 0;
    mutable std::uint32_t m_cursorCount = 0;
    AlignedBuffer<std::uint32_t, 16> m_stamps;
    AlignedBuffer<float, 16> m_values;
};

/** The exact running mean of the last n + 1 inputs, summed as 64-bit fixed point so it never drifts. */
class MovingAverage
{
public:
    /** n >= 1; every slot filled with `initial`, so the average starts there. Allocates only beyond the longest
        length set so far. */
    void setLength (int n, float initial);
    /** Pushes x and returns the new average. */
    float push (float x) noexcept;
    /** Refills with `initial` at the current length. */
    void clear (float initial = 0.0f) noexcept;

    int getLength() const noexcept { return m_length; }

private:
    AlignedBuffer<std::int64_t, 16> m_ring;
    int m_size = 0;
    int m_mask = 0;
    int m_length = 0;
    int m_position = 0;
    std::int64_t m_sum = 0;
    double m_scale = 0.0;
};

/** A peak-holding envelope: the sliding maximum over the window followed by three moving averages of lengths n/2,
    n/4 and n/4 (at least 1). A step from 0 to 1 reaches 1 after about n samples and holds while a 1 lies within the
    last n inputs. `prepare` allocates; `setWindow` within the prepared size and `process` do not. */
class LookaheadEnvelope
{
public:
    LookaheadEnvelope() = default;

    /** Sizes the buffers for windows up to maxWindow (allocates). */
    void prepare (int maxWindow);
    /** Sets the window; allocates nothing for a window up to the prepared one. */
    void setWindow (int n);
    float process (float x) noexcept;
    void clear() noexcept;

    int getWindow() const noexcept { return m_window; }
    const MovingAverage& getAverage (int index) const noexcept { return m_averages[(std::size_t) index]; }

private:
    int m_window = 1;
    SlidingMaximum m_maximum;
    std::array<MovingAverage, 3> m_averages;
};

/** A look-ahead length in samples: seconds x rate rounded to the nearest integer (halves away from zero), raised to
    the next multiple of 4, at least 1. */
int lookaheadDelaySamples (double seconds, double sampleRate) noexcept;

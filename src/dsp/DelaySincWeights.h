#pragma once

#include "dsp/Port.h"

#include <array>
#include <cstdint>
#include <cstring>

/** The delay read's kernel weights, kept per sample of a block so that reads at the same fractional position make
    their kernel once: the delay lines of a module's bands whose lanes move together read at the same positions in
    each block, and a read whose position stands still (a flat stretch of a moving lane) finds the weights of the
    sample before it. An entry is keyed by all its weights depend on (the fraction, the cutoff and the number of taps,
    compared bit for bit), so a weight found is exactly the weight that would have been made.

    Made on the message thread (about 150 kB); then used by one audio thread at a time, without allocation or lock. */
class DelaySincWeights
{
public:
    /** The most taps a kept kernel holds. */
    static constexpr int maxTaps = 64;

    /** The weights kept for a read `offset` samples before the end of its block (1 .. maxBlockSize) with these
        parameters, or, failing that, those of the sample before it, copied to this sample's entry; null when
        neither holds them. */
    const float* find (int offset, float fraction, float cut, int taps) noexcept
    {
        if (offset < 1 || offset > maxBlockSize)
            return nullptr;
        const Key key = keyOf (fraction, cut, taps);
        if (m_keys[(std::size_t) offset] == key)
            return m_rows[(std::size_t) offset].weights;
        if (m_keys[(std::size_t) offset + 1] == key)
        {
            ++m_changes;
            m_keys[(std::size_t) offset] = key;
            m_rows[(std::size_t) offset] = m_rows[(std::size_t) offset + 1];
            return m_rows[(std::size_t) offset].weights;
        }
        return nullptr;
    }

    /** The entry to fill with the weights of such a read (`maxTaps` floats, 64-byte aligned), keyed at once: fill it
        before the next `find`. Null for an offset outside the block. */
    float* claim (int offset, float fraction, float cut, int taps) noexcept
    {
        if (offset < 1 || offset > maxBlockSize)
            return nullptr;
        ++m_changes;
        m_keys[(std::size_t) offset] = keyOf (fraction, cut, taps);
        return m_rows[(std::size_t) offset].weights;
    }

    /** A sample's read in a delay line's plan of a chunk: its kernel (null: the sample is read as any other) and the
        ring index of its first tap. */
    struct PlannedRead
    {
        const float* weights = nullptr;
        int start = 0;
    };

    /** All a plan of a chunk's reads depends on besides its delay times: the chunk, the ring's state and the reader's
        last delay before the chunk, compared bit for bit. */
    struct PlanKey
    {
        int numSamples = 0, begin = 0, end = 0, taps = 0, maxDelay = 0;
        int writePosition = 0, size = 0, validFrames = 0;
        double sampleRate = 0.0, lastDelay = 0.0;

        bool operator== (const PlanKey&) const noexcept = default;
    };

    /** The plan kept by `keepPlan` for the same key and the same delay times (seconds, samples begin .. end - 1), when
        no kernel has been made or copied since; else null. Delay lines on the bands of one lane plan each chunk once.
     */
    const PlannedRead* findPlan (const PlanKey& key, const float* times) const noexcept
    {
        if (! m_planKept || m_planChanges != m_changes || ! (m_planKey == key) || key.begin < 0
            || key.end > maxBlockSize || key.begin > key.end)
            return nullptr;
        const auto count = (std::size_t) (key.end - key.begin);
        if (std::memcmp (m_planTimes.data() + key.begin, times + key.begin, count * sizeof (float)) != 0)
            return nullptr;
        return m_plan.data();
    }

    /** Where a plan is made, one entry per sample of the chunk (indexed by sample). */
    PlannedRead* planEntries() noexcept { return m_plan.data(); }

    /** Keeps the plan just made in `planEntries` for this key and these times (samples begin .. end - 1). */
    void keepPlan (const PlanKey& key, const float* times) noexcept
    {
        m_planKept = key.begin >= 0 && key.end <= maxBlockSize && key.begin <= key.end;
        if (! m_planKept)
            return;
        m_planKey = key;
        m_planChanges = m_changes;
        std::memcpy (m_planTimes.data() + key.begin,
                     times + key.begin,
                     (std::size_t) (key.end - key.begin) * sizeof (float));
    }

private:
    struct Key
    {
        std::uint32_t fraction = 0;
        std::uint32_t cut = 0;
        /** 0 for an entry never filled: no read has no taps. */
        std::int32_t taps = 0;

        bool operator== (const Key&) const noexcept = default;
    };

    struct alignas (64) Row
    {
        float weights[maxTaps];
    };

    static Key keyOf (float fraction, float cut, int taps) noexcept
    {
        Key key;
        std::memcpy (&key.fraction, &fraction, sizeof (fraction));
        std::memcpy (&key.cut, &cut, sizeof (cut));
        key.taps = taps;
        return key;
    }

    // Entry `offset` for offsets 1 .. maxBlockSize; entry maxBlockSize + 1 stays empty, the sample before the first.
    std::array<Key, maxBlockSize + 2> m_keys{};
    std::array<Row, maxBlockSize + 2> m_rows{};
    /** Kernels made or copied so far: a kept plan holds while it does not change. */
    std::uint64_t m_changes = 0;
    std::array<PlannedRead, maxBlockSize> m_plan{};
    std::array<float, maxBlockSize> m_planTimes{};
    PlanKey m_planKey;
    std::uint64_t m_planChanges = 0;
    bool m_planKept = false;
};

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

    Made on the message thread (about 130 kB); then used by one audio thread at a time, without allocation or lock. */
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
        m_keys[(std::size_t) offset] = keyOf (fraction, cut, taps);
        return m_rows[(std::size_t) offset].weights;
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
};

#pragma once

#include "dsp/AlignedBuffer.h"

#include <vector>

/** The input-spectrum ring of one convolution channel: a fixed number of spectrum buffers of one FFT size (the FFT's
    unordered layout), each with a flag that says whether it may hold non-zero figures (clear, it stands for zeros
    whatever it holds).

    A prepared response carries one, made with it on the impulse-response worker. The convolution that binds the
    response takes it over whole and gives it back (or to the disposer) whole when it lets go, so that binding moves
    one pointer, never a buffer per partition. Entries move only by swapping, inside a ring or between two rings of the
    same FFT size, so nothing is made or freed on the audio thread. A ring that is not bound has every flag clear. */
class ConvolutionPartitions
{
public:
    /** The most entries a ring holds: a longer response is convolved with its first this many segments. */
    static constexpr int maxEntries = 512;

    struct Entry
    {
        AlignedBuffer<float, 16> spectrum;
        bool dirty = false;
    };

    /** count (at most maxEntries) zeroed, clean buffers of fftSize floats. Allocates (throws std::bad_alloc when
        memory runs out): worker or message thread. */
    ConvolutionPartitions (int count, int fftSize);

    int size() const noexcept { return (int) m_entries.size(); }
    int getFftSize() const noexcept { return m_fftSize; }
    Entry* data() noexcept { return m_entries.data(); }
    const Entry* data() const noexcept { return m_entries.data(); }

    /** Clears the flags of entries [from, to). Audio thread. */
    void clearFlags (int from, int to) noexcept;

private:
    int m_fftSize;
    std::vector<Entry> m_entries;
};

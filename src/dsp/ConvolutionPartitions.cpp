#include "dsp/ConvolutionPartitions.h"

#include <algorithm>
#include <new>

ConvolutionPartitions::ConvolutionPartitions (int count, int fftSize)
    : m_fftSize (fftSize)
{
    const int n = std::clamp (count, 0, maxEntries);
    m_entries.resize ((size_t) n);
    for (auto& entry : m_entries)
        if (! entry.spectrum.allocate (fftSize))
            throw std::bad_alloc();
}

void ConvolutionPartitions::clearFlags (int from, int to) noexcept
{
    to = std::min (to, size());
    for (int i = std::max (0, from); i < to; ++i)
        m_entries[(size_t) i].dirty = false;
}

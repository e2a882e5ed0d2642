#include "dsp/pitch/PitchSincReader.h"

#include "dsp/InterpolationKernels.h"

#include <algorithm>
#include <cmath>

PitchSincReader::PitchSincReader()
    : m_table ((size_t) ((numPhases + 1) * numTaps), 0.0f)
{
}

void PitchSincReader::tabulate (float cut, float gain) noexcept
{
    const auto& sinc = InterpolationKernels::wide();
    const auto& window = InterpolationKernels::halfWindow();
    const float pi = 3.14159265358979f;
    const int N = numTaps - 1;
    const int half = N / 2;
    const float weightScale = gain * cut;
    for (int j = 0; j <= numPhases; ++j)
    {
        const float fraction = (float) j / (float) numPhases;
        float* row = m_table.data() + (size_t) (j * numTaps);
        for (int k = 0; k <= N; ++k)
        {
            const float s = sinc.at (((float) (k - half) - fraction) * cut * pi);
            const float u = ((float) k - fraction) / (float) N;
            const float w =
                u < 0.0f ? 0.0f : window.atIndex (std::abs (std::min (u, 1.0f) - 0.5f) * window.lookupScale);
            row[k] = s * weightScale * w;
        }
    }
    m_cut = cut;
    m_gain = gain;
}

RingBuffer::Stereo PitchSincReader::read (const RingBuffer& ring, int offset, double delay, double rate) noexcept
{
    constexpr int half = (numTaps - 1) / 2;
    // Near the write position the ring's read repeats the newest sample for the taps beyond it.
    if (ring.taps != numTaps - 1 || delay < (double) (half + 2))
        return ring.readResampled (offset, delay, rate);

    const float cut = RingBuffer::cutoffFor (rate);
    if (cut != m_cut || ring.gain != m_gain)
    {
        if (cut == m_pendingCut)
            ++m_pendingCount;
        else
        {
            m_pendingCut = cut;
            m_pendingCount = 1;
        }
        if (m_pendingCount < 64)
            return ring.readResampled (offset, delay, rate);
        tabulate (cut, ring.gain);
    }

    const auto position = ring.positionOf (offset, delay);
    const float p = position.fraction * (float) numPhases;
    const int j = std::min ((int) p, numPhases - 1);
    const float t = p - (float) j;
    const float* row0 = m_table.data() + (size_t) (j * numTaps);
    const float* row1 = row0 + numTaps;
    const int mask = ring.getMask();
    const int base = position.index - half;
    const float* left = ring.getLeft();
    const float* right = ring.getRight();
    // Weights and products lane by lane, then a pairwise sum: the compiler keeps all of it in vector registers.
    float weights[numTaps];
    for (int k = 0; k < numTaps; ++k)
        weights[k] = row0[k] + t * (row1[k] - row0[k]);

    const auto dot = [&weights, base, mask, &ring] (const float* samples) noexcept
    {
        float products[numTaps];
        if (base >= 0 && base + numTaps <= ring.getSize())
            for (int k = 0; k < numTaps; ++k)
                products[k] = weights[k] * samples[base + k];
        else
            for (int k = 0; k < numTaps; ++k)
                products[k] = weights[k] * samples[(base + k) & mask];
        for (int width = numTaps / 2; width > 0; width /= 2)
            for (int k = 0; k < width; ++k)
                products[k] += products[k + width];
        return products[0];
    };
    return { dot (left), right != nullptr ? dot (right) : 0.0f };
}

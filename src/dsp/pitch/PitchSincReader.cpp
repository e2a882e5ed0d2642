#include "dsp/pitch/PitchSincReader.h"

#include "dsp/InterpolationKernels.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

#if defined(__GNUC__)
    #define PITCH_SINC_READER_INLINE [[gnu::always_inline]] inline
#else
    #define PITCH_SINC_READER_INLINE inline
#endif

namespace PitchSincReaderDetail
{
/** Interpolates the weights between two table rows (row + t x (next row - row)) and returns their products with 16
    samples of each channel, summed pairwise (lanes k and k + 8, then k + 4, k + 2, k + 1): the vector form gives the
    same bits as the scalar one. No right channel reads as 0. */
PITCH_SINC_READER_INLINE RingBuffer::Stereo
dot16 (const float* row0, float t, const float* left, const float* right) noexcept
{
    constexpr int taps = PitchSincReader::numTaps;
    const float* row1 = row0 + taps;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 tv = _mm_set1_ps (t);
    __m128 w[4];
    for (int q = 0; q < 4; ++q)
    {
        const __m128 a = _mm_loadu_ps (row0 + 4 * q);
        w[q] = _mm_add_ps (a, _mm_mul_ps (tv, _mm_sub_ps (_mm_loadu_ps (row1 + 4 * q), a)));
    }
    const auto sum = [&w] (const float* x) noexcept
    {
        const __m128 low = _mm_add_ps (_mm_mul_ps (w[0], _mm_loadu_ps (x)), _mm_mul_ps (w[2], _mm_loadu_ps (x + 8)));
        const __m128 high =
            _mm_add_ps (_mm_mul_ps (w[1], _mm_loadu_ps (x + 4)), _mm_mul_ps (w[3], _mm_loadu_ps (x + 12)));
        const __m128 four = _mm_add_ps (low, high);
        const __m128 two = _mm_add_ps (four, _mm_movehl_ps (four, four));
        return _mm_cvtss_f32 (_mm_add_ss (two, _mm_shuffle_ps (two, two, 1)));
    };
#else
    float w[taps];
    for (int k = 0; k < taps; ++k)
        w[k] = row0[k] + t * (row1[k] - row0[k]);
    const auto sum = [&w] (const float* x) noexcept
    {
        float products[taps];
        for (int k = 0; k < taps; ++k)
            products[k] = w[k] * x[k];
        for (int width = taps / 2; width > 0; width /= 2)
            for (int k = 0; k < width; ++k)
                products[k] += products[k + width];
        return products[0];
    };
#endif
    return { sum (left), right != nullptr ? sum (right) : 0.0f };
}
} // namespace PitchSincReaderDetail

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

    // The cutoff costs a division; a steady rate asks for the same one again and again.
    if (! (rate == m_rate))
    {
        m_rate = rate;
        m_rateCut = RingBuffer::cutoffFor (rate);
    }
    const float cut = m_rateCut;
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

    return readTabulated (ring, offset, delay, true);
}

// Inlined into both callers, so that each gets the channel count as a constant.
PITCH_SINC_READER_INLINE RingBuffer::Stereo
PitchSincReader::readTabulated (const RingBuffer& ring, int offset, double delay, bool stereo) const noexcept
{
    constexpr int half = (numTaps - 1) / 2;
    // RingBuffer::positionOf, inlined.
    const int size = ring.getSize();
    const int mask = ring.getMask();
    double where = (double) (ring.writePosition - offset) - delay;
    while (where < 0.0)
        where += (double) size;
    const auto whole = (int) where;
    const auto fraction = (float) (where - (double) whole);

    const float p = fraction * (float) numPhases;
    const int j = std::min ((int) p, numPhases - 1);
    const float t = p - (float) j;
    const float* row0 = m_table.data() + (size_t) (j * numTaps);
    const int base = (whole & mask) - half;
    const float* left = ring.getLeft();
    const float* right = stereo ? ring.getRight() : nullptr;

    // Taps that wrap around the ring's end are gathered first.
    float wrapped[2][numTaps];
    if (base < 0 || base + numTaps > size)
    {
        for (int k = 0; k < numTaps; ++k)
        {
            wrapped[0][k] = left[(base + k) & mask];
            wrapped[1][k] = right != nullptr ? right[(base + k) & mask] : 0.0f;
        }
        left = wrapped[0];
        right = right != nullptr ? wrapped[1] : nullptr;
    }
    else
    {
        left += base;
        if (right != nullptr)
            right += base;
    }
    return PitchSincReaderDetail::dot16 (row0, t, left, right);
}

void PitchSincReader::readLeft (
    const RingBuffer& ring, int offset, double latest, double divisor, double rate, float* out, int count) noexcept
{
    constexpr int half = (numTaps - 1) / 2;
    for (int i = 0; i < count; ++i)
    {
        const double delay = latest - i / divisor;
        // The same choice as read() makes, taken once the table holds this rate's cutoff.
        if (ring.taps == numTaps - 1 && delay >= (double) (half + 2) && rate == m_rate && m_rateCut == m_cut
            && ring.gain == m_gain)
            out[i] = readTabulated (ring, offset, delay, false).left;
        else
            out[i] = read (ring, offset, delay, rate).left;
    }
}

#include "dsp/pitch/PitchSincReader.h"

#include "dsp/InterpolationKernels.h"

#include <algorithm>
#include <cmath>

#if PITCH_SINC_READER_EIGHT_LANES
    #include <immintrin.h>
#endif

PitchSincReader::PitchSincReader()
    : m_table ((size_t) ((numPhases + 1) * numTaps), 0.0f)
{
}

void PitchSincReader::kernelRow (float cut, float gain, int phase, float* row) noexcept
{
    const auto& sinc = InterpolationKernels::wide();
    const auto& window = InterpolationKernels::halfWindow();
    const float pi = 3.14159265358979f;
    const int N = numTaps - 1;
    const int half = N / 2;
    const float weightScale = gain * cut;
    const float fraction = (float) phase / (float) numPhases;
    for (int k = 0; k <= N; ++k)
    {
        const float s = sinc.at (((float) (k - half) - fraction) * cut * pi);
        const float u = ((float) k - fraction) / (float) N;
        const float w = u < 0.0f ? 0.0f : window.atIndex (std::abs (std::min (u, 1.0f) - 0.5f) * window.lookupScale);
        row[k] = s * weightScale * w;
    }
}

void PitchSincReader::tabulate (float cut, float gain) noexcept
{
    for (int j = 0; j <= numPhases; ++j)
        kernelRow (cut, gain, j, m_table.data() + (size_t) (j * numTaps));
    m_cut = cut;
    m_gain = gain;
}

RingBuffer::Stereo
PitchSincReader::readUntabulated (const RingBuffer& ring, int offset, double delay, double rate) noexcept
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

    return readTabulated<true> (ring, offset, delay);
}

void PitchSincReader::readLeft (
    const RingBuffer& ring, int offset, double latest, double divisor, double rate, float* out, int count) noexcept
{
    // With a positive divisor the delays fall as i grows. Once the table holds this rate, the reads take it until
    // the delay comes too close to the write position; the rest go through the ring's read, which changes nothing
    // here, so the table check is made once.
    // The reads are located a batch at a time before any is made, so that the products of one read overlap the
    // position arithmetic of the next instead of waiting for it.
    if (divisor > 0.0 && holdsTableForRate (ring, rate))
    {
        constexpr int batch = 32;
        TablePosition positions[batch];
        const int start = ring.writePosition - offset;
        int i = 0;
        bool near = false;
        while (i < count && ! near)
        {
            int located = 0;
#if defined(__SSE2__) || defined(_M_X64)
            // Two reads at a time, the same operations in vector lanes, while both keep their taps behind the write
            // position and wrap around the ring at most once; the scalar loop below takes over otherwise.
            {
                constexpr int half = (numTaps - 1) / 2;
                const __m128d zero = _mm_setzero_pd();
                const __m128d lowest = _mm_set1_pd ((double) minimumTabulatedDelay);
                const __m128d size = _mm_set1_pd ((double) ring.getSize());
                const __m128i last = _mm_set1_epi32 (numPhases - 1);
                for (; located + 1 < batch && i + located + 1 < count; located += 2)
                {
                    const int first = i + located;
                    const __m128d index = _mm_set_pd ((double) (first + 1), (double) first);
                    const __m128d delay = _mm_sub_pd (_mm_set1_pd (latest), _mm_div_pd (index, _mm_set1_pd (divisor)));
                    __m128d where = _mm_sub_pd (_mm_set1_pd ((double) start), delay);
                    where = _mm_add_pd (where, _mm_and_pd (_mm_cmplt_pd (where, zero), size));
                    if (_mm_movemask_pd (_mm_or_pd (_mm_cmplt_pd (delay, lowest), _mm_cmplt_pd (where, zero))) != 0)
                        break;
                    const __m128i whole = _mm_cvttpd_epi32 (where);
                    const __m128 fraction = _mm_cvtpd_ps (_mm_sub_pd (where, _mm_cvtepi32_pd (whole)));
                    const __m128 p = _mm_mul_ps (fraction, _mm_set1_ps ((float) numPhases));
                    __m128i j = _mm_cvttps_epi32 (p);
                    const __m128i over = _mm_cmpgt_epi32 (j, last);
                    j = _mm_or_si128 (_mm_andnot_si128 (over, j), _mm_and_si128 (over, last));
                    const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (j));
                    const __m128i base =
                        _mm_sub_epi32 (_mm_and_si128 (whole, _mm_set1_epi32 (ring.getMask())), _mm_set1_epi32 (half));
                    alignas (16) int rows[4];
                    alignas (16) int bases[4];
                    alignas (16) float ts[4];
                    _mm_store_si128 ((__m128i*) rows, j);
                    _mm_store_si128 ((__m128i*) bases, base);
                    _mm_store_ps (ts, t);
                    positions[located] = { m_table.data() + (size_t) (rows[0] * numTaps), ts[0], bases[0] };
                    positions[located + 1] = { m_table.data() + (size_t) (rows[1] * numTaps), ts[1], bases[1] };
                }
            }
#endif
            for (; located < batch && i + located < count; ++located)
            {
                const double delay = latest - (i + located) / divisor;
                if (delay < (double) minimumTabulatedDelay)
                {
                    near = true;
                    break;
                }
                // RingBuffer::positionOf, inlined.
                double where = (double) start - delay;
                while (where < 0.0)
                    where += (double) ring.getSize();
                const auto whole = (int) where;
                positions[located] = locate (ring, whole, (float) (where - (double) whole));
            }
            for (int q = 0; q < located; ++q)
                out[i + q] = readLocated<false> (ring, positions[q]).left;
            i += located;
        }
        for (; i < count; ++i)
            out[i] = readUntabulated (ring, offset, latest - i / divisor, rate).left;
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const double delay = latest - i / divisor;
        // The same choice as read() makes, taken once the table holds this rate's cutoff.
        if (holdsTableFor (ring, delay, rate))
            out[i] = readTabulated<false> (ring, offset, delay).left;
        else
            out[i] = readUntabulated (ring, offset, delay, rate).left;
    }
}

#if PITCH_SINC_READER_EIGHT_LANES
namespace PitchSincReaderDetail
{
/** dot16<true> in registers of eight floats, summed in the same order: lanes k and k + 8 of both channels in one
    register, then k + 4, then the four-lane steps of dot16. */
PITCH_SINC_READER_EIGHT_LANES_TARGET inline RingBuffer::Stereo
dot16InEightLanes (const float* row0, float t, const float* left, const float* right) noexcept
{
    constexpr int taps = PitchSincReader::numTaps;
    const float* row1 = row0 + taps;
    const __m256 tv = _mm256_set1_ps (t);
    const __m256 a0 = _mm256_loadu_ps (row0);
    const __m256 a1 = _mm256_loadu_ps (row0 + 8);
    const __m256 w0 = _mm256_add_ps (a0, _mm256_mul_ps (tv, _mm256_sub_ps (_mm256_loadu_ps (row1), a0)));
    const __m256 w1 = _mm256_add_ps (a1, _mm256_mul_ps (tv, _mm256_sub_ps (_mm256_loadu_ps (row1 + 8), a1)));
    // Lane j: w_j x_j + w_(j+8) x_(j+8).
    const __m256 l =
        _mm256_add_ps (_mm256_mul_ps (w0, _mm256_loadu_ps (left)), _mm256_mul_ps (w1, _mm256_loadu_ps (left + 8)));
    const __m256 r =
        _mm256_add_ps (_mm256_mul_ps (w0, _mm256_loadu_ps (right)), _mm256_mul_ps (w1, _mm256_loadu_ps (right + 8)));
    // Lanes k and k + 4 of each channel: the left four in the low half, the right four in the high half.
    const __m256 both = _mm256_add_ps (_mm256_permute2f128_ps (l, r, 0x20), _mm256_permute2f128_ps (l, r, 0x31));
    const __m128 l4 = _mm256_castps256_ps128 (both);
    const __m128 r4 = _mm256_extractf128_ps (both, 1);
    const __m128 two = _mm_add_ps (_mm_unpacklo_ps (l4, r4), _mm_unpackhi_ps (l4, r4));
    const __m128 one = _mm_add_ps (two, _mm_movehl_ps (two, two));
    return { _mm_cvtss_f32 (one), _mm_cvtss_f32 (_mm_shuffle_ps (one, one, 1)) };
}
} // namespace PitchSincReaderDetail

void PitchSincReader::readLocatedInEightLanes (const RingBuffer& ring,
                                               const TablePosition* positions,
                                               RingBuffer::Stereo* const* targets,
                                               int count) const noexcept
{
    const int size = ring.getSize();
    const float* left = ring.getLeft();
    const float* right = ring.getRight();
    for (int q = 0; q < count; ++q)
    {
        const auto& position = positions[q];
        const int base = position.base;
        // The rarer forms (taps wrapping around the ring's end, a one-channel ring) as readLocated makes them.
        if (base < 0 || base + numTaps > size || right == nullptr) [[unlikely]]
            *targets[q] = readLocated<true> (ring, position);
        else
            *targets[q] =
                PitchSincReaderDetail::dot16InEightLanes (position.row, position.t, left + base, right + base);
    }
}
#endif

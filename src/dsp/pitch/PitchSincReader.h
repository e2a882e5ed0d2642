#pragma once

#include "dsp/RingBuffer.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

#if defined(__GNUC__)
    #define PITCH_SINC_READER_INLINE [[gnu::always_inline]] inline
#else
    #define PITCH_SINC_READER_INLINE inline
#endif

// The stereo tabulated read in registers of eight floats, for code built for the processors every build assumes that
// picks it at run time where the processor has them (AVX; no fused multiply-add, so the same bits).
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    #define PITCH_SINC_READER_EIGHT_LANES 1
    #define PITCH_SINC_READER_EIGHT_LANES_TARGET __attribute__ ((target ("avx")))
#else
    #define PITCH_SINC_READER_EIGHT_LANES 0
#endif

/** The 16-tap windowed-sinc read of the pitch shifters' histories (`RingBuffer::readResampled` with 15 as the ring's
    taps), made cheaper for steady ratios: once a read rate has been asked for 64 times in a row, its kernel is
    tabulated for 256 fractions (interpolated linearly between them) and both channels (of a stereo ring) share one set
   of weights. Other rates, and reads close to the write position, go through the ring's own read.

    The table is allocated by the constructor; reads allocate nothing. One reader per engine (audio thread). */
class PitchSincReader
{
public:
    static constexpr int numTaps = 16;
    static constexpr int numPhases = 256;

    /** One row of the windowed-sinc table: the numTaps weights of fraction phase / numPhases at the given cutoff
        (a fraction of the Nyquist rate) and gain. Any thread. */
    static void kernelRow (float cut, float gain, int phase, float* row) noexcept;

    PitchSincReader();

    /** The stereo sample `delay` samples before writePosition - offset, band-limited for reading at `rate`. The
        tabulated read is inline, so that an engine's per-sample loop carries no call for it. */
    PITCH_SINC_READER_INLINE RingBuffer::Stereo
    read (const RingBuffer& ring, int offset, double delay, double rate) noexcept
    {
        if (holdsTableFor (ring, delay, rate))
            return readTabulated<true> (ring, offset, delay);
        return readUntabulated (ring, offset, delay, rate);
    }

    /** Whether read() at `rate` takes the table whenever the delay is at least minimumTabulatedDelay; stays true
        until a read at another rate goes through read(). Lets a caller check once for a run of reads. */
    bool holdsTableForRate (const RingBuffer& ring, double rate) const noexcept
    {
        return ring.taps == numTaps - 1 && rate == m_rate && m_rateCut == m_cut && ring.gain == m_gain;
    }
    static constexpr float minimumTabulatedDelay = (float) ((numTaps - 1) / 2 + 2);
    /** read() where holdsTableForRate holds and the delay is at least minimumTabulatedDelay, for a delay that is a
        float. The position is found in float and integer steps: with d = the whole samples of the delay and f the
        rest (both exact), the read lies at writePosition - offset - d - 1 plus 1 - f (or at - d when f is 0), and
        1 - f is exact in float for delays of at least 8 (f is then a multiple of 2^-20), so this is the fraction
        that the double arithmetic of read() rounds to float. */
    PITCH_SINC_READER_INLINE RingBuffer::Stereo
    readFromTable (const RingBuffer& ring, int offset, float delay) const noexcept
    {
        return readLocated<true> (ring, locateFromTable (ring, offset, delay));
    }

    /** Where a tabulated read takes its weights and samples: the table row below the fraction, the position between
        that row and the next, and the ring index of the first tap (before wrapping). */
    struct TablePosition
    {
        const float* row;
        float t;
        int base;
    };
    PITCH_SINC_READER_INLINE TablePosition locate (const RingBuffer& ring, int whole, float fraction) const noexcept;
    template <bool stereo>
    PITCH_SINC_READER_INLINE RingBuffer::Stereo readLocated (const RingBuffer& ring,
                                                             const TablePosition& position) const noexcept;
#if PITCH_SINC_READER_EIGHT_LANES
    /** readLocated<true> of `count` located reads into *targets[q], in registers of eight floats: the same bits.
        Only on a processor that has them (CpuFeatures::hasAvx). */
    PITCH_SINC_READER_EIGHT_LANES_TARGET void readLocatedInEightLanes (const RingBuffer& ring,
                                                                       const TablePosition* positions,
                                                                       RingBuffer::Stereo* const* targets,
                                                                       int count) const noexcept;
#endif
    /** Where readFromTable reads for a float delay (the same conditions), for a caller that locates several reads
        before making them with readLocated. */
    PITCH_SINC_READER_INLINE TablePosition locateFromTable (const RingBuffer& ring,
                                                            int offset,
                                                            float delay) const noexcept
    {
        const int whole = (int) delay;
        const float rest = delay - (float) whole;
        const bool between = rest > 0.0f;
        return locate (ring, ring.writePosition - offset - whole - (between ? 1 : 0), between ? 1.0f - rest : 0.0f);
    }
#if defined(__SSE2__) || defined(_M_X64)
    /** locateFromTable for four reads at once, in vector lanes with the same arithmetic, into out[0..3]. The delays
        must meet readFromTable's conditions. */
    PITCH_SINC_READER_INLINE void locateFourFromTable (const RingBuffer& ring,
                                                       const int* offsets,
                                                       const float* delays,
                                                       TablePosition* out) const noexcept;
#endif

    /** count reads of the left channel at delays latest - i / divisor (i = 0..count - 1), each as read() would
        give it, into out. */
    void readLeft (
        const RingBuffer& ring, int offset, double latest, double divisor, double rate, float* out, int count) noexcept;

    /** The cutoff the table holds, or -1 while none. */
    float getTabulatedCutoff() const noexcept
    {
        return m_cut;
    }

private:
    /** Whether read() would take the table for these arguments: the ring reads 16 taps, the delay keeps them all
        behind the write position, and the table holds the cutoff of this rate and the ring's normalisation. */
    bool holdsTableFor (const RingBuffer& ring, double delay, double rate) const noexcept
    {
        return delay >= (double) minimumTabulatedDelay && holdsTableForRate (ring, rate);
    }
    /** read() for a rate the table does not hold (yet): counts the rate towards tabulation and reads through the
        ring meanwhile. */
    RingBuffer::Stereo readUntabulated (const RingBuffer& ring, int offset, double delay, double rate) noexcept;
    void tabulate (float cut, float gain) noexcept;
    template <bool stereo>
    PITCH_SINC_READER_INLINE RingBuffer::Stereo
    readTabulated (const RingBuffer& ring, int offset, double delay) const noexcept;
    /** The tabulated read at ring index `whole` (any integer, wrapped by the ring's mask) plus `fraction`. */
    template <bool stereo>
    PITCH_SINC_READER_INLINE RingBuffer::Stereo
    readTabulatedAt (const RingBuffer& ring, int whole, float fraction) const noexcept;

    std::vector<float> m_table;
    float m_cut = -1.0f;
    float m_gain = 0.0f;
    float m_pendingCut = -1.0f;
    double m_rate = 0.0;
    float m_rateCut = RingBuffer::cutoffFor (0.0);
    int m_pendingCount = 0;
};

namespace PitchSincReaderDetail
{
/** Interpolates the weights between two table rows (row + t x (next row - row)) and returns their products with 16
    samples of each channel, summed pairwise (lanes k and k + 8, then k + 4, k + 2, k + 1): the vector form gives the
    same bits as the scalar one. No right channel reads as 0. */
template <bool stereo>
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
    // Lanes k + (k + 8) and (k + 4) + (k + 12), then their sum: four partial sums per channel.
    const auto four = [&w] (const float* x) noexcept
    {
        const __m128 low = _mm_add_ps (_mm_mul_ps (w[0], _mm_loadu_ps (x)), _mm_mul_ps (w[2], _mm_loadu_ps (x + 8)));
        const __m128 high =
            _mm_add_ps (_mm_mul_ps (w[1], _mm_loadu_ps (x + 4)), _mm_mul_ps (w[3], _mm_loadu_ps (x + 12)));
        return _mm_add_ps (low, high);
    };
    const __m128 l = four (left);
    if constexpr (stereo)
    {
        // Both channels' last two steps at once: (l0 + l2) + (l1 + l3) in lane 0, the same of r in lane 1.
        const __m128 r = four (right);
        const __m128 two = _mm_add_ps (_mm_unpacklo_ps (l, r), _mm_unpackhi_ps (l, r));
        const __m128 one = _mm_add_ps (two, _mm_movehl_ps (two, two));
        return { _mm_cvtss_f32 (one), _mm_cvtss_f32 (_mm_shuffle_ps (one, one, 1)) };
    }
    else
    {
        (void) right;
        const __m128 two = _mm_add_ps (l, _mm_movehl_ps (l, l));
        return { _mm_cvtss_f32 (_mm_add_ss (two, _mm_shuffle_ps (two, two, 1))), 0.0f };
    }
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
    return { sum (left), stereo ? sum (right) : 0.0f };
#endif
}
} // namespace PitchSincReaderDetail

template <bool stereo>
PITCH_SINC_READER_INLINE RingBuffer::Stereo
PitchSincReader::readTabulated (const RingBuffer& ring, int offset, double delay) const noexcept
{
    // RingBuffer::positionOf, inlined.
    double where = (double) (ring.writePosition - offset) - delay;
    while (where < 0.0)
        where += (double) ring.getSize();
    const auto whole = (int) where;
    return readTabulatedAt<stereo> (ring, whole, (float) (where - (double) whole));
}

template <bool stereo>
PITCH_SINC_READER_INLINE RingBuffer::Stereo
PitchSincReader::readTabulatedAt (const RingBuffer& ring, int whole, float fraction) const noexcept
{
    return readLocated<stereo> (ring, locate (ring, whole, fraction));
}

PITCH_SINC_READER_INLINE PitchSincReader::TablePosition
PitchSincReader::locate (const RingBuffer& ring, int whole, float fraction) const noexcept
{
    constexpr int half = (numTaps - 1) / 2;
    const float p = fraction * (float) numPhases;
    const int j = std::min ((int) p, numPhases - 1);
    return { m_table.data() + (size_t) (j * numTaps), p - (float) j, (whole & ring.getMask()) - half };
}

template <bool stereo>
PITCH_SINC_READER_INLINE RingBuffer::Stereo PitchSincReader::readLocated (const RingBuffer& ring,
                                                                          const TablePosition& position) const noexcept
{
    const int size = ring.getSize();
    const int mask = ring.getMask();
    const float* row0 = position.row;
    const float t = position.t;
    const int base = position.base;
    const float* left = ring.getLeft();
    const float* right = stereo ? ring.getRight() : nullptr;

    // Taps that wrap around the ring's end are gathered first.
    if (base < 0 || base + numTaps > size) [[unlikely]]
    {
        float wrapped[2][numTaps];
        for (int k = 0; k < numTaps; ++k)
        {
            wrapped[0][k] = left[(base + k) & mask];
            wrapped[1][k] = right != nullptr ? right[(base + k) & mask] : 0.0f;
        }
        if (stereo && right != nullptr)
            return PitchSincReaderDetail::dot16<true> (row0, t, wrapped[0], wrapped[1]);
        return { PitchSincReaderDetail::dot16<false> (row0, t, wrapped[0], nullptr).left, 0.0f };
    }
    if constexpr (stereo)
    {
        // A one-channel ring reads 0 on the right.
        if (right == nullptr) [[unlikely]]
            return { PitchSincReaderDetail::dot16<false> (row0, t, left + base, nullptr).left, 0.0f };
        return PitchSincReaderDetail::dot16<true> (row0, t, left + base, right + base);
    }
    else
        return PitchSincReaderDetail::dot16<false> (row0, t, left + base, nullptr);
}

#if defined(__SSE2__) || defined(_M_X64)
PITCH_SINC_READER_INLINE void PitchSincReader::locateFourFromTable (const RingBuffer& ring,
                                                                    const int* offsets,
                                                                    const float* delays,
                                                                    TablePosition* out) const noexcept
{
    constexpr int half = (numTaps - 1) / 2;
    const __m128 delay = _mm_loadu_ps (delays);
    const __m128i whole = _mm_cvttps_epi32 (delay);
    const __m128 rest = _mm_sub_ps (delay, _mm_cvtepi32_ps (whole));
    const __m128 between = _mm_cmpgt_ps (rest, _mm_setzero_ps());
    // between is -1 in a lane where the read lies between two samples: one sample further back.
    const __m128i index =
        _mm_add_epi32 (_mm_sub_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (ring.writePosition),
                                                     _mm_loadu_si128 (reinterpret_cast<const __m128i*> (offsets))),
                                      whole),
                       _mm_castps_si128 (between));
    const __m128 fraction = _mm_and_ps (between, _mm_sub_ps (_mm_set1_ps (1.0f), rest));
    const __m128 p = _mm_mul_ps (fraction, _mm_set1_ps ((float) numPhases));
    __m128i j = _mm_cvttps_epi32 (p);
    const __m128i last = _mm_set1_epi32 (numPhases - 1);
    const __m128i over = _mm_cmpgt_epi32 (j, last);
    j = _mm_or_si128 (_mm_andnot_si128 (over, j), _mm_and_si128 (over, last));
    const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (j));
    const __m128i base = _mm_sub_epi32 (_mm_and_si128 (index, _mm_set1_epi32 (ring.getMask())), _mm_set1_epi32 (half));
    alignas (16) int rows[4];
    alignas (16) int bases[4];
    alignas (16) float ts[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (rows), _mm_slli_epi32 (j, 4));
    _mm_store_si128 (reinterpret_cast<__m128i*> (bases), base);
    _mm_store_ps (ts, t);
    const float* table = m_table.data();
    for (int q = 0; q < 4; ++q)
        out[q] = { table + rows[q], ts[q], bases[q] };
}
#endif

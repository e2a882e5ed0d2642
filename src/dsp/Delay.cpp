#include "dsp/Delay.h"

#include "core/CpuFeatures.h"
#include "dsp/DelaySincWeights.h"
#include "dsp/InterpolationKernels.h"
#include "dsp/TransportInputs.h"
#include "state/ValueAdapter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if INTERPOLATION_KERNELS_SSE2 && (defined(__GNUC__) || defined(__clang__))
    #include <immintrin.h>
    #define KESTRELON_DELAY_SIXTEEN_LANES 1
    // The wide read must round as the four-lane read does: no multiply and add fused into one.
    #if defined(__clang__)
        #define KESTRELON_SIXTEEN_LANES __attribute__ ((target ("avx512f,avx512dq")))
    #else
        #define KESTRELON_SIXTEEN_LANES __attribute__ ((target ("avx512f,avx512dq"), optimize ("fp-contract=off")))
    #endif
#endif

namespace DelayDetail
{
#if KESTRELON_DELAY_SIXTEEN_LANES
/** Whether this processor and its system run 512-bit registers; asked once, when the library loads. */
const bool sixteenLanes = CpuFeatures::hasAvx512fAndDq();

/** Two pairs of a table stored as pairs (entry, difference), at indices i and j, side by side. */
KESTRELON_SIXTEEN_LANES inline __m128 twoPairsAt (const float* pairs, std::int32_t i, std::int32_t j) noexcept
{
    const auto* first = static_cast<const __m64*> (static_cast<const void*> (pairs + 2 * i));
    const auto* second = static_cast<const __m64*> (static_cast<const void*> (pairs + 2 * j));
    return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), first), second);
}

/** Eight pairs at the indices from `index` on, in order. */
KESTRELON_SIXTEEN_LANES inline __m512 eightPairsAt (const float* pairs, const std::int32_t* index) noexcept
{
    const __m256 low = _mm256_insertf128_ps (_mm256_castps128_ps256 (twoPairsAt (pairs, index[0], index[1])),
                                             twoPairsAt (pairs, index[2], index[3]),
                                             1);
    const __m256 high = _mm256_insertf128_ps (_mm256_castps128_ps256 (twoPairsAt (pairs, index[4], index[5])),
                                              twoPairsAt (pairs, index[6], index[7]),
                                              1);
    return _mm512_insertf32x8 (_mm512_castps256_ps512 (low), high, 1);
}

/** `InterpolationKernels::lookUpFour` of sixteen table positions: the same values lane by lane, the pairs loaded two
    at a time and parted into entries and differences in registers. */
KESTRELON_SIXTEEN_LANES inline __m512 lookUpSixteen (const float* pairs, __m512 positions, int count) noexcept
{
    #if defined(__clang__)
        #pragma clang fp contract(off)
    #endif
    const __m512 clamped =
        _mm512_min_ps (_mm512_max_ps (positions, _mm512_setzero_ps()), _mm512_set1_ps ((float) (count - 1)));
    const __m512i whole = _mm512_cvttps_epi32 (_mm512_min_ps (clamped, _mm512_set1_ps ((float) (count - 2))));
    const __m512 fraction = _mm512_sub_ps (clamped, _mm512_cvtepi32_ps (whole));
    alignas (64) std::int32_t index[16];
    _mm512_store_si512 (index, whole);
    // Positions 0..7 in the first register, 8..15 in the second: entry and difference side by side.
    const __m512 low = eightPairsAt (pairs, index);
    const __m512 high = eightPairsAt (pairs, index + 8);
    const __m512i evens = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512 entries = _mm512_permutex2var_ps (low, evens, high);
    const __m512 differences = _mm512_permutex2var_ps (low, odds, high);
    return _mm512_add_ps (entries, _mm512_mul_ps (differences, fraction));
}

/** Adds the products' quarters to a four-lane sum in order, the first `live` lanes' quarters only. */
KESTRELON_SIXTEEN_LANES inline __m128 addQuarters (__m128 sum, __m512 products, int live) noexcept
{
    sum = _mm_add_ps (sum, _mm512_castps512_ps128 (products));
    if (live > 4)
        sum = _mm_add_ps (sum, _mm512_extractf32x4_ps (products, 1));
    if (live > 8)
        sum = _mm_add_ps (sum, _mm512_extractf32x4_ps (products, 2));
    if (live > 12)
        sum = _mm_add_ps (sum, _mm512_extractf32x4_ps (products, 3));
    return sum;
}

/** The window lobe's table entries and differences 0..31 in four registers, and its lookups from them: where the
    lobe is positive its positions stay below 32 entries; beyond, the lobe weighs nothing. */
struct WindowLobe
{
    KESTRELON_SIXTEEN_LANES explicit WindowLobe (const float* pairs) noexcept
    {
        const __m512i evens = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i odds = _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        const __m512 pairs0 = _mm512_loadu_ps (pairs), pairs1 = _mm512_loadu_ps (pairs + 16);
        const __m512 pairs2 = _mm512_loadu_ps (pairs + 32), pairs3 = _mm512_loadu_ps (pairs + 48);
        m_entriesLow = _mm512_permutex2var_ps (pairs0, evens, pairs1);
        m_entriesHigh = _mm512_permutex2var_ps (pairs2, evens, pairs3);
        m_differencesLow = _mm512_permutex2var_ps (pairs0, odds, pairs1);
        m_differencesHigh = _mm512_permutex2var_ps (pairs2, odds, pairs3);
    }

    /** The lobe at sixteen table positions (0 where a position lies at or beyond 32 entries). */
    KESTRELON_SIXTEEN_LANES __m512 at (__m512 positions) const noexcept
    {
    #if defined(__clang__)
        #pragma clang fp contract(off)
    #endif
        const __m512 clamped = _mm512_max_ps (positions, _mm512_setzero_ps());
        const __mmask16 lobe = _mm512_cmp_ps_mask (clamped, _mm512_set1_ps (32.0f), _CMP_LT_OQ);
        const __m512i whole = _mm512_cvttps_epi32 (_mm512_maskz_mov_ps (lobe, clamped));
        const __m512 fraction = _mm512_sub_ps (clamped, _mm512_cvtepi32_ps (whole));
        const __m512 entries = _mm512_permutex2var_ps (m_entriesLow, whole, m_entriesHigh);
        const __m512 differences = _mm512_permutex2var_ps (m_differencesLow, whole, m_differencesHigh);
        return _mm512_maskz_mov_ps (lobe, _mm512_add_ps (entries, _mm512_mul_ps (differences, fraction)));
    }

    __m512 m_entriesLow, m_entriesHigh, m_differencesLow, m_differencesHigh;
};

/** The kernel of the plain-run read of `readSinc` (`taps` from 3 to 64) sixteen taps at a time, stored to `weights`
    (64-byte aligned, `taps` rounded up to sixteen; the lanes beyond the last tap weigh nothing): the same weights as
    the four-lane read, the window lobe's lookups from registers (`WindowLobe`). */
KESTRELON_SIXTEEN_LANES void sixteenLaneWeights (const InterpolationKernels::SincTable& sinc,
                                                 int taps,
                                                 int half,
                                                 float fraction,
                                                 float cut,
                                                 float windowScale,
                                                 float* weights) noexcept
{
    #if defined(__clang__)
        #pragma clang fp contract(off)
    #endif
    const float pi = juce::MathConstants<float>::pi;
    const __m512 fractions = _mm512_set1_ps (fraction);
    const __m512 cuts = _mm512_set1_ps (cut);
    const __m512 pis = _mm512_set1_ps (pi);
    const __m512 windowScales = _mm512_set1_ps (windowScale);
    const __m512 inverseSteps = _mm512_set1_ps (sinc.inverseStep);
    const __m512 ones = _mm512_set1_ps (1.0f);
    const __m512 zeros = _mm512_setzero_ps();
    const __m512 magnitudes = _mm512_castsi512_ps (_mm512_set1_epi32 (0x7fffffff));
    const __m512 lanes = _mm512_setr_ps (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const float* pairs = sinc.pairs.data();
    const int count = (int) sinc.entries.size();

    const WindowLobe window (pairs);

    for (int k = 0; k < taps; k += 16)
    {
        // (float) (k - half) and the lanes' steps: whole numbers, exact in float.
        const __m512 offsets = _mm512_add_ps (lanes, _mm512_set1_ps ((float) (k - half)));
        const __m512 sincAt = _mm512_mul_ps (
            _mm512_and_ps (magnitudes, _mm512_mul_ps (_mm512_mul_ps (_mm512_sub_ps (offsets, fractions), cuts), pis)),
            inverseSteps);
        const __m512 windowAt = _mm512_mul_ps (
            _mm512_and_ps (magnitudes,
                           _mm512_mul_ps (_mm512_sub_ps (_mm512_add_ps (offsets, ones), fractions), windowScales)),
            inverseSteps);
        const __m512 s = lookUpSixteen (pairs, sincAt, count);

        const __m512 w = window.at (windowAt);

        const int live = std::min (16, taps - k);
        const auto keep = (__mmask16) ((1u << live) - 1u);
        _mm512_store_ps (weights + k,
                         _mm512_maskz_mov_ps (keep, _mm512_mul_ps (_mm512_mul_ps (s, cuts), _mm512_max_ps (w, zeros))));
    }
}

/** Stores sixteen columns of sixteen floats (`columns[t][j]`: tap t of kernel j) as sixteen taps of each of the first
    `count` rows, from `first` on. */
KESTRELON_SIXTEEN_LANES inline void
storeTransposed (const float (*columns)[16], float* const* rows, int count, int first) noexcept
{
    __m512 r[16], t[16], u[16];
    for (int i = 0; i < 16; ++i)
        r[i] = _mm512_load_ps (columns[i]);
    for (int i = 0; i < 8; ++i)
    {
        t[2 * i] = _mm512_unpacklo_ps (r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_unpackhi_ps (r[2 * i], r[2 * i + 1]);
    }
    // u[4i + c], 128-bit lane L: taps 4i .. 4i + 3 of kernel 4L + c.
    for (int i = 0; i < 4; ++i)
    {
        const __m512d t0 = _mm512_castps_pd (t[4 * i]), t1 = _mm512_castps_pd (t[4 * i + 1]);
        const __m512d t2 = _mm512_castps_pd (t[4 * i + 2]), t3 = _mm512_castps_pd (t[4 * i + 3]);
        u[4 * i] = _mm512_castpd_ps (_mm512_unpacklo_pd (t0, t2));
        u[4 * i + 1] = _mm512_castpd_ps (_mm512_unpackhi_pd (t0, t2));
        u[4 * i + 2] = _mm512_castpd_ps (_mm512_unpacklo_pd (t1, t3));
        u[4 * i + 3] = _mm512_castpd_ps (_mm512_unpackhi_pd (t1, t3));
    }
    for (int c = 0; c < 4; ++c)
    {
        const __m512 a = _mm512_shuffle_f32x4 (u[c], u[4 + c], _MM_SHUFFLE (2, 0, 2, 0));
        const __m512 b = _mm512_shuffle_f32x4 (u[c], u[4 + c], _MM_SHUFFLE (3, 1, 3, 1));
        const __m512 e = _mm512_shuffle_f32x4 (u[8 + c], u[12 + c], _MM_SHUFFLE (2, 0, 2, 0));
        const __m512 f = _mm512_shuffle_f32x4 (u[8 + c], u[12 + c], _MM_SHUFFLE (3, 1, 3, 1));
        const __m512 kernels[4] = { _mm512_shuffle_f32x4 (a, e, _MM_SHUFFLE (2, 0, 2, 0)),
                                    _mm512_shuffle_f32x4 (b, f, _MM_SHUFFLE (2, 0, 2, 0)),
                                    _mm512_shuffle_f32x4 (a, e, _MM_SHUFFLE (3, 1, 3, 1)),
                                    _mm512_shuffle_f32x4 (b, f, _MM_SHUFFLE (3, 1, 3, 1)) };
        for (int l = 0; l < 4; ++l)
            if (4 * l + c < count)
                _mm512_store_ps (rows[4 * l + c] + first, kernels[l]);
    }
}

/** The table position of the sinc of taps at `distances` (k - half - fraction) for a cutoff, rounded as
    `sixteenLaneWeights` rounds it. */
KESTRELON_SIXTEEN_LANES inline __m512 sincPositionsAt (__m512 distances, __m512 cuts, __m512 inverseSteps) noexcept
{
    #if defined(__clang__)
        #pragma clang fp contract(off)
    #endif
    const __m512 magnitudes = _mm512_castsi512_ps (_mm512_set1_epi32 (0x7fffffff));
    const __m512 pis = _mm512_set1_ps (juce::MathConstants<float>::pi);
    return _mm512_mul_ps (_mm512_and_ps (magnitudes, _mm512_mul_ps (_mm512_mul_ps (distances, cuts), pis)),
                          inverseSteps);
}

/** `sincPositionsAt` of taps at `offsets` (k - half) for fractions. */
KESTRELON_SIXTEEN_LANES inline __m512
sincPositions (__m512 offsets, __m512 fractions, __m512 cuts, __m512 inverseSteps) noexcept
{
    return sincPositionsAt (_mm512_sub_ps (offsets, fractions), cuts, inverseSteps);
}

/** The whole table index of `lookUpSixteen` at positions. */
KESTRELON_SIXTEEN_LANES inline __m512i wholeIndices (__m512 clamped, int count) noexcept
{
    return _mm512_cvttps_epi32 (_mm512_min_ps (clamped, _mm512_set1_ps ((float) (count - 2))));
}

KESTRELON_SIXTEEN_LANES inline __m512 clampedPositions (__m512 positions, int count) noexcept
{
    return _mm512_min_ps (_mm512_max_ps (positions, _mm512_setzero_ps()), _mm512_set1_ps ((float) (count - 1)));
}

/** `sixteenLaneWeights` of up to sixteen reads at once (`count` fractions and cutoffs, each kernel stored to its row,
    64-byte aligned), one lane per read and one tap at a time. A tap's sinc position grows with |k - half - fraction|
    and with the cutoff, so the reads' lookups of one tap lie between those of the extreme fraction and cutoff; where
    they span at most 32 table entries (reads of a sweep, near one another) they are looked up from registers, and
    the kernels are transposed into their rows. Elsewhere each kernel is made alone. The same weights either way. */
KESTRELON_SIXTEEN_LANES void sixteenKernelsAtOnce (const InterpolationKernels::SincTable& sinc,
                                                   int taps,
                                                   int half,
                                                   const float* fractions,
                                                   const float* cuts,
                                                   int count,
                                                   float windowScale,
                                                   float* const* rows) noexcept
{
    #if defined(__clang__)
        #pragma clang fp contract(off)
    #endif
    if (count <= 0)
        return;
    // Lanes beyond the reads repeat the first.
    alignas (64) float laneFractions[16], laneCuts[16];
    for (int j = 0; j < 16; ++j)
    {
        laneFractions[j] = fractions[j < count ? j : 0];
        laneCuts[j] = cuts[j < count ? j : 0];
    }
    const __m512 fractionsOf = _mm512_load_ps (laneFractions);
    const __m512 cutsOf = _mm512_load_ps (laneCuts);
    const __m512 inverseSteps = _mm512_set1_ps (sinc.inverseStep);
    const __m512 lanes = _mm512_setr_ps (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const int entries = (int) sinc.entries.size();
    const int rounded = (taps + 15) & ~15;

    // Each tap's lowest sinc index among the reads; whether the highest lies within 31 entries of it, and whether
    // every position lies inside the table (positions are magnitudes, never below 0): then the clamps change none.
    alignas (64) std::int32_t lowest[DelaySincWeights::maxTaps];
    bool inside = false;
    {
        const __m512 fewest = _mm512_set1_ps (_mm512_reduce_min_ps (fractionsOf));
        const __m512 most = _mm512_set1_ps (_mm512_reduce_max_ps (fractionsOf));
        const __m512 narrowest = _mm512_set1_ps (_mm512_reduce_min_ps (cutsOf));
        const __m512 widest = _mm512_set1_ps (_mm512_reduce_max_ps (cutsOf));
        bool near = true;
        inside = true;
        for (int k = 0; k < rounded; k += 16)
        {
            const __m512 offsets = _mm512_add_ps (lanes, _mm512_set1_ps ((float) (k - half)));
            // From offset 1 on, k - half - fraction shrinks as the fraction (below or at 1) grows; below, it grows.
            const __mmask16 after = _mm512_cmp_ps_mask (offsets, _mm512_set1_ps (1.0f), _CMP_GE_OQ);
            const __m512 lowFractions = _mm512_mask_blend_ps (after, fewest, most);
            const __m512 highFractions = _mm512_mask_blend_ps (after, most, fewest);
            const __m512i low = wholeIndices (
                clampedPositions (sincPositions (offsets, lowFractions, narrowest, inverseSteps), entries),
                entries);
            const __m512i high =
                wholeIndices (clampedPositions (sincPositions (offsets, highFractions, widest, inverseSteps), entries),
                              entries);
            _mm512_store_si512 (lowest + k, low);
            near = near && _mm512_cmpgt_epi32_mask (_mm512_sub_epi32 (high, low), _mm512_set1_epi32 (31)) == 0;
            inside = inside && _mm512_cmpge_epi32_mask (high, _mm512_set1_epi32 (entries - 3)) == 0;
        }
        if (! near)
        {
            for (int j = 0; j < count; ++j)
                sixteenLaneWeights (sinc, taps, half, fractions[j], cuts[j], windowScale, rows[j]);
            return;
        }
    }

    const __m512 windowScales = _mm512_set1_ps (windowScale);
    const __m512 ones = _mm512_set1_ps (1.0f);
    const __m512 zeros = _mm512_setzero_ps();
    const __m512 magnitudes = _mm512_castsi512_ps (_mm512_set1_epi32 (0x7fffffff));
    const float* pairs = sinc.pairs.data();
    const WindowLobe window (pairs);
    const float* pairEntries = sinc.pairEntries.data();
    const float* pairDifferences = sinc.pairDifferences.data();

    alignas (64) float columns[16][16];
    for (int k = 0; k < rounded; k += 16)
    {
        // k - half - fraction, and the same of the next tap, which the window of this one reads ((float) (t - half)
        // + 1 is exact).
        __m512 offsets = _mm512_set1_ps ((float) (k - half));
        __m512 distances = _mm512_sub_ps (offsets, fractionsOf);
        for (int t = k; t < k + 16; ++t)
        {
            if (t >= taps)
            {
                _mm512_store_ps (columns[t - k], zeros);
                continue;
            }
            // The lanes' arithmetic of `sixteenLaneWeights` for this tap, the sinc's pairs from 32 in registers.
            const __m512 nextOffsets = _mm512_add_ps (offsets, ones);
            const __m512 nextDistances = _mm512_sub_ps (nextOffsets, fractionsOf);
            const __m512 positions = sincPositionsAt (distances, cutsOf, inverseSteps);
            const __m512 clamped = inside ? positions : clampedPositions (positions, entries);
            const __m512i whole = inside ? _mm512_cvttps_epi32 (clamped) : wholeIndices (clamped, entries);
            const __m512 fraction = _mm512_sub_ps (clamped, _mm512_cvtepi32_ps (whole));
            const int first = lowest[t];
            const __m512i relative = _mm512_sub_epi32 (whole, _mm512_set1_epi32 (first));
            const __m512 sincEntries = _mm512_permutex2var_ps (_mm512_loadu_ps (pairEntries + first),
                                                               relative,
                                                               _mm512_loadu_ps (pairEntries + first + 16));
            const __m512 sincDifferences = _mm512_permutex2var_ps (_mm512_loadu_ps (pairDifferences + first),
                                                                   relative,
                                                                   _mm512_loadu_ps (pairDifferences + first + 16));
            const __m512 s = _mm512_add_ps (sincEntries, _mm512_mul_ps (sincDifferences, fraction));

            const __m512 windowAt =
                _mm512_mul_ps (_mm512_and_ps (magnitudes, _mm512_mul_ps (nextDistances, windowScales)), inverseSteps);
            offsets = nextOffsets;
            distances = nextDistances;
            const __m512 w = window.at (windowAt);
            _mm512_store_ps (columns[t - k], _mm512_mul_ps (_mm512_mul_ps (s, cutsOf), _mm512_max_ps (w, zeros)));
        }
        storeTransposed (columns, rows, count, k);
    }
}

/** The plain-run sum of `readSinc` with weights made by `sixteenLaneWeights`: `taps` samples of one stretch of the
    ring from `leftTaps` and `rightTaps` on (`rightTaps` may be null), sixteen at a time, in the four-lane read's
    order of summing, so the same bits. */
KESTRELON_SIXTEEN_LANES RingBuffer::Stereo
sumSixteenLanes (const float* weights, const float* leftTaps, const float* rightTaps, int taps) noexcept
{
    #if defined(__clang__)
        #pragma clang fp contract(off)
    #endif
    __m128 leftSum = _mm_setzero_ps();
    __m128 rightSum = _mm_setzero_ps();
    for (int k = 0; k < taps; k += 16)
    {
        // Lanes beyond the last tap read nothing; quarters wholly beyond it are not summed, as the four-lane read
        // sums none.
        const int live = std::min (16, taps - k);
        const auto keep = (__mmask16) ((1u << live) - 1u);
        const __m512 w = _mm512_load_ps (weights + k);
        leftSum = addQuarters (leftSum, _mm512_mul_ps (w, _mm512_maskz_loadu_ps (keep, leftTaps + k)), live);
        if (rightTaps != nullptr)
            rightSum = addQuarters (rightSum, _mm512_mul_ps (w, _mm512_maskz_loadu_ps (keep, rightTaps + k)), live);
    }
    // (lane 0 + lane 2) + (lane 1 + lane 3), as the four-lane read adds its lanes; both channels at once.
    const __m128 pairSums = _mm_add_ps (_mm_unpacklo_ps (leftSum, rightSum), _mm_unpackhi_ps (leftSum, rightSum));
    const __m128 sums = _mm_add_ps (pairSums, _mm_movehl_ps (pairSums, pairSums));
    return { _mm_cvtss_f32 (sums), rightTaps != nullptr ? _mm_cvtss_f32 (_mm_shuffle_ps (sums, sums, 1)) : 0.0f };
}

/** The tap count whose plain reads `sumTwoPlainReads` sums: the delay line's default. */
constexpr int pairedTaps = RingBuffer::defaultTaps;
static_assert (pairedTaps > 48 && pairedTaps < 64, "the last sixteen taps hold more than three quarters");

/** `sumSixteenLanes` of two reads of `pairedTaps` taps at once: the four running four-lane sums (first read left
    and right, second read left and right) side by side in one register, each summed in the same order as alone, so
    the same bits; the two reads' sums are no longer a chain each, and the quarters are added a register at a time.
    Returns first left, first right, second left, second right; a read without a right channel passes its left. */
KESTRELON_SIXTEEN_LANES __m128 sumTwoPlainReads (const float* const* weights,
                                                 const float* const* leftTaps,
                                                 const float* const* rightTaps) noexcept
{
    #if defined(__clang__)
        #pragma clang fp contract(off)
    #endif
    __m512 sums = _mm512_setzero_ps();
    for (int k = 0; k < pairedTaps; k += 16)
    {
        // Every quarter of the last sixteen holds a live tap: all four are summed, the lanes beyond the last tap
        // weighing and reading nothing.
        const auto keep = (__mmask16) (k + 16 <= pairedTaps ? 0xffffu : (1u << (pairedTaps - k)) - 1u);
        const __m512 firstWeights = _mm512_load_ps (weights[0] + k);
        const __m512 secondWeights = _mm512_load_ps (weights[1] + k);
        const __m512 firstLeft = _mm512_mul_ps (firstWeights, _mm512_maskz_loadu_ps (keep, leftTaps[0] + k));
        const __m512 firstRight = _mm512_mul_ps (firstWeights, _mm512_maskz_loadu_ps (keep, rightTaps[0] + k));
        const __m512 secondLeft = _mm512_mul_ps (secondWeights, _mm512_maskz_loadu_ps (keep, leftTaps[1] + k));
        const __m512 secondRight = _mm512_mul_ps (secondWeights, _mm512_maskz_loadu_ps (keep, rightTaps[1] + k));
        // Quarter q of the four products side by side, for q = 0..3.
        const __m512 firstLow = _mm512_shuffle_f32x4 (firstLeft, firstRight, _MM_SHUFFLE (1, 0, 1, 0));
        const __m512 firstHigh = _mm512_shuffle_f32x4 (firstLeft, firstRight, _MM_SHUFFLE (3, 2, 3, 2));
        const __m512 secondLow = _mm512_shuffle_f32x4 (secondLeft, secondRight, _MM_SHUFFLE (1, 0, 1, 0));
        const __m512 secondHigh = _mm512_shuffle_f32x4 (secondLeft, secondRight, _MM_SHUFFLE (3, 2, 3, 2));
        sums = _mm512_add_ps (sums, _mm512_shuffle_f32x4 (firstLow, secondLow, _MM_SHUFFLE (2, 0, 2, 0)));
        sums = _mm512_add_ps (sums, _mm512_shuffle_f32x4 (firstLow, secondLow, _MM_SHUFFLE (3, 1, 3, 1)));
        sums = _mm512_add_ps (sums, _mm512_shuffle_f32x4 (firstHigh, secondHigh, _MM_SHUFFLE (2, 0, 2, 0)));
        sums = _mm512_add_ps (sums, _mm512_shuffle_f32x4 (firstHigh, secondHigh, _MM_SHUFFLE (3, 1, 3, 1)));
    }
    // (lane 0 + lane 2) + (lane 1 + lane 3) of each sum, as the four-lane read adds its lanes.
    const __m512 halves = _mm512_add_ps (sums, _mm512_permute_ps (sums, _MM_SHUFFLE (1, 0, 3, 2)));
    const __m512 totals = _mm512_add_ps (halves, _mm512_permute_ps (halves, _MM_SHUFFLE (2, 3, 0, 1)));
    return _mm512_castps512_ps128 (
        _mm512_permutexvar_ps (_mm512_setr_epi32 (0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), totals));
}
#endif

/** Plain reads of `pairedTaps` taps held back so that two are summed at once (`sumTwoPlainReads`): their kernels
    (kept ones or made here), taps and places in a block's outputs. A held read's output is written by the push that
    finds the queue full or by `flush`; nothing is held without 512-bit registers. Audio thread: no allocation. */
struct DeferredReads
{
    static constexpr int capacity = 4;

    explicit DeferredReads (float* const* outputs) noexcept
        : m_outputs{ outputs[0], outputs[1] }
    {
    }

#if KESTRELON_DELAY_SIXTEEN_LANES
    /** The row for the kernel of the next read held, when the read keeps none. */
    float* spareRow() noexcept
    {
        if (m_count == capacity)
            flush();
        return m_made[m_count];
    }

    void push (const float* weights, const float* leftTaps, const float* rightTaps, int index) noexcept
    {
        if (m_count == capacity)
            flush();
        m_weights[m_count] = weights;
        m_left[m_count] = leftTaps;
        m_right[m_count] = rightTaps != nullptr ? rightTaps : leftTaps;
        m_mono[m_count] = rightTaps == nullptr;
        m_index[m_count] = index;
        ++m_count;
    }
#endif

    void flush() noexcept
    {
#if KESTRELON_DELAY_SIXTEEN_LANES
        int i = 0;
        for (; i + 2 <= m_count; i += 2)
        {
            alignas (16) float sums[4];
            _mm_store_ps (sums, sumTwoPlainReads (m_weights + i, m_left + i, m_right + i));
            write (i, sums[0], sums[1]);
            write (i + 1, sums[2], sums[3]);
        }
        if (i < m_count)
        {
            const auto value = sumSixteenLanes (m_weights[i], m_left[i], m_right[i], pairedTaps);
            write (i, value.left, value.right);
        }
        m_count = 0;
#endif
    }

private:
#if KESTRELON_DELAY_SIXTEEN_LANES
    void write (int i, float left, float right) noexcept
    {
        m_outputs[0][m_index[i]] = left;
        m_outputs[1][m_index[i]] = m_mono[i] ? 0.0f : right;
    }

    alignas (64) float m_made[capacity][DelaySincWeights::maxTaps];
    const float* m_weights[capacity] = {};
    const float* m_left[capacity] = {};
    const float* m_right[capacity] = {};
    bool m_mono[capacity] = {};
    int m_index[capacity] = {};
#endif
    [[maybe_unused]] float* m_outputs[2];
    [[maybe_unused]] int m_count = 0;
};

/** The windowed-sinc read at writePosition - offset - delay of one or two channels (`right` may be null), the kernel
    computed once. Taps at or beyond the write position repeat the last sample before it; taps before the ring's
    last restart read silence (they are the first ones, the oldest). A read takes its kernel from `kept` (may be null)
    when it holds it, else keeps it there. With `deferred`, a plain read that it can hold is held there for the
    output sample `index` and reads 0 here. */
RingBuffer::Stereo readSinc (const RingBuffer& ring,
                             const float* left,
                             const float* right,
                             int taps,
                             int offset,
                             double delay,
                             double rate,
                             DelaySincWeights* kept,
                             DeferredReads* deferred = nullptr,
                             int index = 0) noexcept
{
    const auto position = ring.positionOf (offset, delay);
    const int half = taps / 2;
    const float cut = RingBuffer::cutoffFor (rate);
    const auto& sinc = InterpolationKernels::wide();
    const float windowScale = 2.0f * juce::MathConstants<float>::pi / (float) taps;
    const float pi = juce::MathConstants<float>::pi;
    const float fraction = position.fraction;
    // Whether every tap lies before the ring's last restart: then the read is silence, and the laid-out sum of
    // silence weighs every tap by nothing (exactly +0), so nothing need be made.
    if (ring.validFrames < ring.getSize()
        && (((ring.writePosition - 1 - position.index) & ring.getMask()) + 1) + half - ring.validFrames >= taps)
        return {};
#if INTERPOLATION_KERNELS_SSE2
    // The kernel four taps at a time in registers.
    const __m128 fractions = _mm_set1_ps (fraction);
    const __m128 cuts = _mm_set1_ps (cut);
    const __m128 pis = _mm_set1_ps (pi);
    const __m128 windowScales = _mm_set1_ps (windowScale);
    const __m128 inverseSteps = _mm_set1_ps (sinc.inverseStep);
    const __m128 ones = _mm_set1_ps (1.0f);
    const __m128 firstOffsets = _mm_setr_ps ((float) -half, (float) (1 - half), (float) (2 - half), (float) (3 - half));
    const int count = (int) sinc.entries.size();
    const float* pairs = sinc.pairs.data();
    const auto weightsOfFour = [=] (int k) noexcept
    {
        using namespace InterpolationKernels;
        // (float) (k - half) for four taps: whole numbers, exact in float.
        const __m128 offsets = _mm_add_ps (firstOffsets, _mm_set1_ps ((float) k));
        const __m128 sincAt =
            _mm_mul_ps (absFour (_mm_mul_ps (_mm_mul_ps (_mm_sub_ps (offsets, fractions), cuts), pis)), inverseSteps);
        const __m128 windowAt =
            _mm_mul_ps (absFour (_mm_mul_ps (_mm_sub_ps (_mm_add_ps (offsets, ones), fractions), windowScales)),
                        inverseSteps);
        const __m128 s = lookUpFour (pairs, sincAt, count);
        const __m128 w = lookUpFour (pairs, windowAt, count);
        return _mm_mul_ps (_mm_mul_ps (s, cuts), _mm_max_ps (w, _mm_setzero_ps()));
    };
    // The kernel into a row of `DelaySincWeights::maxTaps` (64-byte aligned): sixteen taps at a time where the
    // processor has the registers, the same weights either way.
    const auto makeWeights = [&] (float* row) noexcept
    {
    #if KESTRELON_DELAY_SIXTEEN_LANES
        if (sixteenLanes && taps >= 3)
        {
            sixteenLaneWeights (sinc, taps, half, fraction, cut, windowScale, row);
            return;
        }
    #endif
        for (int k = 0; k < taps; k += 4)
            _mm_store_ps (row + k, weightsOfFour (k));
    };
    // The kept kernel of this read, made and kept when it is not there yet; null without a place to keep it.
    const float* weights = nullptr;
    if (kept != nullptr && taps >= 1 && taps <= DelaySincWeights::maxTaps)
    {
        weights = kept->find (offset, fraction, cut, taps);
        if (weights == nullptr)
            if (float* row = kept->claim (offset, fraction, cut, taps))
            {
                makeWeights (row);
                weights = row;
            }
    }

    // The common read, all taps in one written stretch before the write position, sums them straight from the ring
    // as they are made; the others lay the taps out first.
    if (taps <= RingBuffer::weightBlock && ring.holdsPlainRun (position, taps, half, (taps + 3) & ~3))
    {
    #if KESTRELON_DELAY_SIXTEEN_LANES
        if (sixteenLanes && taps >= 3)
        {
            const float* leftTaps = left + (position.index - half);
            const float* rightTaps = right != nullptr ? right + (position.index - half) : nullptr;
            if (deferred != nullptr && taps == pairedTaps)
            {
                if (weights == nullptr)
                {
                    float* row = deferred->spareRow();
                    sixteenLaneWeights (sinc, taps, half, fraction, cut, windowScale, row);
                    weights = row;
                }
                deferred->push (weights, leftTaps, rightTaps, index);
                return {};
            }
            alignas (64) float made[DelaySincWeights::maxTaps];
            if (weights == nullptr)
            {
                sixteenLaneWeights (sinc, taps, half, fraction, cut, windowScale, made);
                weights = made;
            }
            return sumSixteenLanes (weights, leftTaps, rightTaps, taps);
        }
    #endif
        if (weights == nullptr)
            return ring.plainWeightedSum (left, right, position, taps, half, weightsOfFour);
        return ring.plainWeightedSum (left,
                                      right,
                                      position,
                                      taps,
                                      half,
                                      [weights] (int k) noexcept { return _mm_load_ps (weights + k); });
    }
    if (weights != nullptr)
        return ring.weightedSum (left,
                                 right,
                                 position,
                                 taps,
                                 half,
                                 [weights] (int first, int n, float* out) { std::copy_n (weights + first, n, out); });
    return ring.weightedSum (left,
                             right,
                             position,
                             taps,
                             half,
                             [&weightsOfFour] (int first, int n, float* out)
                             {
                                 for (int j = 0; j < n; j += 4)
                                     _mm_store_ps (out + j, weightsOfFour (first + j));
                             });
#else
    (void) kept;
    (void) deferred;
    (void) index;
    return ring.weightedSum (
        left,
        right,
        position,
        taps,
        half,
        [&sinc, half, fraction, cut, pi, windowScale] (int first, int n, float* weights)
        {
            // Table positions of the sinc and of its window lobe, then one pair load per lookup.
            constexpr int block = RingBuffer::weightBlock;
            const int count = (int) sinc.entries.size();
            alignas (16) float sincAt[block], windowAt[block], sincFraction[block], windowFraction[block];
            alignas (16) int sincIndex[block], windowIndex[block];
            for (int j = 0; j < n; ++j)
            {
                const int k = first + j;
                sincAt[j] = std::abs (((float) (k - half) - fraction) * cut * pi) * sinc.inverseStep;
                windowAt[j] = std::abs (((float) (k + 1 - half) - fraction) * windowScale) * sinc.inverseStep;
            }
            InterpolationKernels::splitPositions (sincAt, n, count, sincIndex, sincFraction);
            InterpolationKernels::splitPositions (windowAt, n, count, windowIndex, windowFraction);
            InterpolationKernels::lookUpPairs (sinc.pairs.data(), sincIndex, sincFraction, n, sincAt);
            InterpolationKernels::lookUpPairs (sinc.pairs.data(), windowIndex, windowFraction, n, windowAt);
            for (int j = 0; j < n; ++j)
                weights[j] = sincAt[j] * cut * std::max (0.0f, windowAt[j]);
        });
#endif
}
#if KESTRELON_DELAY_SIXTEEN_LANES
/** Makes ahead, sixteen at a time (`sixteenKernelsAtOnce`), the kernels that `Delay::run`'s reads of a moving time
    with one delay for both channels will look for in `kept` over the chunk's samples [begin, end), `lastDelay` the
    reader's last delay before them: each such read then finds its kernel. Reads that make no kernel (beyond the
    ring, direct, wholly before the restart) are passed over as the reads pass them. With `plan`, each sample's
    entry tells whether its read may be held as planned: a plain run of `pairedTaps` taps (all others null). Returns
    false (nothing made or planned) without 512-bit registers or for a tap count it does not serve. */
bool makeKernelsAhead (const RingBuffer& ring,
                       DelaySincWeights& kept,
                       int taps,
                       const MonoPort& time,
                       double sampleRate,
                       int maxDelay,
                       int n,
                       int begin,
                       int end,
                       double lastDelay,
                       DelaySincWeights::PlannedRead* plan) noexcept
{
    if (! sixteenLanes || taps < 3 || taps > DelaySincWeights::maxTaps)
        return false;
    const int half = taps / 2;
    const int readable = (taps + 3) & ~3;
    const auto& sinc = InterpolationKernels::wide();
    const float windowScale = 2.0f * juce::MathConstants<float>::pi / (float) taps;
    float fractions[16], cuts[16];
    float* rows[16];
    int pendingOffset[16];
    int pending = 0;
    const auto make = [&]() noexcept
    {
        sixteenKernelsAtOnce (sinc, taps, half, fractions, cuts, pending, windowScale, rows);
        pending = 0;
    };
    for (int j = begin; j < end; ++j)
    {
        if (plan != nullptr)
            plan[j] = {};
        const int offset = n - j;
        const double d = std::max (0.0, (double) time[j] * sampleRate);
        if (d > (double) maxDelay)
            continue;
        const double rate = lastDelay + 1.0 - d;
        lastDelay = d;
        if (d <= (double) RingBuffer::directReadLimit)
            continue;
        const auto position = ring.positionOf (offset, d);
        if (ring.validFrames < ring.getSize()
            && (((ring.writePosition - 1 - position.index) & ring.getMask()) + 1) + half - ring.validFrames >= taps)
            continue;
        const float cut = RingBuffer::cutoffFor (rate);
        // A read with the kernel of the sample before it copies that one's row: it must be made first.
        if (pending > 0 && pendingOffset[pending - 1] == offset + 1
            && std::bit_cast<std::uint32_t> (fractions[pending - 1]) == std::bit_cast<std::uint32_t> (position.fraction)
            && std::bit_cast<std::uint32_t> (cuts[pending - 1]) == std::bit_cast<std::uint32_t> (cut))
            make();
        const bool planned =
            plan != nullptr && taps == pairedTaps && ring.holdsPlainRun (position, taps, half, readable);
        if (const float* weights = kept.find (offset, position.fraction, cut, taps))
        {
            if (planned)
                plan[j] = { weights, position.index - half };
            continue;
        }
        float* row = kept.claim (offset, position.fraction, cut, taps);
        if (row == nullptr)
            continue;
        if (planned)
            plan[j] = { row, position.index - half };
        fractions[pending] = position.fraction;
        cuts[pending] = cut;
        rows[pending] = row;
        pendingOffset[pending] = offset;
        if (++pending == 16)
            make();
    }
    if (pending > 0)
        make();
    return true;
}
#endif
} // namespace DelayDetail

float RingBufferReader::readChannel (int channel, int offset, double delay, double rate) const noexcept
{
    if (ring == nullptr)
        return 0.0f;
    const float* samples = channel == 0 ? ring->getLeft() : ring->getRight();
    if (samples == nullptr)
        return 0.0f;
    return DelayDetail::readSinc (*ring, samples, nullptr, taps, offset, delay, rate, nullptr).left;
}

RingBuffer::Stereo RingBufferReader::readStereo (int offset, double delay, double rate) noexcept
{
    return readStereo (offset, delay, rate, nullptr, 0);
}

RingBuffer::Stereo RingBufferReader::readStereo (
    int offset, double delay, double rate, DelayDetail::DeferredReads* deferred, int index) noexcept
{
    lastLeftDelay = lastRightDelay = delay;
    if (ring == nullptr)
        return {};
    if (delay <= (double) RingBuffer::directReadLimit)
        return ring->readDirect (offset, delay);
    return DelayDetail::readSinc (*ring,
                                  ring->getLeft(),
                                  ring->getRight(),
                                  taps,
                                  offset,
                                  delay,
                                  rate,
                                  sincWeights,
                                  deferred,
                                  index);
}

Delay::Delay (const AudioNode* parent,
              const AudioClient::Ports& ports,
              const Ports& own,
              const TransportInputs& transport,
              std::shared_ptr<RingBuffer> ring,
              AudioClient* feedbackClient)
    : AudioClient (parent, ports)
    , m_own (own)
    , m_transport (transport)
    , m_feedbackClient (feedbackClient)
{
    setRing (std::move (ring));
}

Delay::~Delay() = default;

void Delay::setRing (std::shared_ptr<RingBuffer> ring) noexcept
{
    m_ring = std::move (ring);
    m_reader.ring = m_ring.get();
}

bool Delay::hasTail() const noexcept
{
    return m_ring != nullptr && m_ring->silentCount < (std::uint32_t) m_ring->getSize();
}

void Delay::writeInput (int numSamples) noexcept
{
    if (m_ring == nullptr || m_ports.audio == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    auto& port = *m_ports.audio;
    const bool pingPong = m_own.pingPong != nullptr && m_own.pingPong->getValueIndex() != 0;
    if (pingPong && m_own.pingPongScratch != nullptr)
    {
        auto& scratch = *m_own.pingPongScratch;
        const bool varying = port.isVarying();
        for (int i = 0; i < n; ++i)
        {
            const int j = varying ? i : 0;
            scratch.getChannel (0)[i] = 0.0f;
            scratch.getChannel (1)[i] = (port.getChannel (0)[j] + port.getChannel (1)[j]) * 0.5f;
        }
        scratch.setVarying (true);
        m_ring->write (scratch, n);
        return;
    }
    m_ring->write (port, n);
}

void Delay::addFeedback (int channel, int index, float value, bool pingPong) noexcept
{
    const int target = pingPong ? 1 - channel : channel;
    float* samples = target == 0 ? m_ring->getLeft() : m_ring->getRight();
    if (samples != nullptr)
        samples[index] += value;
}

void Delay::process (int numSamples) noexcept
{
    run (numSamples, 0, numSamples);
}

void Delay::processRange (int numSamples, int from, int to) noexcept
{
    run (numSamples, from, to);
}

void Delay::run (int numSamples, int from, int to) noexcept
{
    auto* port = m_ports.audio;
    if (port == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (m_ring == nullptr || m_own.time == nullptr)
    {
        port->setConstant (0.0f);
        port->expand (n);
        return;
    }

    auto& ring = *m_ring;
    const int mask = ring.getMask();
    const int maxDelay = maxDelayFor (ring);
    const float feedback = m_own.feedback != nullptr ? m_own.feedback->getValueNormalised() : 0.0f;
    const bool feedbackOn = m_own.feedback != nullptr && feedback != 0.0f;
    const float leftOffset = m_own.offsetLeft != nullptr ? m_own.offsetLeft->getValueNormalised() : 0.0f;
    const float rightOffset = m_own.offsetRight != nullptr ? m_own.offsetRight->getValueNormalised() : 0.0f;
    const bool offsetsOn = m_own.offsetLeft != nullptr && (leftOffset > 0.0f || rightOffset > 0.0f);
    const bool pingPong = m_own.pingPong != nullptr && m_own.pingPong->getValueIndex() != 0;
    const bool clientInLoop =
        feedbackOn && m_feedbackClient != nullptr && m_feedbackClient->getPorts().audio != nullptr;
    // Without a client in the loop each output sample feeds back at once.
    const bool feedbackNow = feedbackOn && ! clientInLoop;

    StereoPort& out = clientInLoop ? *m_feedbackClient->getPorts().audio : *port;
    float* outputs[2] = { out.getChannel (0), out.getChannel (1) };
    const double rate = m_transport.sampleRate;
    const auto& time = *m_own.time;

    if (time.isVarying())
    {
        // A range of the chunk: the reader's last delays are those the samples before it leave, and after it those
        // the samples after it leave (a sample whose delay is beyond the ring leaves them as they are).
        const bool ranged = ! feedbackOn && (from > 0 || to < n);
        const int begin = ranged ? std::clamp (from, 0, n) : 0;
        const int end = ranged ? std::clamp (to, begin, n) : n;
        const auto settle = [&] (int first, int last) noexcept
        {
            double* lasts[2] = { &m_reader.lastLeftDelay, &m_reader.lastRightDelay };
            const double offsets[2] = { 1.0 + leftOffset, 1.0 + rightOffset };
            for (int c = 0; c < (offsetsOn ? 2 : 1); ++c)
                for (int j = last - 1; j >= first; --j)
                {
                    const double d = std::max (0.0, (double) time[j] * rate);
                    const double delay = offsetsOn ? d * offsets[c] : d;
                    if (delay <= (double) maxDelay)
                    {
                        *lasts[c] = delay;
                        if (! offsetsOn)
                            *lasts[1] = delay;
                        break;
                    }
                }
        };
        if (ranged)
            settle (0, begin);
        // Without feedback no output is read back within the chunk: plain reads may be held and summed in pairs.
        DelayDetail::DeferredReads deferred (outputs);
        auto* held = feedbackNow ? nullptr : &deferred;
#if KESTRELON_DELAY_SIXTEEN_LANES
        // Where the bands keep their kernels, the chunk's kernels are made first and the plain reads held as planned;
        // a delay line on the same times and ring position as the one before takes its plan.
        const DelaySincWeights::PlannedRead* planned = nullptr;
        if (! offsetsOn && m_reader.sincWeights != nullptr)
        {
            auto& kept = *m_reader.sincWeights;
            const DelaySincWeights::PlanKey key{ n,
                                                 begin,
                                                 end,
                                                 m_reader.taps,
                                                 maxDelay,
                                                 ring.writePosition,
                                                 ring.getSize(),
                                                 ring.validFrames,
                                                 rate,
                                                 m_reader.lastLeftDelay };
            const float* times = time.getChannel (0);
            if (held != nullptr)
                planned = kept.findPlan (key, times);
            if (planned == nullptr
                && DelayDetail::makeKernelsAhead (ring,
                                                  kept,
                                                  m_reader.taps,
                                                  time,
                                                  rate,
                                                  maxDelay,
                                                  n,
                                                  begin,
                                                  end,
                                                  m_reader.lastLeftDelay,
                                                  held != nullptr ? kept.planEntries() : nullptr)
                && held != nullptr)
            {
                kept.keepPlan (key, times);
                planned = kept.planEntries();
            }
        }
        const float* ringLeft = ring.getLeft();
        const float* ringRight = ring.getRight();
#endif
        for (int j = begin; j < end; ++j)
        {
            const int offset = n - j;
            const int instant = (ring.writePosition - offset) & mask;
            const double d = std::max (0.0, (double) time[j] * rate);
            if (! offsetsOn)
            {
                if (d > (double) maxDelay)
                {
                    outputs[0][j] = outputs[1][j] = 0.0f;
                }
#if KESTRELON_DELAY_SIXTEEN_LANES
                else if (planned != nullptr && planned[j].weights != nullptr)
                {
                    m_reader.lastLeftDelay = m_reader.lastRightDelay = d;
                    const int start = planned[j].start;
                    held->push (planned[j].weights,
                                ringLeft + start,
                                ringRight != nullptr ? ringRight + start : nullptr,
                                j);
                }
#endif
                else
                {
                    const double readRate = m_reader.lastLeftDelay + 1.0 - d;
                    const auto value = m_reader.readStereo (offset, d, readRate, held, j);
                    outputs[0][j] = value.left;
                    outputs[1][j] = value.right;
                }
            }
            else
            {
                const double delays[2] = { d * (1.0 + leftOffset), d * (1.0 + rightOffset) };
                double* lasts[2] = { &m_reader.lastLeftDelay, &m_reader.lastRightDelay };
                for (int c = 0; c < 2; ++c)
                {
                    if (delays[c] > (double) maxDelay)
                    {
                        outputs[c][j] = 0.0f;
                        continue;
                    }
                    if (delays[c] <= (double) RingBuffer::directReadLimit)
                    {
                        const auto value = ring.readDirect (offset, delays[c]);
                        outputs[c][j] = c == 0 ? value.left : value.right;
                    }
                    else
                    {
                        outputs[c][j] = m_reader.readChannel (c, offset, delays[c], *lasts[c] + 1.0 - delays[c]);
                    }
                    *lasts[c] = delays[c];
                }
            }
            if (feedbackNow)
                for (int c = 0; c < 2; ++c)
                    addFeedback (c, instant, outputs[c][j] * feedback, pingPong);
        }
        deferred.flush();
        if (ranged)
            settle (end, n);
    }
    else
    {
        // Whole samples. The product is rounded to single precision before it is truncated, so a time that
        // stands for a whole number of samples (0.01 s at 44.1 kHz) is not read one sample short; delays beyond
        // the ring (or not numbers at all) are clamped before any integer conversion and read silence.
        const auto wholeSamples = [maxDelay] (double samples)
        {
            const auto whole = std::trunc ((double) (float) samples);
            if (whole >= 0.0 && whole <= (double) maxDelay)
                return (int) whole;
            return whole > 0.0 ? maxDelay + 1 : 0;
        };
        const int d = wholeSamples ((double) time[0] * rate);
        const int delays[2] = { offsetsOn ? wholeSamples ((double) d * (1.0 + leftOffset)) : d,
                                offsetsOn ? wholeSamples ((double) d * (1.0 + rightOffset)) : d };
        const float* channels[2] = { ring.getLeft(), ring.getRight() };
        if (! feedbackNow)
        {
            // Without feedback nothing written in the loop is read back: each channel is a silent start (the frames
            // before the ring's last restart) and then a contiguous run of the ring, split where the ring wraps.
            for (int c = 0; c < 2; ++c)
            {
                float* output = outputs[c];
                const int delay = delays[c];
                if (delay > maxDelay || channels[c] == nullptr)
                {
                    std::fill_n (output, n, 0.0f);
                    continue;
                }
                const int silent = std::clamp (n + delay - ring.validFrames, 0, n);
                std::fill_n (output, silent, 0.0f);
                int index = (ring.writePosition - n - delay + silent) & mask;
                for (int j = silent; j < n;)
                {
                    const int run = std::min (n - j, mask + 1 - index);
                    std::copy_n (channels[c] + index, run, output + j);
                    j += run;
                    index = (index + run) & mask;
                }
            }
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                for (int c = 0; c < 2; ++c)
                {
                    const bool silent =
                        delays[c] > maxDelay || channels[c] == nullptr || ! ring.holds (n - j + delays[c]);
                    outputs[c][j] = silent ? 0.0f : channels[c][(ring.writePosition - n - delays[c] + j) & mask];
                }
                if (feedbackNow)
                {
                    const int instant = (ring.writePosition - (n - j)) & mask;
                    for (int c = 0; c < 2; ++c)
                        addFeedback (c, instant, outputs[c][j] * feedback, pingPong);
                }
            }
        }
    }
    out.setVarying (true);

    if (! clientInLoop)
        return;

    m_feedbackClient->process (n);
    const bool varying = out.isVarying();
    for (int c = 0; c < 2; ++c)
    {
        std::copy_n (out.getChannel (c), varying ? n : 1, port->getChannel (c));
        for (int j = 0; j < n; ++j)
            addFeedback (c,
                         (ring.writePosition - (n - j)) & mask,
                         out.getChannel (c)[varying ? j : 0] * feedback,
                         pingPong);
    }
    port->setVarying (varying);
}

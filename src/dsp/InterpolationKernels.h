#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
    #include <emmintrin.h>
    #define INTERPOLATION_KERNELS_SSE2 1
#endif

/** The windowed-sinc kernel tables of the fractional-delay and resampling reads: two sinc tables (33 and 18 zero
    crossings per side) and the upper half of a 2,048-point four-term Blackman-Harris window. Built once on first use
    (thread-safe), read-only afterwards; any thread reads them without a lock. */
namespace InterpolationKernels
{
/** The entry at table position p, interpolated linearly between neighbours and clamped to the table. Inline: the
    delay and resampling reads call it twice per tap, and a call per tap cost more than the lookup itself. */
inline float interpolateEntries (const float* entries, std::size_t count, float p) noexcept
{
    if (! (p > 0.0f))
        return entries[0];
    const auto last = (float) (count - 1);
    if (p >= last)
        return entries[count - 1];
    const auto i = (std::size_t) p;
    const float f = p - (float) i;
    return entries[i] + (entries[i + 1] - entries[i]) * f;
}

/** Splits table positions (clamped to 0 .. count - 1) into whole indices (at most count - 2) and the fractions
    beyond them. No loads from a table, so a pass over a whole kernel vectorises. */
inline void splitPositions (const float* positions, int n, int count, int* indices, float* fractions) noexcept
{
    const float last = (float) (count - 1);
    for (int j = 0; j < n; ++j)
    {
        const float clamped = std::min (std::max (0.0f, positions[j]), last);
        const int i = std::min ((int) clamped, count - 2);
        indices[j] = i;
        fractions[j] = clamped - (float) i;
    }
}

/** The entries at split positions, interpolated linearly, from a table stored as pairs (entry i, entry i + 1 -
    entry i): one load per position, the same values as `interpolateEntries`. */
inline void lookUpPairs (const float* pairs, const int* indices, const float* fractions, int n, float* out) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const float* pair = pairs + 2 * indices[j];
        out[j] = pair[0] + pair[1] * fractions[j];
    }
}

#if INTERPOLATION_KERNELS_SSE2
/** `splitPositions` and `lookUpPairs` of four table positions in one register: the same values, lane by lane, with
    the four lookups loaded in pairs. */
inline __m128 lookUpFour (const float* pairs, __m128 positions, int count) noexcept
{
    // max (p, 0) takes 0 for a position that is not a number, as std::max (0.0f, p) does.
    const __m128 clamped = _mm_min_ps (_mm_max_ps (positions, _mm_setzero_ps()), _mm_set1_ps ((float) (count - 1)));
    // min ((int) clamped, count - 2) is the truncation of min (clamped, count - 2).
    const __m128i whole = _mm_cvttps_epi32 (_mm_min_ps (clamped, _mm_set1_ps ((float) (count - 2))));
    const __m128 fraction = _mm_sub_ps (clamped, _mm_cvtepi32_ps (whole));
    // The four indices come out two at a time (they are at least 0); a pair is two floats at an even index of the
    // table's pairs (aligned to 16), so eight-byte aligned.
    const auto low = (std::uint64_t) _mm_cvtsi128_si64 (whole);
    const auto high = (std::uint64_t) _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (whole, whole));
    const std::uint64_t index[4] = { low & 0xffffffffu, low >> 32, high & 0xffffffffu, high >> 32 };
    const auto pairAt = [pairs, &index] (int lane) noexcept
    { return static_cast<const __m64*> (static_cast<const void*> (pairs + 2 * index[lane])); };
    const __m128 zero = _mm_setzero_ps();
    const __m128 pairs01 = _mm_loadh_pi (_mm_loadl_pi (zero, pairAt (0)), pairAt (1));
    const __m128 pairs23 = _mm_loadh_pi (_mm_loadl_pi (zero, pairAt (2)), pairAt (3));
    const __m128 entries = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 differences = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (entries, _mm_mul_ps (differences, fraction));
}

/** |x| of four floats. */
inline __m128 absFour (__m128 x) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
}
#endif

/** Fills `pairs` (2 x (count - 1) floats) from a table of `count` entries for `lookUpPairs`. */
void fillPairs (const float* entries, int count, float* pairs) noexcept;

/** sin(x)/x at x = i x step for i = 0 .. 1,024, with its step and inverse step as stored floats. */
struct SincTable
{
    int zeroCrossings;
    float step;
    float inverseStep;
    alignas (16) std::array<float, 1025> entries;
    /** The entries as pairs for `lookUpPairs`. */
    alignas (16) std::array<float, 2 * 1024> pairs;
    /** The pairs' entries and differences as two rows, each with 32 zeros beyond its last pair, so that any 32
        neighbouring pairs load as whole registers. */
    alignas (64) std::array<float, 1024 + 32> pairEntries;
    alignas (64) std::array<float, 1024 + 32> pairDifferences;

    /** sin(x)/x at |x| (radians, below zeroCrossings x pi), interpolated linearly between entries. */
    float at (float x) const noexcept
    {
        return interpolateEntries (entries.data(), entries.size(), std::abs (x) * inverseStep);
    }
};

/** w(1,024 + i) for i = 0 .. 1,023 and two zero entries; looked up at 2,048 entries per unit. */
struct HalfWindow
{
    static constexpr float lookupScale = 2048.0f;
    alignas (16) std::array<float, 1026> entries;
    /** The entries as pairs for `lookUpPairs`. */
    alignas (16) std::array<float, 2 * 1025> pairs;

    /** The window at a kernel position t (0..1, 0.5 the centre): position |t - 0.5| x 2,048, interpolated. */
    float atKernelPosition (float t) const noexcept;
    /** The window at a table position p (entries), interpolated; clamped to the table. */
    float atIndex (float p) const noexcept { return interpolateEntries (entries.data(), entries.size(), p); }
};

/** 33 zero crossings: the delay, pitch-shifter, pitch-detector and impulse-response reads. */
const SincTable& wide();
/** 18 zero crossings: the Noise module's resampled sample reads. */
const SincTable& narrow();
const HalfWindow& halfWindow();

/** A float from its IEEE bits. */
float floatFromBits (std::uint32_t bits) noexcept;
} // namespace InterpolationKernels

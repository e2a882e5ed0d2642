#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

/** The exponentials and logarithms of the analog envelope detector: polynomial forms within a few units in the last
    place of the library's exp2f and log2f (which the detector used to call three times each per sample and core, most
    of its cost), written once for a single value and once for four SSE lanes with the same operations in the same
    order, so that both give the same bits. All inline; any thread. */
namespace DetectorMath
{
/** 2^f for f in [-0.5, 0.5]: relative error below 2e-7. */
constexpr float exp2Coefficients[] = { 1.535336188319500e-4f, 1.339887440266574e-3f, 9.618437357674640e-3f,
                                       5.550332471162809e-2f, 2.402264791363012e-1f, 6.931472028550421e-1f };

/** ln (1 + z) - z + z^2 / 2 over z^3, for z in [sqrt (0.5) - 1, sqrt (2) - 1]. */
constexpr float logCoefficients[] = { 7.0376836292e-2f, -1.1514610310e-1f, 1.1676998740e-1f,
                                      -1.2420140846e-1f, 1.4249322787e-1f,  -1.6668057665e-1f,
                                      2.0000714765e-1f,  -2.4999993993e-1f, 3.3333331174e-1f };

constexpr float log2E = 1.44269504088896341f;

/** 2^x: x limited to -127 .. 128 (0 at the bottom, infinity at the top); NaN passes through. Rounds the exponent to
    the nearest integer, as the SSE conversion does in the default rounding mode. */
inline float exp2 (float x) noexcept
{
    if (x != x)
        return x;
    x = std::max (-127.0f, std::min (128.0f, x));
    const float n = std::nearbyint (x);
    const float f = x - n;
    // Estrin's scheme: the detector's feedback waits on this value, so the evaluation is kept shallow.
    const auto* c = exp2Coefficients;
    const float f2 = f * f;
    const float f4 = f2 * f2;
    const float p = ((1.0f + c[5] * f) + f2 * (c[4] + c[3] * f)) + f4 * ((c[2] + c[1] * f) + f2 * c[0]);
    const auto scale = std::bit_cast<float> (static_cast<std::uint32_t> (static_cast<std::int32_t> (n) + 127) << 23);
    return p * scale;
}

/** log2 x for a positive normal x or infinity. */
inline float log2 (float x) noexcept
{
    if (x == std::numeric_limits<float>::infinity())
        return x;
    const auto bits = std::bit_cast<std::uint32_t> (x);
    auto e = static_cast<float> (static_cast<std::int32_t> (bits >> 23) - 127);
    auto m = std::bit_cast<float> ((bits & 0x007fffffu) | 0x3f800000u);
    if (m > 1.41421356f)
    {
        m = m * 0.5f;
        e = e + 1.0f;
    }
    const float z = m - 1.0f;
    const float zz = z * z;
    const auto* c = logCoefficients;
    const float z4 = zz * zz;
    const float p = ((c[8] + c[7] * z) + zz * (c[6] + c[5] * z))
                    + z4 * (((c[4] + c[3] * z) + zz * (c[2] + c[1] * z)) + z4 * c[0]);
    const float ln = z + (z * zz * p - 0.5f * zz);
    return ln * log2E + e;
}

#if defined(__SSE2__) || defined(_M_X64)
/** exp2 on four lanes. */
inline __m128 exp2Lanes (__m128 x) noexcept
{
    x = _mm_max_ps (_mm_set1_ps (-127.0f), _mm_min_ps (_mm_set1_ps (128.0f), x)); // NaN passes both
    const auto nanLanes = _mm_cmpunord_ps (x, x);
    const auto rounded = _mm_cvtps_epi32 (x);
    const auto f = _mm_sub_ps (x, _mm_cvtepi32_ps (rounded));
    const auto c = [] (int i) noexcept { return _mm_set1_ps (exp2Coefficients[i]); };
    const auto f2 = _mm_mul_ps (f, f);
    const auto f4 = _mm_mul_ps (f2, f2);
    const auto low = _mm_add_ps (_mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (c (5), f)),
                                 _mm_mul_ps (f2, _mm_add_ps (c (4), _mm_mul_ps (c (3), f))));
    const auto high = _mm_add_ps (_mm_add_ps (c (2), _mm_mul_ps (c (1), f)), _mm_mul_ps (f2, c (0)));
    const auto p = _mm_add_ps (low, _mm_mul_ps (f4, high));
    const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (rounded, _mm_set1_epi32 (127)), 23));
    const auto result = _mm_mul_ps (p, scale);
    return _mm_or_ps (_mm_and_ps (nanLanes, x), _mm_andnot_ps (nanLanes, result));
}

/** log2 on four lanes. */
inline __m128 log2Lanes (__m128 x) noexcept
{
    const auto infinite = _mm_cmpeq_ps (x, _mm_set1_ps (std::numeric_limits<float>::infinity()));
    const auto bits = _mm_castps_si128 (x);
    auto e = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127)));
    auto m = _mm_castsi128_ps (
        _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000)));
    const auto above = _mm_cmpgt_ps (m, _mm_set1_ps (1.41421356f));
    m = _mm_or_ps (_mm_and_ps (above, _mm_mul_ps (m, _mm_set1_ps (0.5f))), _mm_andnot_ps (above, m));
    e = _mm_or_ps (_mm_and_ps (above, _mm_add_ps (e, _mm_set1_ps (1.0f))), _mm_andnot_ps (above, e));
    const auto z = _mm_sub_ps (m, _mm_set1_ps (1.0f));
    const auto zz = _mm_mul_ps (z, z);
    const auto c = [] (int i) noexcept { return _mm_set1_ps (logCoefficients[i]); };
    const auto pair = [&] (int i) noexcept { return _mm_add_ps (c (i), _mm_mul_ps (c (i - 1), z)); };
    const auto z4 = _mm_mul_ps (zz, zz);
    const auto low = _mm_add_ps (pair (8), _mm_mul_ps (zz, pair (6)));
    const auto high = _mm_add_ps (_mm_add_ps (pair (4), _mm_mul_ps (zz, pair (2))), _mm_mul_ps (z4, c (0)));
    const auto p = _mm_add_ps (low, _mm_mul_ps (z4, high));
    const auto ln = _mm_add_ps (z, _mm_sub_ps (_mm_mul_ps (_mm_mul_ps (z, zz), p), _mm_mul_ps (_mm_set1_ps (0.5f), zz)));
    const auto result = _mm_add_ps (_mm_mul_ps (ln, _mm_set1_ps (log2E)), e);
    return _mm_or_ps (_mm_and_ps (infinite, x), _mm_andnot_ps (infinite, result));
}
#endif
} // namespace DetectorMath

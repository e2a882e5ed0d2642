#include "dsp/GaussianNoiseGenerator.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace GaussianNoiseGeneratorDetail
{
/** The natural logarithm of four positive normal values, to about one unit in the last place: the mantissa is
    brought into sqrt(0.5) .. sqrt(2) and the logarithm of 1 + x there comes from a polynomial. */
inline __m128 log4 (__m128 q) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128i bits = _mm_castps_si128 (q);
    __m128 exponent = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));
    // The mantissa in 0.5 .. 1.
    __m128 x = _mm_castsi128_ps (
        _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f000000)));
    const __m128 small = _mm_cmplt_ps (x, _mm_set1_ps (0.707106781186547524f));
    exponent = _mm_sub_ps (exponent, _mm_and_ps (one, small));
    x = _mm_sub_ps (_mm_add_ps (x, _mm_and_ps (x, small)), one);

    const __m128 z = _mm_mul_ps (x, x);
    __m128 y = _mm_set1_ps (7.0376836292e-2f);
    for (const float c : { -1.1514610310e-1f,
                           1.1676998740e-1f,
                           -1.2420140846e-1f,
                           1.4249322787e-1f,
                           -1.6668057665e-1f,
                           2.0000714765e-1f,
                           -2.4999993993e-1f,
                           3.3333331174e-1f })
        y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (c));
    y = _mm_mul_ps (_mm_mul_ps (y, x), z);
    y = _mm_add_ps (y, _mm_mul_ps (exponent, _mm_set1_ps (-2.12194440e-4f)));
    y = _mm_sub_ps (y, _mm_mul_ps (z, _mm_set1_ps (0.5f)));
    x = _mm_add_ps (x, y);
    return _mm_add_ps (x, _mm_mul_ps (exponent, _mm_set1_ps (0.693359375f)));
}
} // namespace GaussianNoiseGeneratorDetail

int GaussianNoiseGenerator::makePairs (std::uint32_t& state, float* out, int pairs) noexcept
{
    using namespace GaussianNoiseGeneratorDetail;

    // The uniform draws and their acceptance run one by one (each pair's draws follow the last's); the accepted
    // pairs are then scaled four at a time. Both draws of a pair come straight from the previous pair's state (the
    // second by the generator's two-step form), so that one step of the chain separates a pair from the next; every
    // candidate is written and a rejected one is overwritten by the next, so that no branch depends on the draws.
    constexpr std::uint32_t a = 214013u, c = 2531011u;
    constexpr std::uint32_t a2 = a * a, c2 = a * c + c;
    constexpr int chunk = 64;
    alignas (16) float us[chunk], vs[chunk], qs[chunk];
    std::uint32_t t = state;
    int steps = 0;
    for (int done = 0; done < pairs;)
    {
        const int wanted = std::min (chunk, pairs - done);
        int accepted = 0;
        while (accepted < wanted)
        {
            const std::uint32_t t1 = a * t + c;
            const std::uint32_t t2 = a2 * t + c2;
            t = t2;
            steps += 2;
            const float u = (float) (std::int32_t) t1 * 4.656612873077393e-10f; // 2^-31
            const float v = (float) (std::int32_t) t2 * 4.656612873077393e-10f;
            const float q = u * u + v * v;
            us[accepted] = u;
            vs[accepted] = v;
            qs[accepted] = q;
            accepted += static_cast<int> (q < 1.0f) & static_cast<int> (q != 0.0f);
        }
        for (int k = accepted; k % 4 != 0; ++k)
        {
            us[k] = vs[k] = 0.0f;
            qs[k] = 0.5f;
        }

        float* target = out + 2 * done;
        const __m128 minusTwo = _mm_set1_ps (-2.0f), scale = _mm_set1_ps (sigma);
        for (int k = 0; k < accepted; k += 4)
        {
            const __m128 q = _mm_load_ps (qs + k);
            const __m128 m = _mm_sqrt_ps (_mm_div_ps (_mm_mul_ps (minusTwo, log4 (q)), q));
            const __m128 first = _mm_mul_ps (_mm_mul_ps (_mm_load_ps (us + k), m), scale);
            const __m128 second = _mm_mul_ps (_mm_mul_ps (_mm_load_ps (vs + k), m), scale);
            if (k + 4 <= accepted)
            {
                _mm_storeu_ps (target + 2 * k, _mm_unpacklo_ps (first, second));
                _mm_storeu_ps (target + 2 * k + 4, _mm_unpackhi_ps (first, second));
                continue;
            }
            alignas (16) float values[8];
            _mm_store_ps (values, _mm_unpacklo_ps (first, second));
            _mm_store_ps (values + 4, _mm_unpackhi_ps (first, second));
            std::copy_n (values, 2 * (accepted - k), target + 2 * k);
        }
        done += wanted;
    }
    state = t;
    return steps;
}

void GaussianNoiseGenerator::fill (std::uint32_t seed) noexcept
{
    m_readIndex = 0;
    m_state = seed;
    m_lastDraws = makePairs (m_state, m_values.data(), 4);
}

void GaussianNoiseGenerator::take (float* out, int count) noexcept
{
    int done = std::clamp (8 - m_readIndex, 0, std::max (0, count));
    std::copy_n (m_values.begin() + m_readIndex, done, out);
    m_readIndex += done;

    // Whole blocks are the pairs that as many fills would make.
    const int whole = (count - done) / 8 * 8;
    if (whole > 0)
    {
        makePairs (m_state, out + done, whole / 2);
        done += whole;
    }
    if (done < count)
    {
        fill (m_state);
        m_readIndex = count - done;
        std::copy_n (m_values.begin(), m_readIndex, out + done);
    }
}

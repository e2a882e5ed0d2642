#include "dsp/analysis/AudioTriggerLevelIndependent.h"

#include "dsp/analysis/LevelFloor.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace AudioTriggerLevelIndependentDetail
{
constexpr float logFloor = 6.0f * LevelFloor::log2Value;

/** tan(x) by the rational approximation the detection filters use. */
float rationalTan (float x) noexcept
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    return x * (x6 - 378.0f * x4 + 17325.0f * x2 - 135135.0f) / (28.0f * x6 - 3150.0f * x4 + 62370.0f * x2 - 135135.0f);
}

float coefficient (double seconds, double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

inline void follow (float& y, float input, float rise, float fall) noexcept
{
    const float d = input - y;
    y += std::max (d, 0.0f) * rise + std::min (d, 0.0f) * fall;
}
} // namespace AudioTriggerLevelIndependentDetail

void AudioTriggerFluxEnvelopeLevelIndepentent::sampleRateChanged (double sampleRate) noexcept
{
    using namespace AudioTriggerLevelIndependentDetail;
    m_g = rationalTan ((float) (3.141592653589793 * std::clamp (5000.0 / sampleRate, 0.0, 0.5)));
    m_k = 2.0f * std::clamp (1.0f / 1.4142135f, 0.0f, 2.0f);
    m_c5 = coefficient (0.005, sampleRate);
    m_c10 = coefficient (0.010, sampleRate);
    m_c25 = coefficient (0.0025, sampleRate);
}

void AudioTriggerFluxEnvelopeLevelIndepentent::reset() noexcept
{
    m_svf = {};
    m_followers.fill (AudioTriggerLevelIndependentDetail::logFloor);
}

void AudioTriggerFluxEnvelopeLevelIndepentent::raiseFloors() noexcept
{
    // Lanes 2 and 3 of each stage are the floors.
    for (size_t stage = 0; stage < 16; stage += 4)
        m_followers[stage + 2] = m_followers[stage + 3] = 0.0f;
}

void AudioTriggerFluxEnvelopeLevelIndepentent::process (const StereoPort& input,
                                                        MonoPort& flux,
                                                        int numSamples) noexcept
{
    using namespace AudioTriggerLevelIndependentDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const float minimum = LevelFloor::value;
    // The levels of sample i in the log domain (a level at the floor, as in silence, takes the floor's logarithm).
    const float floorLevel = logFloor;
    const float k = m_k, g = m_g;
    const float kg = k + g;
    const float denominator = 1.0f + k * g + g * g;
    flux.setVarying (true);
    if (n == 0)
        return;

#if defined(__SSE2__) || defined(_M_X64)
    // The low and high chains are eight followers each (four fast, then four floor stages). Skewed by one sample per
    // stage, every follower of a step is independent of the others of that step: at step t, stage j works on sample
    // t - j with what stage j - 1 gave at step t - 1. The four lanes of vector j are stage j of the low and high chains
    // and stage j + 4 of them; each follower does the same arithmetic as one at a time, so the results are the same.
    // Steps 0 to n + 6 run; a lane whose sample lies outside the block keeps its state.
    std::fill (m_levels.begin() + 2 * n, m_levels.begin() + 2 * (n + 7), floorLevel);
    {
        // The two channels' filters side by side in the low lanes of a vector (the same arithmetic as one channel
        // at a time), then each sample's levels.
        const __m128 gv = _mm_set1_ps (g), kgv = _mm_set1_ps (kg), denominatorv = _mm_set1_ps (denominator);
        __m128 s0 = _mm_setr_ps (m_svf[0][0], m_svf[1][0], 0.0f, 0.0f);
        __m128 s1 = _mm_setr_ps (m_svf[0][1], m_svf[1][1], 0.0f, 0.0f);
        const float* x0 = input.getChannel (0);
        const float* x1 = input.getChannel (1);
        const int stride = input.isVarying() ? 1 : 0;
        float* levels = m_levels.data();
        for (int i = 0; i < n; ++i)
        {
            const __m128 x = _mm_unpacklo_ps (_mm_load_ss (x0 + i * stride), _mm_load_ss (x1 + i * stride));
            const __m128 high = _mm_div_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (kgv, s0)), s1), denominatorv);
            const __m128 band = _mm_add_ps (_mm_mul_ps (gv, high), s0);
            const __m128 low = _mm_add_ps (_mm_mul_ps (gv, band), s1);
            s0 = _mm_add_ps (_mm_mul_ps (gv, high), band);
            s1 = _mm_add_ps (_mm_mul_ps (gv, band), low);
            alignas (16) float highs[4], lows[4];
            _mm_store_ps (highs, high);
            _mm_store_ps (lows, low);
            const float hi = std::max (std::max (0.0f, std::abs (highs[0])), std::abs (highs[1]));
            const float lo = std::max (std::max (0.0f, std::abs (lows[0])), std::abs (lows[1]));
            levels[2 * i] = std::max (lo + 0.05f * hi, minimum);
            levels[2 * i + 1] = std::max (hi + 0.05f * lo, minimum);
        }
        alignas (16) float states[8];
        _mm_store_ps (states, s0);
        _mm_store_ps (states + 4, s1);
        m_svf[0] = { states[0], states[4] };
        m_svf[1] = { states[1], states[5] };
        // The logarithms in a pass of their own: a call in the filter loop would keep the filter states waiting in
        // memory across it, on the filters' chain from sample to sample.
        for (int j = 0; j < 2 * n; ++j)
        {
            const float level = levels[j];
            levels[j] = level == minimum ? floorLevel : 6.0f * std::log2 (level);
        }
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 firstRise = _mm_setr_ps (m_c25, m_c25, m_c10, m_c5);
    const __m128 rise = _mm_setr_ps (1.0f, 1.0f, m_c10, m_c5);
    const __m128 fall = _mm_setr_ps (m_c10, m_c5, 1.0f, 1.0f);
    __m128 v0 = _mm_load_ps (m_followers.data());
    __m128 v1 = _mm_load_ps (m_followers.data() + 4);
    __m128 v2 = _mm_load_ps (m_followers.data() + 8);
    __m128 v3 = _mm_load_ps (m_followers.data() + 12);
    const auto follow = [zero] (__m128 y, __m128 x, __m128 up, __m128 down) noexcept
    {
        // max (d, 0) and min (d, 0) as std::max and std::min give them (d itself for -0 and NaN).
        const __m128 d = _mm_sub_ps (x, y);
        return _mm_add_ps (y,
                           _mm_add_ps (_mm_mul_ps (_mm_max_ps (zero, d), up), _mm_mul_ps (_mm_min_ps (zero, d), down)));
    };
    struct Stages
    {
        __m128 v[4];
    };
    const auto step = [&] (int t) noexcept
    {
        const float* pair = m_levels.data() + 2 * t;
        const __m128 levels = _mm_unpacklo_ps (_mm_load_ss (pair), _mm_load_ss (pair + 1));
        const __m128 x0 = _mm_shuffle_ps (levels, v3, _MM_SHUFFLE (1, 0, 1, 0));
        const __m128 y3 = follow (v3, v2, rise, fall);
        const __m128 y2 = follow (v2, v1, rise, fall);
        const __m128 y1 = follow (v1, v0, rise, fall);
        const __m128 y0 = follow (v0, x0, firstRise, fall);
        return Stages{ { y0, y1, y2, y3 } };
    };
    const __m128i count = _mm_set1_epi32 (n);
    const auto maskedStep = [&] (int t) noexcept
    {
        const auto y = step (t);
        __m128 v[4] = { v0, v1, v2, v3 };
        for (int j = 0; j < 4; ++j)
        {
            const __m128i sample = _mm_sub_epi32 (_mm_set1_epi32 (t), _mm_setr_epi32 (j, j, j + 4, j + 4));
            const __m128 active = _mm_castsi128_ps (
                _mm_andnot_si128 (_mm_cmpgt_epi32 (_mm_setzero_si128(), sample), _mm_cmpgt_epi32 (count, sample)));
            v[j] = _mm_or_ps (_mm_and_ps (active, y.v[j]), _mm_andnot_ps (active, v[j]));
        }
        v0 = v[0];
        v1 = v[1];
        v2 = v[2];
        v3 = v[3];
        _mm_store_ps (m_lastStage.data() + 4 * t, v3);
    };
    const int rampEnd = std::min (7, n);
    for (int t = 0; t < rampEnd; ++t)
        maskedStep (t);
    for (int t = rampEnd; t < n; ++t)
    {
        const auto y = step (t);
        v0 = y.v[0];
        v1 = y.v[1];
        v2 = y.v[2];
        v3 = y.v[3];
        _mm_store_ps (m_lastStage.data() + 4 * t, v3);
    }
    for (int t = std::max (rampEnd, n); t < n + 7; ++t)
        maskedStep (t);
    _mm_store_ps (m_followers.data(), v0);
    _mm_store_ps (m_followers.data() + 4, v1);
    _mm_store_ps (m_followers.data() + 8, v2);
    _mm_store_ps (m_followers.data() + 12, v3);

    // Sample i's fast fourth stages came at step i + 3, its floor fourth stages at step i + 7.
    const float* last = m_lastStage.data();
    for (int i = 0; i < n; ++i)
        flux[i] = ((last[4 * i + 12] - last[4 * i + 30]) + (last[4 * i + 13] - last[4 * i + 31])) / 15.0f;
#else
    const auto levelsOf = [&] (int i) noexcept
    {
        float hi = 0.0f, lo = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            const float x = input.isVarying() ? input.getChannel (c)[i] : input.getChannel (c)[0];
            auto& s = m_svf[(size_t) c];
            const float high = (x - kg * s[0] - s[1]) / denominator;
            const float band = g * high + s[0];
            const float low = g * band + s[1];
            s[0] = g * high + band;
            s[1] = g * band + low;
            hi = std::max (hi, std::abs (high));
            lo = std::max (lo, std::abs (low));
        }
        const float a = std::max (lo + 0.05f * hi, minimum);
        const float b = std::max (hi + 0.05f * lo, minimum);
        m_levels[2 * (size_t) i] = a == minimum ? floorLevel : 6.0f * std::log2 (a);
        m_levels[2 * (size_t) i + 1] = b == minimum ? floorLevel : 6.0f * std::log2 (b);
    };
    auto& f = m_followers;
    for (int i = 0; i < n; ++i)
    {
        levelsOf (i);
        follow (f[0], m_levels[2 * (size_t) i], m_c25, m_c10);
        follow (f[1], m_levels[2 * (size_t) i + 1], m_c25, m_c5);
        for (size_t j = 4; j < 16; j += 4)
        {
            follow (f[j], f[j - 4], 1.0f, m_c10);
            follow (f[j + 1], f[j - 3], 1.0f, m_c5);
        }
        follow (f[2], f[12], m_c10, 1.0f);
        follow (f[3], f[13], m_c5, 1.0f);
        for (size_t j = 6; j < 16; j += 4)
        {
            follow (f[j], f[j - 4], m_c10, 1.0f);
            follow (f[j + 1], f[j - 3], m_c5, 1.0f);
        }
        flux[i] = ((f[12] - f[14]) + (f[13] - f[15])) / 15.0f;
    }
#endif
}

void AudioTriggerOnsetDetectorLevelIndependent::reset() noexcept
{
    AudioTriggerOnsetDetector::reset();
    m_previous = 0.0f;
}

void AudioTriggerOnsetDetectorLevelIndependent::processSample (
    const Context& context, float& envelope, float left, float right, float rateScale) noexcept
{
    const float difference = (envelope - m_previous) * rateScale;
    m_previous = envelope;
    trackSample (context, envelope, left, right, difference, false);
}

void AudioTriggerOnsetDetectorLevelIndependent::processBlock (const Context& context,
                                                              float* envelope,
                                                              const float* left,
                                                              const float* right,
                                                              int numSamples,
                                                              float rateScale) noexcept
{
    float previous = m_previous;
    for (int i = 0; i < numSamples; ++i)
    {
        const float difference = (envelope[i] - previous) * rateScale;
        previous = envelope[i];
        trackSample (context, envelope[i], left[i], right[i], difference, false);
    }
    m_previous = previous;
}

#include "modules/drive/DriveFlexerModulation.h"

#include "core/CpuFeatures.h"
#include "modules/drive/DriveBandGroup.h"

#include "core/JuceHeaders.h"
#include "engine/AudioMath.h"
#include "modules/drive/DriveShaping.h"
#include "tables/OversamplingTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
    #include <xmmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
    #include <immintrin.h>
    #define KESTRELON_DRIVE_PAIR_KERNELS 1
#endif
#include <limits>

// As in DriveShaping.h: the same bits in registers of any width, so no product and sum are contracted.
#if defined(__clang__)
    #pragma float_control(push)
    #pragma clang fp contract(off)
#endif

namespace
{
using namespace DriveShaping;

float driveReadPort (const MonoPort& port, int index) noexcept
{
    return port.isVarying() ? port[index] : port[0];
}

bool driveSameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

float driveEighthPower (float d) noexcept
{
    float g = 1.0f + d;
    g *= g;
    g *= g;
    return g * g;
}

/** The per-base-rate-sample quantities of one style, computed from drive, push and accent. */
struct DriveFrame
{
    float gain = 1.0f; // the style's signal gain
    float compensation = 1.0f;
    float knee = 0.0f, kneeR2 = 0.0f, kneeR2x = 0.0f; // Smooth Clip
    float exponent = 1.0f;                            // Soft Square
    float amount = 0.0f;                              // Hard Square: drive squared; Extreme Fold: square share
    float offset = 0.0f;                              // the offset added before a curve
    float reference = 0.0f;                           // the curve's value at silence, taken off after it
};

template <int Factor>
DriveFrame driveMakeFrame (int style, float d, float p, float a) noexcept
{
    DriveFrame f;
    switch (style)
    {
        case 0: // Soft Clip
            f.gain = driveEighthPower (d);
            f.compensation = levelCompensation (f.gain, compensationConstant (0.5f, a));
            break;
        case 1: // Smooth Clip
        {
            f.knee = d * 0.12f + 0.85f;
            const float r = 1.0f - f.knee;
            f.kneeR2 = r * r;
            f.kneeR2x = r + r;
            const float exponent = 48.0f * d / 6.0f;
            const float g = std::exp2 (exponent);
            f.compensation = levelCompensation (g, compensationConstant (0.5f, a));
            f.gain = Factor == 4 ? fastExp2 (exponent) : g;
            break;
        }
        case 2: // Hard Clip
            f.gain = driveEighthPower (d);
            f.compensation = levelCompensation (f.gain, compensationConstant (0.5f, a));
            break;
        case 3: // Soft Square
        {
            const float g = 6.0f * (d * d) + 1.0f;
            f.exponent = 1.0f / g;
            f.compensation = levelCompensation (g, compensationConstant (0.4f, a));
            break;
        }
        case 4: // Hard Square
        {
            const float twice = d + d;
            f.compensation = levelCompensation (twice * twice + 1.0f, compensationConstant (1.0f, a));
            f.amount = d * d;
            break;
        }
        case 5: // Soft Rectify
        case 6: // Hard Rectify
        {
            float g = (1.0f + d) * (1.0f + d);
            g *= g;
            f.gain = g;
            f.offset = p * -0.5f;
            f.compensation = levelCompensation (g, compensationConstant (0.5f, a));
            const float rest = f.offset + 0.5f;
            f.reference = style == 5 ? softRectifyCurve (rest) : std::min (std::abs (rest), 1.0f);
            break;
        }
        case 7: // Skew Fold
        {
            f.gain = d * d * d * 0.995f + 0.005f;
            const float pushTerm = 0.1f * p;
            f.offset = (f.gain + 0.035f) * pushTerm;
            const float k = 0.23f / (0.43f * (1.0f - pushTerm) * accentFactor (a));
            // A drive far below the nominal range would take the logarithm below zero: the gain stays non-negative.
            f.compensation = levelCompensation (std::max (0.0f, f.gain / 0.005f), k);
            f.reference = skewFold (f.offset);
            break;
        }
        case 8: // Sine Fold
        {
            float g = d * 1.7987878f + 1.0f;
            g *= g;
            g *= g;
            f.gain = g;
            f.offset = p * 5.712389f;
            f.compensation = levelCompensation (g, compensationConstant (0.5f, a));
            f.reference = sineFold (f.offset);
            break;
        }
        case 9: // Triangle Fold
        {
            float g = 1.5f * d + 1.0f;
            g *= g;
            g *= g;
            f.gain = g;
            f.offset = 2.0f * p;
            f.compensation = levelCompensation (g, compensationConstant (0.5f, a));
            f.reference = triangleWave (f.offset * 0.5f);
            break;
        }
        case 10: // Saw Fold
        {
            constexpr float k16 = 21.6274166f;
            f.gain = d * d * k16 + 1.0f;
            const float e = 1.0f - (1.0f - p) * (1.0f - p);
            f.offset = e * 0.99f;
            float q = d + -1.0f;
            q *= q;
            q *= q;
            q *= q;
            const float u = d + q * (0.3f * p - d);
            const float dc = u * u * k16 + 1.0f;
            f.compensation = logCompensation (dc, 0.23f / (accentFactor (a) * 0.25f));
            break;
        }
        case 11: // Extreme Fold
        {
            f.gain = d * d * 6.5f + 1.0f;
            f.amount = p * 0.5f;
            const float z = (d + 0.8f) * f.amount + f.gain;
            f.compensation = logCompensation (z * z * z, compensationConstant (0.333f, a));
            break;
        }
        default:
            break;
    }
    return f;
}

template <int Factor>
float driveSoftSquare (float s, float exponent) noexcept
{
    const float magnitude = std::abs (s);
    float shaped;
    if constexpr (Factor == 4)
        // The approximation would turn an exact zero into 2^(-127 e); silence stays silent.
        shaped = magnitude == 0.0f ? 0.0f : fastExp2 (fastLog2 (magnitude) * exponent);
    else
        shaped = std::pow (magnitude, exponent);
    return std::copysign (shaped, s);
}

#ifdef KESTRELON_DRIVE_PAIR_KERNELS
/** Whether the processor (and the system) offers 8-lane float registers: then both channels' four-times filters run
    in one register, the left channel in the low four lanes, and Soft Clip shapes eight sub-samples at a time. Each
    lane does the same operations in the same order as the 4-lane forms, so the results are the same bit for bit. */
bool driveHasPairKernels() noexcept
{
    return CpuFeatures::hasAvx();
}

/** Whether the processor (and the system) offers 16-lane float registers: then the memoryless curves shape sixteen
    sub-samples at a time and the four-times filters sum two base-rate samples of both channels per register. Each
    lane again does the same operations in the same order (this code is compiled without contracting a product and
    a sum into one rounding), so the results are the 4- and 8-lane ones bit for bit. */
bool driveHasWideKernels() noexcept
{
    return CpuFeatures::hasAvx512f();
}

/** driveShapeSpan's loop compiled for 8-lane registers: the compiler may run a curve without memory eight sub-samples
    at a time, with the same operations per sub-sample. */
template <typename Curve>
__attribute__ ((target ("avx"))) void driveShapeSpanEight (float* x, int begin, int end, Curve curve) noexcept
{
    for (int k = begin; k < end; ++k)
        x[k] = curve (x[k]);
}

/** The same loop compiled for 16-lane registers. A curve is a long chain of dependent steps per sub-sample: the loop
    steps eight registers' chains side by side, so that the processor always finds independent work (the lanes'
    results do not change). */
template <typename Curve>
__attribute__ ((target ("avx512f"))) void driveShapeSpanSixteen (float* x, int begin, int end, Curve curve) noexcept
{
    #if defined(__clang__)
        #pragma clang loop interleave_count(8)
    #endif
    for (int k = begin; k < end; ++k)
        x[k] = curve (x[k]);
}
#endif

/** Applies `curve` to the sub-samples begin .. end - 1 of one channel, in order. A curve without memory gives a loop
    the compiler can run four (or eight) sub-samples at a time. */
template <typename Curve>
inline void driveShapeSpan (float* x, int begin, int end, Curve curve) noexcept
{
#ifdef KESTRELON_DRIVE_PAIR_KERNELS
    if (driveHasWideKernels())
    {
        driveShapeSpanSixteen (x, begin, end, curve);
        return;
    }
    if (driveHasPairKernels())
    {
        driveShapeSpanEight (x, begin, end, curve);
        return;
    }
#endif
    for (int k = begin; k < end; ++k)
        x[k] = curve (x[k]);
}

/** Soft Clip over the sub-samples begin .. end - 1 of one channel, four at a time: the same operations in the same
    order as softClip (the minimum and maximum against 0 taken with the operands in the order that keeps a -0 and a
    NaN where std::min and std::max keep them), so every result is the scalar one. */
inline void driveSoftClipSpan (float* x, int begin, int end, float gain, float compensation) noexcept
{
    int k = begin;
#ifdef KESTRELON_DRIVE_PAIR_KERNELS
    if (driveHasWideKernels() || driveHasPairKernels())
    {
        // Compiled for 16- or 8-lane registers, the scalar form runs sixteen or eight sub-samples at a time.
        driveShapeSpan (x, begin, end, [=] (float s) { return softClip (s * gain) * compensation; });
        return;
    }
#endif
#if defined(__SSE__) || defined(_M_X64)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 upper = _mm_set1_ps (0.666666687f);
    const __m128 lowerLimit = _mm_set1_ps (1.5f);
    const __m128 g = _mm_set1_ps (gain);
    const __m128 c = _mm_set1_ps (compensation);
    for (; k + 4 <= end; k += 4)
    {
        const __m128 y = _mm_mul_ps (_mm_loadu_ps (x + k), g);
        const __m128 lo = _mm_min_ps (zero, y); // (0 < y) ? 0 : y, as std::min (y, 0)
        const __m128 hi = _mm_max_ps (zero, y); // (0 > y) ? 0 : y, as std::max (y, 0)
        const __m128 lo2 = _mm_mul_ps (lo, lo);
        const __m128 lo3 = _mm_mul_ps (lo2, lo);
        const __m128 lo4 = _mm_mul_ps (lo2, lo2);
        const __m128 lo5 = _mm_mul_ps (lo4, lo);
        const __m128 loSign = _mm_and_ps (lo, sign);
        const __m128 signedLo2 = _mm_or_ps (_mm_andnot_ps (sign, lo2), loSign);
        const __m128 signedLo4 = _mm_or_ps (_mm_andnot_ps (sign, lo4), loSign);
        __m128 s = _mm_add_ps (_mm_add_ps (signedLo2, lo), lo3);
        s = _mm_add_ps (_mm_add_ps (_mm_add_ps (s, signedLo4), lo5), _mm_mul_ps (upper, hi));
        const __m128 z = _mm_div_ps (s, _mm_add_ps (_mm_andnot_ps (sign, s), one));
        const __m128 r = _mm_add_ps (_mm_mul_ps (lowerLimit, _mm_max_ps (zero, z)), _mm_min_ps (zero, z));
        _mm_storeu_ps (x + k, _mm_mul_ps (r, c));
    }
#endif
    for (; k < end; ++k)
        x[k] = softClip (x[k] * gain) * compensation;
}

/** Shapes the sub-samples begin .. end - 1 of one channel with a style's curve for one frame; the clip styles carry
    the channel's history from sub-sample to sub-sample. */
template <int Factor>
void driveShapeRun (int style,
                    const DriveFrame& f,
                    float* x,
                    double& hardClipHistory,
                    double& hardSquareHistory,
                    int begin,
                    int end) noexcept
{
    // The frame's values as locals: the compiler may then keep them in registers across the loops.
    const float gain = f.gain, compensation = f.compensation, offset = f.offset, reference = f.reference;
    switch (style)
    {
        case 0:
            driveSoftClipSpan (x, begin, end, gain, compensation);
            break;
        case 1:
        {
            const float knee = f.knee, r2 = f.kneeR2, r2x = f.kneeR2x;
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s) { return smoothClip (gain * s, knee, r2, r2x) * compensation; });
            break;
        }
        case 2:
        {
            driveShapeSpan (x,
                            begin,
                            end,
                            [&] (float s) { return antiAliasedClip (gain * s, hardClipHistory) * compensation; });
            break;
        }
        case 3:
        {
            const float exponent = f.exponent;
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s) { return driveSoftSquare<Factor> (s, exponent) * compensation; });
            break;
        }
        case 4:
        {
            const float amount = f.amount;
            driveShapeSpan (x,
                            begin,
                            end,
                            [&] (float s) { return hardSquare (s, hardSquareHistory, amount) * compensation; });
            break;
        }
        case 5:
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s)
                            {
                                const float u = (s * 0.5f * gain + offset) + 0.5f;
                                return ((softRectifyCurve (u) - reference) * 2.0f) * compensation;
                            });
            break;
        case 6:
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s)
                            {
                                const float u = (s * 0.5f * gain + offset) + 0.5f;
                                return ((std::min (std::abs (u), 1.0f) - reference) * 2.0f) * compensation;
                            });
            break;
        case 7:
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s) { return (skewFold (gain * s + offset) - reference) * compensation; });
            break;
        case 8:
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s)
                            { return 0.5f * (sineFold (2.0f * gain * s + offset) - reference) * compensation; });
            break;
        case 9:
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s)
                            {
                                const float t = (s * gain + offset) * 0.5f;
                                return (triangleWave (t) - reference) * compensation;
                            });
            break;
        case 10:
            driveShapeSpan (x,
                            begin,
                            end,
                            [=] (float s)
                            {
                                const float v = s * gain + offset;
                                return ((v - std::trunc (v)) - offset) * compensation;
                            });
            break;
        case 11:
        {
            const float amount = f.amount;
            driveShapeSpan (x, begin, end, [=] (float s) { return extremeFold (s, gain, amount, compensation); });
            break;
        }
        default:
            break;
    }
}

/** A dot product of N floats (N a multiple of 4) in four running lanes. */
template <int N>
inline float driveDot (const float* a, const float* b) noexcept
{
#if defined(__SSE__) || defined(_M_X64)
    __m128 lanes = _mm_setzero_ps();
    for (int i = 0; i < N; i += 4)
        lanes = _mm_add_ps (lanes, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
    alignas (16) float sums[4];
    _mm_store_ps (sums, lanes);
#else
    float sums[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < N; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += a[i + k] * b[i + k];
#endif
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

/** The four phases of one four-times upsampled sample: lane r sums x[k] times phase r's tap k. */
inline void driveUpsampleFour (const float* x, const float* tapMajor, float* out) noexcept
{
#if defined(__SSE__) || defined(_M_X64)
    __m128 lanes = _mm_setzero_ps();
    for (int k = 0; k < 16; ++k)
        lanes = _mm_add_ps (lanes, _mm_mul_ps (_mm_set1_ps (x[k]), _mm_loadu_ps (tapMajor + 4 * k)));
    _mm_storeu_ps (out, lanes);
#else
    float lanes[4] = {};
    for (int k = 0; k < 16; ++k)
        for (int r = 0; r < 4; ++r)
            lanes[r] += x[k] * tapMajor[4 * k + r];
    std::copy_n (lanes, 4, out);
#endif
}

/** Four outputs of the N-tap decimation at once, the inputs of output m starting at a + m Step: the same sums in the
    same order as four calls of driveDot, but four independent running sums instead of one long chain. */
template <int N, int Step>
inline void driveDotFour (const float* a, const float* b, float* out) noexcept
{
#if defined(__SSE__) || defined(_M_X64)
    __m128 l0 = _mm_setzero_ps(), l1 = _mm_setzero_ps(), l2 = _mm_setzero_ps(), l3 = _mm_setzero_ps();
    for (int i = 0; i < N; i += 4)
    {
        const __m128 t = _mm_loadu_ps (b + i);
        l0 = _mm_add_ps (l0, _mm_mul_ps (_mm_loadu_ps (a + i), t));
        l1 = _mm_add_ps (l1, _mm_mul_ps (_mm_loadu_ps (a + Step + i), t));
        l2 = _mm_add_ps (l2, _mm_mul_ps (_mm_loadu_ps (a + 2 * Step + i), t));
        l3 = _mm_add_ps (l3, _mm_mul_ps (_mm_loadu_ps (a + 3 * Step + i), t));
    }
    // Row m becomes column m: lane m of each sum holds one of output m's four running sums.
    _MM_TRANSPOSE4_PS (l0, l1, l2, l3);
    _mm_storeu_ps (out, _mm_add_ps (_mm_add_ps (l0, l1), _mm_add_ps (l2, l3)));
#else
    for (int m = 0; m < 4; ++m)
        out[m] = driveDot<N> (a + m * Step, b);
#endif
}

/** driveUpsampleFour for the four consecutive samples 0 .. 3 of `broadcast` (19 inputs, each repeated in four
    lanes), as four independent running sums. */
inline void driveUpsampleFourByFour (const float* broadcast, const float* tapMajor, float* out) noexcept
{
#if defined(__SSE__) || defined(_M_X64)
    __m128 l0 = _mm_setzero_ps(), l1 = _mm_setzero_ps(), l2 = _mm_setzero_ps(), l3 = _mm_setzero_ps();
    for (int k = 0; k < 16; ++k)
    {
        const __m128 t = _mm_loadu_ps (tapMajor + 4 * k);
        const float* x = broadcast + 4 * k;
        l0 = _mm_add_ps (l0, _mm_mul_ps (_mm_load_ps (x), t));
        l1 = _mm_add_ps (l1, _mm_mul_ps (_mm_load_ps (x + 4), t));
        l2 = _mm_add_ps (l2, _mm_mul_ps (_mm_load_ps (x + 8), t));
        l3 = _mm_add_ps (l3, _mm_mul_ps (_mm_load_ps (x + 12), t));
    }
    _mm_storeu_ps (out, l0);
    _mm_storeu_ps (out + 4, l1);
    _mm_storeu_ps (out + 8, l2);
    _mm_storeu_ps (out + 12, l3);
#else
    float lanes[4][4] = {};
    for (int k = 0; k < 16; ++k)
        for (int m = 0; m < 4; ++m)
            for (int r = 0; r < 4; ++r)
                lanes[m][r] += broadcast[4 * (k + m)] * tapMajor[4 * k + r];
    std::copy_n (&lanes[0][0], 16, out);
#endif
}

/** The oversampling taps of a factor as the filter loops read them: the prototype, and each polyphase component in
    reverse order, interleaved so that one step reads the same tap of every phase. */
template <int Factor>
struct DriveFirTaps
{
    std::array<float, 16 * Factor> prototype{};
    std::array<float, 16 * Factor> upTapMajor{}; // entry Factor k + r: phase r's tap 15 - k
    // For the two-channel four-times filters: each 4-float row of upTapMajor and of the prototype twice.
    alignas (32) std::array<float, 32 * Factor> upTapMajorPair{};
    alignas (32) std::array<float, 32 * Factor> prototypePair{};
    // For the 16-lane filters: each 8-float row of the pair layouts twice.
    alignas (64) std::array<float, 64 * Factor> upTapMajorWide{};
    alignas (64) std::array<float, 64 * Factor> prototypeWide{};
};

template <int Factor>
const DriveFirTaps<Factor>& driveFirTaps() noexcept
{
    static const DriveFirTaps<Factor> taps = []
    {
        DriveFirTaps<Factor> t;
        const float* set =
            Factor == 4 ? OversamplingTables::getFourTimesSet().data() : OversamplingTables::getTwoTimesSet().data();
        for (int m = 0; m < 16 * Factor; ++m)
            t.prototype[(size_t) m] = set[m];
        for (int r = 0; r < Factor; ++r)
            for (int j = 0; j < 16; ++j)
                t.upTapMajor[(size_t) (Factor * (15 - j) + r)] = set[16 * Factor + 16 * r + j];
        for (int m = 0; m < 16 * Factor; ++m)
        {
            const auto row = (size_t) (2 * (m - m % 4) + m % 4);
            t.upTapMajorPair[row] = t.upTapMajorPair[row + 4] = t.upTapMajor[(size_t) m];
            t.prototypePair[row] = t.prototypePair[row + 4] = t.prototype[(size_t) m];
        }
        for (int m = 0; m < 32 * Factor; ++m)
        {
            const auto row = (size_t) (2 * (m - m % 8) + m % 8);
            t.upTapMajorWide[row] = t.upTapMajorWide[row + 8] = t.upTapMajorPair[(size_t) m];
            t.prototypeWide[row] = t.prototypeWide[row + 8] = t.prototypePair[(size_t) m];
        }
        return t;
    }();
    return taps;
}

#ifdef KESTRELON_DRIVE_PAIR_KERNELS

/** The 16-row sum of both channels' filters from row 0 of `pair`: lane j sums row b's lane j times tap row b, b in
    order from 0 (a row being 8 floats, four left then four right). */
__attribute__ ((target ("avx"))) inline __m256 drivePairSum (const float* pair, const float* taps) noexcept
{
    __m256 lanes = _mm256_setzero_ps();
    for (int b = 0; b < 16; ++b)
        lanes = _mm256_add_ps (lanes, _mm256_mul_ps (_mm256_load_ps (pair + 8 * b), _mm256_load_ps (taps + 8 * b)));
    return lanes;
}

/** drivePairSum from rows 0, 1, 2 and 3 of `pair`, as four independent running sums. */
__attribute__ ((target ("avx"))) inline void
drivePairSumsFour (const float* pair, const float* taps, __m256* sums) noexcept
{
    __m256 l0 = _mm256_setzero_ps(), l1 = _mm256_setzero_ps(), l2 = _mm256_setzero_ps(), l3 = _mm256_setzero_ps();
    for (int b = 0; b < 16; ++b)
    {
        const __m256 t = _mm256_load_ps (taps + 8 * b);
        const float* x = pair + 8 * b;
        l0 = _mm256_add_ps (l0, _mm256_mul_ps (_mm256_load_ps (x), t));
        l1 = _mm256_add_ps (l1, _mm256_mul_ps (_mm256_load_ps (x + 8), t));
        l2 = _mm256_add_ps (l2, _mm256_mul_ps (_mm256_load_ps (x + 16), t));
        l3 = _mm256_add_ps (l3, _mm256_mul_ps (_mm256_load_ps (x + 24), t));
    }
    sums[0] = l0;
    sums[1] = l1;
    sums[2] = l2;
    sums[3] = l3;
}

/** The four-times up-sampler for both channels. `pair` holds, per input (the 15 before the block first), the left
    input four times then the right input four times; `taps` holds the tap-major phases, each 4-float row twice. */
__attribute__ ((target ("avx"))) void
driveUpsamplePair (const float* pair, const float* taps, int count, float* left, float* right) noexcept
{
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        __m256 sums[4];
        drivePairSumsFour (pair + 8 * n, taps, sums);
        for (int m = 0; m < 4; ++m)
        {
            _mm_storeu_ps (left + 4 * (n + m), _mm256_castps256_ps128 (sums[m]));
            _mm_storeu_ps (right + 4 * (n + m), _mm256_extractf128_ps (sums[m], 1));
        }
    }
    for (; n < count; ++n)
    {
        const __m256 lanes = drivePairSum (pair + 8 * n, taps);
        _mm_storeu_ps (left + 4 * n, _mm256_castps256_ps128 (lanes));
        _mm_storeu_ps (right + 4 * n, _mm256_extractf128_ps (lanes, 1));
    }
}

/** The up-sampler's rows of `pair` for count inputs of both channels: row n holds left[n] four times, then right[n]
    four times, each times `scale` (a product of the same two floats as the scalar form). `pair` is 32-byte
    aligned. */
__attribute__ ((target ("avx"))) void
drivePackInputPairs (const float* left, const float* right, float scale, int count, float* pair) noexcept
{
    const __m256 factor = _mm256_set1_ps (scale);
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        // Four inputs of each channel side by side, then each broadcast within its half of the register.
        const __m256 x = _mm256_mul_ps (
            _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (left + n)), _mm_loadu_ps (right + n), 1),
            factor);
        _mm256_store_ps (pair + 8 * n, _mm256_permute_ps (x, 0x00));
        _mm256_store_ps (pair + 8 * (n + 1), _mm256_permute_ps (x, 0x55));
        _mm256_store_ps (pair + 8 * (n + 2), _mm256_permute_ps (x, 0xaa));
        _mm256_store_ps (pair + 8 * (n + 3), _mm256_permute_ps (x, 0xff));
    }
    for (; n < count; ++n)
    {
        std::fill_n (pair + 8 * n, 4, scale * left[n]);
        std::fill_n (pair + 8 * n + 4, 4, scale * right[n]);
    }
}

/** The decimation's rows of `pair` for count base-rate samples: row n holds the four left sub-samples of sample n,
    then the four right ones. `pair` is 32-byte aligned. */
__attribute__ ((target ("avx"))) void
drivePackSubsamplePairs (const float* left, const float* right, int count, float* pair) noexcept
{
    for (int n = 0; n < count; ++n)
        _mm256_store_ps (pair + 8 * n,
                         _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (left + 4 * n)),
                                               _mm_loadu_ps (right + 4 * n),
                                               1));
}

/** Outputs 0 .. 3 of both channels from the running sums of four consecutive base-rate samples (four left, four right
    lanes each): each output is (s0 + s1) + (s2 + s3) of its four sums, as driveDot adds them. */
__attribute__ ((target ("avx"))) inline void
driveStoreDecimatedFour (__m256 l0, __m256 l1, __m256 l2, __m256 l3, float* left, float* right) noexcept
{
    // The 4 x 4 transpose of each half, as in driveDotFour: lane m then holds output m's four running sums.
    const __m256 t0 = _mm256_unpacklo_ps (l0, l1), t1 = _mm256_unpackhi_ps (l0, l1);
    const __m256 t2 = _mm256_unpacklo_ps (l2, l3), t3 = _mm256_unpackhi_ps (l2, l3);
    const __m256 r0 = _mm256_shuffle_ps (t0, t2, 0x44), r1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const __m256 r2 = _mm256_shuffle_ps (t1, t3, 0x44), r3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 sum = _mm256_add_ps (_mm256_add_ps (r0, r1), _mm256_add_ps (r2, r3));
    _mm_storeu_ps (left, _mm256_castps256_ps128 (sum));
    _mm_storeu_ps (right, _mm256_extractf128_ps (sum, 1));
}

/** The four-times decimation for both channels: `pair` holds the sub-samples of each base-rate sample (the 15 before
    the block first), four left then four right; `taps` the 64-tap prototype, each 4-float row twice. Output n of a
    channel is the prototype's dot product with its sub-samples of samples n .. n + 15 of `pair`, summed as driveDot. */
__attribute__ ((target ("avx"))) void
driveDecimatePair (const float* pair, const float* taps, int count, float* left, float* right) noexcept
{
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        __m256 sums[4];
        drivePairSumsFour (pair + 8 * n, taps, sums);
        driveStoreDecimatedFour (sums[0], sums[1], sums[2], sums[3], left + n, right + n);
    }
    for (; n < count; ++n)
    {
        const __m256 lanes = drivePairSum (pair + 8 * n, taps);
        alignas (32) float s[8];
        _mm256_store_ps (s, lanes);
        left[n] = (s[0] + s[1]) + (s[2] + s[3]);
        right[n] = (s[4] + s[5]) + (s[6] + s[7]);
    }
}

/** drivePairSumsFour for rows 0 .. 7 of `pair` in 16-lane registers: sums[k] holds row 2k's sums in its low eight
    lanes and row 2k + 1's in its high eight; `taps` holds each 8-float row of the pair layout twice. */
__attribute__ ((target ("avx512f"))) inline void
driveWideSumsEight (const float* pair, const float* taps, __m512* sums) noexcept
{
    __m512 s0 = _mm512_setzero_ps(), s1 = _mm512_setzero_ps(), s2 = _mm512_setzero_ps(), s3 = _mm512_setzero_ps();
    for (int b = 0; b < 16; ++b)
    {
        const __m512 t = _mm512_load_ps (taps + 16 * b);
        const float* x = pair + 8 * b;
        s0 = _mm512_add_ps (s0, _mm512_mul_ps (_mm512_loadu_ps (x), t));
        s1 = _mm512_add_ps (s1, _mm512_mul_ps (_mm512_loadu_ps (x + 16), t));
        s2 = _mm512_add_ps (s2, _mm512_mul_ps (_mm512_loadu_ps (x + 32), t));
        s3 = _mm512_add_ps (s3, _mm512_mul_ps (_mm512_loadu_ps (x + 48), t));
    }
    sums[0] = s0;
    sums[1] = s1;
    sums[2] = s2;
    sums[3] = s3;
}

__attribute__ ((target ("avx512f"))) inline __m256 driveLowHalf (__m512 v) noexcept
{
    return _mm512_castps512_ps256 (v);
}

__attribute__ ((target ("avx512f"))) inline __m256 driveHighHalf (__m512 v) noexcept
{
    return _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1));
}

/** driveUpsamplePair with eight base-rate samples per step in 16-lane registers (the rest as driveUpsamplePair);
    `taps` in the wide layout, `pairTaps` in the pair layout. */
__attribute__ ((target ("avx512f"))) void driveUpsampleWide (
    const float* pair, const float* taps, const float* pairTaps, int count, float* left, float* right) noexcept
{
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        __m512 sums[4];
        driveWideSumsEight (pair + 8 * n, taps, sums);
        for (int k = 0; k < 4; ++k)
        {
            const int m = n + 2 * k;
            _mm_storeu_ps (left + 4 * m, _mm512_extractf32x4_ps (sums[k], 0));
            _mm_storeu_ps (right + 4 * m, _mm512_extractf32x4_ps (sums[k], 1));
            _mm_storeu_ps (left + 4 * (m + 1), _mm512_extractf32x4_ps (sums[k], 2));
            _mm_storeu_ps (right + 4 * (m + 1), _mm512_extractf32x4_ps (sums[k], 3));
        }
    }
    driveUpsamplePair (pair + 8 * n, pairTaps, count - n, left + 4 * n, right + 4 * n);
}

/** driveDecimatePair with eight base-rate samples per step in 16-lane registers (the rest as driveDecimatePair). */
__attribute__ ((target ("avx512f"))) void driveDecimateWide (
    const float* pair, const float* taps, const float* pairTaps, int count, float* left, float* right) noexcept
{
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        __m512 sums[4];
        driveWideSumsEight (pair + 8 * n, taps, sums);
        for (int k = 0; k < 2; ++k)
            driveStoreDecimatedFour (driveLowHalf (sums[2 * k]),
                                     driveHighHalf (sums[2 * k]),
                                     driveLowHalf (sums[2 * k + 1]),
                                     driveHighHalf (sums[2 * k + 1]),
                                     left + n + 4 * k,
                                     right + n + 4 * k);
    }
    driveDecimatePair (pair + 8 * n, pairTaps, count - n, left + n, right + n);
}
#endif

float driveToneCoefficient (float t, float sampleRate) noexcept
{
    const float f =
        (float) (SharedConstants::lowestScaleFrequency * std::exp (OversamplingTables::tenOctavesLog * (double) t));
    const float w = f / sampleRate;
    const float angle = w >= 0.0f ? juce::MathConstants<float>::pi * std::min (0.4999f, w) : 0.0f;
    float g = std::tan (angle);
    if (g < 0.0f)
        g = 0.0f;
    return g / (g + 1.0f);
}
} // namespace

#if defined(__clang__)
    #pragma float_control(pop)
#endif

//==============================================================================
int DriveFlexerModulation::getOversamplingFactor (double sampleRate) noexcept
{
    if (sampleRate >= 176400.0)
        return 1;
    if (sampleRate >= 88200.0)
        return 2;
    return 4;
}

DriveFlexerModulation::DriveFlexerModulation (const AudioNode* parent,
                                              const BandPorts& ports,
                                              const EnumState<Defs::DriveStyle>& style,
                                              Meters& meters,
                                              const AudioMath& audioMath,
                                              Scratch* scratch)
    : AudioClient (parent, AudioClient::Ports{ ports.signal })
    , m_bandPorts (ports)
    , m_style (style)
    , m_meters (meters)
    , m_audioMath (audioMath)
{
    if (scratch == nullptr)
    {
        m_ownScratch = std::make_unique<Scratch>();
        scratch = m_ownScratch.get();
    }
    m_scratch = scratch;
    // Build the shared tap layouts here, on the message thread, not on the first audio block.
    driveFirTaps<2>();
    driveFirTaps<4>();
#ifdef KESTRELON_DRIVE_PAIR_KERNELS
    driveHasPairKernels();
    driveHasWideKernels();
#endif
}

DriveFlexerModulation::~DriveFlexerModulation() = default;

int DriveFlexerModulation::getLatency() const noexcept
{
    return m_audioMath.getSampleRate() >= 176400.0 ? 0 : 16;
}

void DriveFlexerModulation::reset() noexcept
{
    m_toneLowState = {};
    m_toneHighState = {};
    m_hardClipHistory = {};
    m_hardSquareHistory = {};
    m_dcState = {};
    clearPathHistories (2);
    clearPathHistories (4);
    m_meters[2].clear();
    m_meters[3].clear();
}

void DriveFlexerModulation::clearPathHistories (int factor) noexcept
{
    if (factor == 2)
    {
        m_up2 = {};
        m_down2 = {};
    }
    else if (factor == 4)
    {
        m_up4 = {};
        m_down4 = {};
    }
}

void DriveFlexerModulation::shapeFull4x (int count) noexcept
{
    shapeFull<4> (m_style.getValueIndex(), count);
}
void DriveFlexerModulation::shapeLight4x (int count) noexcept
{
    shapeLight<4> (m_style.getValueIndex(), count);
}
void DriveFlexerModulation::shapeFull2x (int count) noexcept
{
    shapeFull<2> (m_style.getValueIndex(), count);
}
void DriveFlexerModulation::shapeLight2x (int count) noexcept
{
    shapeLight<2> (m_style.getValueIndex(), count);
}
void DriveFlexerModulation::shapeFull1x (int count) noexcept
{
    shapeFull<1> (m_style.getValueIndex(), count);
}
void DriveFlexerModulation::shapeLight1x (int count) noexcept
{
    shapeLight<1> (m_style.getValueIndex(), count);
}
void DriveFlexerModulation::applyGrip4x (int count) noexcept
{
    applyGrip<4> (std::min (count, maxBlockSize));
}
void DriveFlexerModulation::applyGrip2x (int count) noexcept
{
    applyGrip<2> (std::min (count, maxBlockSize));
}
void DriveFlexerModulation::applyGrip1x (int count) noexcept
{
    applyGrip<1> (std::min (count, maxBlockSize));
}

//==============================================================================
template <int Factor>
void DriveFlexerModulation::applyGrip (int count) noexcept
{
    const auto& grip = *m_bandPorts.grip;
    const auto& drive = *m_bandPorts.drive;
    if (! grip.isVarying() && grip[0] == 0.0f)
        return;

    for (int i = 0; i < count; ++i)
    {
        const float g = driveReadPort (grip, i);
        const float dc = std::clamp (driveReadPort (drive, i), 0.0f, 1.0f);
        const float half = 0.5f * g;
        const float k = std::min (half * dc + half, 1.0f);
        const float power = 3.0f * k + 1.0f;
        const float makeup = 1.0f + 0.25f * k;

        for (auto& channel : m_scratch->oversampled)
        {
            float* x = channel.data() + Factor * i;
            for (int j = 0; j < Factor; ++j)
            {
                const float magnitude = std::abs (x[j]);
                float shaped = magnitude;
                if (k > 1e-12f)
                {
                    float expanded;
                    if constexpr (Factor == 4)
                        expanded = magnitude == 0.0f ? 0.0f : fastExp2 (power * fastLog2 (magnitude / k));
                    else
                        expanded = std::pow (magnitude / k, power);
                    shaped = std::min (magnitude, (expanded * k) * (k + 1.0f));
                }
                x[j] = std::copysign (shaped, x[j]) * makeup;
            }
        }
    }
}

template <int Factor>
void DriveFlexerModulation::shapeFull (int style, int count) noexcept
{
    if (count <= 0 || (unsigned) style > 11u)
        return;
    count = std::min (count, maxBlockSize);

    applyGrip<Factor> (count);

    const auto& drive = *m_bandPorts.drive;
    const auto& push = *m_bandPorts.push;
    const auto& accent = *m_bandPorts.accent;
    // The sub-samples are shaped in runs of base-rate samples that share their drive, push and accent (the whole
    // block while those are constant): one frame per run, then each channel's sub-samples of the run in order.
    const bool varying = drive.isVarying() || push.isVarying() || accent.isVarying();
    for (int i = 0; i < count;)
    {
        const float d = driveReadPort (drive, i);
        const float p = driveReadPort (push, i);
        const float a = driveReadPort (accent, i);
        int end = varying ? i + 1 : count;
        if (varying)
            while (end < count && driveSameBits (driveReadPort (drive, end), d)
                   && driveSameBits (driveReadPort (push, end), p) && driveSameBits (driveReadPort (accent, end), a))
                ++end;

        const DriveFrame f = driveMakeFrame<Factor> (style, d, p, a);
        for (int ch = 0; ch < 2; ++ch)
            driveShapeRun<Factor> (style,
                                   f,
                                   m_scratch->oversampled[(size_t) ch].data(),
                                   m_hardClipHistory[(size_t) ch],
                                   m_hardSquareHistory[(size_t) ch],
                                   Factor * i,
                                   Factor * end);
        i = end;
    }
}

template <int Factor>
void DriveFlexerModulation::shapeLight (int style, int count) noexcept
{
    if (count <= 0)
        return;
    count = std::min (count, maxBlockSize);
    const int last = Factor * count - 1;

    if (style == (int) Defs::DriveStyle::hardClip)
    {
        const float gain = driveEighthPower (driveReadPort (*m_bandPorts.drive, count - 1));
        for (int ch = 0; ch < 2; ++ch)
            m_hardClipHistory[(size_t) ch] = (double) (gain * m_scratch->oversampled[(size_t) ch][(size_t) last]);
    }
    else if (style == (int) Defs::DriveStyle::hardSquare)
    {
        for (int ch = 0; ch < 2; ++ch)
            m_hardSquareHistory[(size_t) ch] = (double) (10000.0f * m_scratch->oversampled[(size_t) ch][(size_t) last]);
    }
}

//==============================================================================
template <int Factor>
void DriveFlexerModulation::upsample (const StereoPort& signal, int count) noexcept
{
    if constexpr (Factor == 1)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy (m_scratch->oversampled[(size_t) ch].data(),
                         signal.getChannel (ch),
                         sizeof (float) * (size_t) count);
    }
    else
    {
        const auto& taps = driveFirTaps<Factor>();
        auto& upsamplers = Factor == 4 ? m_up4 : m_up2;
#ifdef KESTRELON_DRIVE_PAIR_KERNELS
        if (Factor == 4 && driveHasPairKernels())
        {
            // Per input (the 15 before the block first): the left input four times, then the right one.
            float* pair = m_scratch->pairWork.data();
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& history = upsamplers[(size_t) ch].history;
                for (int k = 0; k < 15; ++k)
                    std::fill_n (pair + 8 * k + 4 * ch, 4, history[(size_t) k]);
            }
            drivePackInputPairs (signal.getChannel (0), signal.getChannel (1), (float) Factor, count, pair + 8 * 15);
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& history = upsamplers[(size_t) ch].history;
                for (int k = 0; k < 15; ++k)
                    history[(size_t) k] = pair[8 * (count + k) + 4 * ch];
            }
            if (driveHasWideKernels())
                driveUpsampleWide (pair,
                                   taps.upTapMajorWide.data(),
                                   taps.upTapMajorPair.data(),
                                   count,
                                   m_scratch->oversampled[0].data(),
                                   m_scratch->oversampled[1].data());
            else
                driveUpsamplePair (pair,
                                   taps.upTapMajorPair.data(),
                                   count,
                                   m_scratch->oversampled[0].data(),
                                   m_scratch->oversampled[1].data());
            return;
        }
#endif
        for (int ch = 0; ch < 2; ++ch)
        {
            // The scaled input with the 15 samples before it, oldest first: sub-sample r of sample n is the dot
            // product of 16 consecutive inputs ending at n with phase r's taps in reverse order.
            auto& history = upsamplers[(size_t) ch].history;
            float* work = m_scratch->firWork.data();
            std::memcpy (work, history.data(), sizeof (float) * 15);
            const float* in = signal.getChannel (ch);
            for (int n = 0; n < count; ++n)
                work[15 + n] = (float) Factor * in[n];

            // All phases of one sample at once: lane r accumulates phase r's taps (laid out tap-major).
            float* out = m_scratch->oversampled[(size_t) ch].data();
            int n = 0;
            if constexpr (Factor == 4)
            {
                // Each input repeated in four lanes, once, so that the sums below only load.
                float* broadcast = m_scratch->broadcast.data();
                for (int k = 0; k < count + 15; ++k)
                    std::fill_n (broadcast + 4 * k, 4, work[k]);
                for (; n + 4 <= count; n += 4)
                    driveUpsampleFourByFour (broadcast + 4 * n, taps.upTapMajor.data(), out + 4 * n);
                for (; n < count; ++n)
                    driveUpsampleFour (work + n, taps.upTapMajor.data(), out + 4 * n);
            }
            for (; n < count; ++n)
            {
                float lanes[Factor] = {};
                for (int k = 0; k < 16; ++k)
                {
                    const float x = work[n + k];
                    for (int r = 0; r < Factor; ++r)
                        lanes[r] += x * taps.upTapMajor[(size_t) (Factor * k + r)];
                }
                for (int r = 0; r < Factor; ++r)
                    out[Factor * n + r] = lanes[r];
            }

            std::memcpy (history.data(), work + count, sizeof (float) * 15);
        }
    }
}

template <int Factor>
void DriveFlexerModulation::decimate (StereoPort& signal, int count) noexcept
{
    if constexpr (Factor == 1)
    {
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy (signal.getChannel (ch),
                         m_scratch->oversampled[(size_t) ch].data(),
                         sizeof (float) * (size_t) count);
    }
    else
    {
        constexpr int numTaps = 16 * Factor;
        constexpr int kept = numTaps - Factor; // the sub-samples of the 15 samples before the block
        const auto& taps = driveFirTaps<Factor>();
        auto& decimators = Factor == 4 ? m_down4 : m_down2;
#ifdef KESTRELON_DRIVE_PAIR_KERNELS
        if (Factor == 4 && driveHasPairKernels())
        {
            // Per base-rate sample (the 15 before the block first): four left sub-samples, then four right ones.
            float* pair = m_scratch->pairWork.data();
            drivePackSubsamplePairs (decimators[0].history.data(), decimators[1].history.data(), 15, pair);
            drivePackSubsamplePairs (m_scratch->oversampled[0].data(),
                                     m_scratch->oversampled[1].data(),
                                     count,
                                     pair + 8 * 15);
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& history = decimators[(size_t) ch].history;
                for (int k = 0; k < 15; ++k)
                    std::memcpy (history.data() + 4 * k, pair + 8 * (count + k) + 4 * ch, sizeof (float) * 4);
            }
            // The outputs land one sample late: the first is the last block's delayed sum.
            float* outs[2] = { signal.getChannel (0), signal.getChannel (1) };
            float* sums = m_scratch->firWork.data();
            if (driveHasWideKernels())
                driveDecimateWide (pair,
                                   taps.prototypeWide.data(),
                                   taps.prototypePair.data(),
                                   count,
                                   sums,
                                   sums + maxBlockSize);
            else
                driveDecimatePair (pair, taps.prototypePair.data(), count, sums, sums + maxBlockSize);
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& decimator = decimators[(size_t) ch];
                const float* s = sums + ch * maxBlockSize;
                outs[ch][0] = decimator.delayed;
                std::memcpy (outs[ch] + 1, s, sizeof (float) * (size_t) (count - 1));
                decimator.delayed = s[count - 1];
            }
            return;
        }
#endif
        for (int ch = 0; ch < 2; ++ch)
        {
            // Output n is the dot product of the prototype with the sub-samples of samples n - 15 .. n.
            auto& decimator = decimators[(size_t) ch];
            float* work = m_scratch->firWork.data();
            std::memcpy (work, decimator.history.data(), sizeof (float) * (size_t) kept);
            std::memcpy (work + kept,
                         m_scratch->oversampled[(size_t) ch].data(),
                         sizeof (float) * (size_t) (Factor * count));

            float* out = signal.getChannel (ch);
            int n = 0;
            for (; n + 4 <= count; n += 4)
            {
                float sums[4];
                driveDotFour<numTaps, Factor> (work + Factor * n, taps.prototype.data(), sums);
                for (int m = 0; m < 4; ++m)
                {
                    out[n + m] = decimator.delayed;
                    decimator.delayed = sums[m];
                }
            }
            for (; n < count; ++n)
            {
                const float sum = driveDot<numTaps> (work + Factor * n, taps.prototype.data());
                out[n] = decimator.delayed;
                decimator.delayed = sum;
            }
            std::memcpy (decimator.history.data(), work + Factor * count, sizeof (float) * (size_t) kept);
        }
    }
}

//==============================================================================
bool DriveFlexerModulation::needsFullKernel (int style) const noexcept
{
    const auto& inputGain = *m_bandPorts.inputGain;
    const auto& drive = *m_bandPorts.drive;
    const auto& grip = *m_bandPorts.grip;
    const auto& push = *m_bandPorts.push;
    if (inputGain.isVarying() || ! (inputGain[0] == 0.5f))
        return true;
    if (drive.isVarying() || drive[0] > 0.0f)
        return true;
    if (grip.isVarying() || grip[0] > 0.0f)
        return true;
    return style >= 5 && style <= 11 && (push.isVarying() || push[0] > 0.0f);
}

void DriveFlexerModulation::process (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const int count = std::min (numSamples, maxBlockSize);
    // A band group may run this band with the others of its module (or already have).
    if (m_group != nullptr && m_group->processBand (m_groupBand, count))
        return;
    auto& signal = *m_bandPorts.signal;
    processBeforeDcBlocker (signal, count);
    processDcBlocker (signal, count);
    applyOutputGain (signal, count);
}

void DriveFlexerModulation::processBeforeDcBlocker (StereoPort& signal, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const int count = std::min (numSamples, maxBlockSize);
    const auto& drive = *m_bandPorts.drive;

    const int factor = getOversamplingFactor (m_audioMath.getSampleRate());
    if (factor != m_lastFactor)
    {
        // Entering a path whose filters last ran at another rate: their old audio must not come back.
        clearPathHistories (factor);
        m_lastFactor = factor;
    }

    signal.expand (count);

    // Meters.
    {
        float laneMin = drive[0], laneMax = drive[0];
        if (drive.isVarying())
            for (int i = 1; i < count; ++i)
            {
                laneMin = std::min (laneMin, drive[i]);
                laneMax = std::max (laneMax, drive[i]);
            }
        // Eight running extremes side by side (registers rather than one chain of dependent steps), then the
        // extremes of those: the same values as one running pair gives.
        constexpr int width = 8;
        float mins[width], maxs[width];
        std::fill_n (mins, width, signal.getChannel (0)[0]);
        std::fill_n (maxs, width, signal.getChannel (0)[0]);
        float inMin = mins[0], inMax = maxs[0];
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* x = signal.getChannel (ch);
            int i = 0;
#if defined(__SSE__) || defined(_M_X64)
            // minps (x, m) is x < m ? x : m, as std::min (m, x); maxps (x, m) is x > m ? x : m, as std::max (m, x).
            __m128 min0 = _mm_loadu_ps (mins), min1 = _mm_loadu_ps (mins + 4);
            __m128 max0 = _mm_loadu_ps (maxs), max1 = _mm_loadu_ps (maxs + 4);
            for (; i + width <= count; i += width)
            {
                const __m128 a = _mm_loadu_ps (x + i), b = _mm_loadu_ps (x + i + 4);
                min0 = _mm_min_ps (a, min0);
                min1 = _mm_min_ps (b, min1);
                max0 = _mm_max_ps (a, max0);
                max1 = _mm_max_ps (b, max1);
            }
            _mm_storeu_ps (mins, min0);
            _mm_storeu_ps (mins + 4, min1);
            _mm_storeu_ps (maxs, max0);
            _mm_storeu_ps (maxs + 4, max1);
#else
            for (; i + width <= count; i += width)
                for (int k = 0; k < width; ++k)
                {
                    mins[k] = std::min (mins[k], x[i + k]);
                    maxs[k] = std::max (maxs[k], x[i + k]);
                }
#endif
            for (; i < count; ++i)
            {
                inMin = std::min (inMin, x[i]);
                inMax = std::max (inMax, x[i]);
            }
        }
        for (int k = 0; k < width; ++k)
        {
            inMin = std::min (inMin, mins[k]);
            inMax = std::max (inMax, maxs[k]);
        }
        m_meters[0].update (-laneMin);
        m_meters[1].update (laneMax);
        m_meters[2].update (-inMin);
        m_meters[3].update (inMax);
    }

    // Input gain: 0 gives x0.25, 0.5 unity, 1 gives x64.
    {
        const auto& inputGain = *m_bandPorts.inputGain;
        auto gainAt = [&] (int i)
        {
            const float e = 2.0f * (driveReadPort (inputGain, i) - 0.5f);
            return std::exp2 ((std::min (e, 0.0f) * 12.0f + std::max (e, 0.0f) * 36.0f) * 0.166666672f);
        };
        const float constantGain = gainAt (0);
        // A settled unity gain (the default) leaves every sample as it is.
        if (inputGain.isVarying() || constantGain != 1.0f)
            for (int ch = 0; ch < 2; ++ch)
            {
                float* x = signal.getChannel (ch);
                for (int i = 0; i < count; ++i)
                    x[i] *= inputGain.isVarying() ? gainAt (i) : constantGain;
            }
    }

    const int style = m_style.getValueIndex();
    const bool full = needsFullKernel (style);
    switch (factor)
    {
        case 4:
            upsample<4> (signal, count);
            full ? shapeFull<4> (style, count) : shapeLight<4> (style, count);
            decimate<4> (signal, count);
            break;
        case 2:
            upsample<2> (signal, count);
            full ? shapeFull<2> (style, count) : shapeLight<2> (style, count);
            decimate<2> (signal, count);
            break;
        default:
            upsample<1> (signal, count);
            full ? shapeFull<1> (style, count) : shapeLight<1> (style, count);
            decimate<1> (signal, count);
            break;
    }

    processTone (signal, count);
}

void DriveFlexerModulation::applyOutputGain (StereoPort& signal, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    const int count = std::min (numSamples, maxBlockSize);
    // Output gain: 0 gives 1/64, 0.5 unity, 1 gives x4.
    const auto& outputGain = *m_bandPorts.outputGain;
    auto outputGainAt = [&] (int i)
    {
        const float e = 2.0f * (driveReadPort (outputGain, i) - 0.5f);
        return std::exp2 ((std::min (e, 0.0f) * 36.0f + std::max (e, 0.0f) * 12.0f) * 0.166666672f);
    };
    const float constantOutputGain = outputGainAt (0);
    if (! outputGain.isVarying() && constantOutputGain == 1.0f)
        return;
    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = signal.getChannel (ch);
        for (int i = 0; i < count; ++i)
            x[i] *= outputGain.isVarying() ? outputGainAt (i) : constantOutputGain;
    }
}

void DriveFlexerModulation::processTone (StereoPort& signal, int count) noexcept
{
    const auto& tone = *m_bandPorts.tone;
    const auto& drive = *m_bandPorts.drive;

    if ((! tone.isVarying() && tone[0] == 0.5f) || (! drive.isVarying() && drive[0] == 0.0f))
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float lastSample = signal.getChannel (ch)[count - 1];
            m_toneLowState[(size_t) ch] = lastSample;
            m_toneHighState[(size_t) ch] = lastSample;
        }
        return;
    }

    const float sampleRate = m_audioMath.getSampleRateFloat();
    float lastTone = 0.0f, lowG = 0.0f, highG = 0.0f, mix = 0.0f;
    bool haveCoefficients = false;
    float* left = signal.getChannel (0);
    float* right = signal.getChannel (1);

    for (int i = 0; i < count; ++i)
    {
        const float t = driveReadPort (tone, i);
        if (! haveCoefficients || ! driveSameBits (t, lastTone))
        {
            lowG = driveToneCoefficient (std::min (0.95f, 1.8f * t + 0.05f), sampleRate);
            highG = driveToneCoefficient (std::max (0.05f, 1.8f * t - 0.85f), sampleRate);
            mix = std::clamp (20.0f * t - 9.5f, 0.0f, 1.0f);
            lastTone = t;
            haveCoefficients = true;
        }
        const float amount = 2.0f * std::abs (mix - 0.5f) * driveReadPort (drive, i);

        float* samples[2] = { left + i, right + i };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = *samples[ch];
            float& sLow = m_toneLowState[(size_t) ch];
            float& sHigh = m_toneHighState[(size_t) ch];
            const float v = (x - sLow) * lowG;
            const float lp = sLow + v;
            sLow = lp + v;
            const float u = (x - sHigh) * highG;
            const float lp2 = sHigh + u;
            sHigh = lp2 + u;
            const float hp = x - lp2;
            const float filtered = lp + mix * (hp - lp);
            *samples[ch] = x + amount * (filtered - x);
        }
    }
}

float DriveFlexerModulation::dcBlockerCoefficient() const noexcept
{
    const float w = 10.0f / m_audioMath.getSampleRateFloat();
    float g = w >= 0.0f ? std::tan (juce::MathConstants<float>::pi * std::min (0.4999f, w)) : 0.0f;
    g = std::max (g, 0.0f);
    return g / (1.0f + g);
}

void DriveFlexerModulation::processDcBlocker (StereoPort& signal, int count) noexcept
{
    const float coefficient = dcBlockerCoefficient();
    // Both channels in one loop, so that their two recursions overlap.
    float* left = signal.getChannel (0);
    float* right = signal.getChannel (1);
    float sl = m_dcState[0], sr = m_dcState[1];
    for (int i = 0; i < count; ++i)
    {
        const float vl = (left[i] - sl) * coefficient;
        const float vr = (right[i] - sr) * coefficient;
        const float lpl = sl + vl;
        const float lpr = sr + vr;
        sl = lpl + vl;
        sr = lpr + vr;
        left[i] -= lpl;
        right[i] -= lpr;
    }
    m_dcState[0] = sl;
    m_dcState[1] = sr;
}

namespace
{
/** The DC blockers of Bands bands side by side: lane 2 b + c is band b's channel c, and each lane takes exactly the
    steps of `DriveFlexerModulation::processDcBlocker`'s loop, so that the recursions of every band overlap. */
template <int Bands>
void driveBlockDcTogether (DriveFlexerModulation* const* bands, StereoPort* const* signals, int count) noexcept
{
    constexpr int lanes = 2 * Bands;
    float* x[lanes];
    float state[lanes];
    float coefficient[lanes];
    for (int b = 0; b < Bands; ++b)
        for (int c = 0; c < 2; ++c)
        {
            x[2 * b + c] = signals[b]->getChannel (c);
            state[2 * b + c] = bands[b]->getDcState (c);
            coefficient[2 * b + c] = bands[b]->dcBlockerCoefficient();
        }
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < lanes; ++k)
        {
            const float v = (x[k][i] - state[k]) * coefficient[k];
            const float lp = state[k] + v;
            state[k] = lp + v;
            x[k][i] -= lp;
        }
    for (int b = 0; b < Bands; ++b)
        for (int c = 0; c < 2; ++c)
            bands[b]->setDcState (c, state[2 * b + c]);
}
} // namespace

void DriveFlexerModulation::blockDcTogether (DriveFlexerModulation* const* bands,
                                             StereoPort* const* signals,
                                             int numBands,
                                             int count) noexcept
{
    if (count <= 0)
        return;
    count = std::min (count, maxBlockSize);
    switch (numBands)
    {
        case 3:
            driveBlockDcTogether<3> (bands, signals, count);
            break;
        case 2:
            driveBlockDcTogether<2> (bands, signals, count);
            break;
        case 1:
            bands[0]->processDcBlocker (*signals[0], count);
            break;
        default:
            break;
    }
}

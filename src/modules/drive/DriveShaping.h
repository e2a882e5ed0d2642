#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

/** The numeric building blocks and the per-sample curves of the Drive module's twelve shaping styles.

    Everything here is a pure function in single precision (the anti-aliased clip styles compute their antiderivative
    quotients in double precision). The kernels of `DriveFlexerModulation` compute the per-sample quantities once per
    base-rate sample and apply a curve to every oversampled sub-sample of that sample. Any thread; no allocation. */
// The curves run in registers of 4, 8 or 16 lanes, depending on the processor, and give the same bits in each: a
// product and a sum are never contracted into one rounding, even where the processor offers it.
#if defined(__clang__)
    #pragma float_control(push)
    #pragma clang fp contract(off)
#endif

namespace DriveShaping
{
/** Base-2 logarithm by exponent split and a quartic in the mantissa; 0 gives -127. */
inline float fastLog2 (float r) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (r);
    const auto exponent = (float) ((int) ((bits >> 23) & 0xffu) - 127);
    const auto m = std::bit_cast<float> ((bits & 0x007fffffu) | 0x3f800000u);
    return exponent
           + (m - 1.0f)
                 * ((((0.0596515499f * m - 0.465725631f) * m + 1.48116648f) * m - 2.52074957f) * m + 2.88827038f);
}

/** 2 to the power L by a cubic in the fraction; L is clamped to [-126.99999237, 129]. */
inline float fastExp2 (float l) noexcept
{
    l = std::clamp (l, -126.99999237f, 129.0f);
    const float n = std::nearbyint (l - 0.5f); // ties to even in the default rounding mode
    const float f = l - n;
    const auto exponentBits = (std::uint32_t) ((int) n + 127) & 0xffu;
    const float scale = std::bit_cast<float> (exponentBits << 23);
    return scale * (((0.0780245215f * f + 0.226067156f) * f + 0.695833564f) * f + 0.999925196f);
}

/** 2 at accent 0, 1 at 0.5, 0.5 at 1: how strongly Accent lets a higher drive raise the level. */
inline float accentFactor (float a) noexcept
{
    return std::max (0.5f, (2.0f - 2.0f * a) + -0.5f) + std::min (0.5f, 1.0f - a);
}

/** The level compensation for a drive gain: 1 at gain 1, falling as the gain grows; k sets how quickly. */
inline float levelCompensation (float gain, float k) noexcept
{
    const float x = gain * k - k;
    const float log1 = std::log (x + 1.0f);
    return 1.0f / (((std::atan (x) - log1) * 0.8f + log1) / k + 1.0f);
}

/** The logarithmic variant used by Saw Fold and Extreme Fold: 1 / (1 + ln(gain k - k + 1) / k). */
inline float logCompensation (float gain, float k) noexcept
{
    return 1.0f / (std::log ((gain * k - k) + 1.0f) / k + 1.0f);
}

/** The compensation constant 0.23 / (w x accentFactor(a)) for a style weight w. */
inline float compensationConstant (float weight, float accent) noexcept
{
    return 0.23f / (weight * accentFactor (accent));
}

/** The rational tanh approximation: exactly -1 and 1 at -3 and 3, slope 1 at 0. */
inline float rationalTanh (float v) noexcept
{
    const float t = std::clamp (v, -3.0f, 3.0f);
    const float t2 = t * t;
    return std::clamp (t * (t2 + 27.0f) / (9.0f * t2 + 27.0f), -1.0f, 1.0f);
}

/** The antiderivative of the clip to [-1, 1]: v squared over 2 inside, |v| - 0.5 outside. */
inline double clipAntiderivative (double v) noexcept
{
    return 0.5 * std::min (1.0, v * v) + std::max (1.0, std::abs (v)) - 1.0;
}

/** One anti-aliased step of the clip to [-1, 1] from the previous value `history` to `y` (both already scaled): the
    mean of the clip over the segment, cross-faded towards the plain clip when the step is tiny. Updates the history. */
inline float antiAliasedClip (float y, double& history) noexcept
{
    const double yd = (double) y;
    const double step = yd - history;
    const double clipped = y < -1.0f ? -1.0 : std::min (1.0, yd);
    const double mean = step == 0.0 ? clipped : (clipAntiderivative (yd) - clipAntiderivative (history)) / step;
    const float weight = 1.0f / (std::abs ((float) step) * 10000.0f + 1.0f);
    history = yd;
    return (float) mean + weight * ((float) clipped - (float) mean);
}

/** Soft Clip: the asymmetric rational clipper of an already gained value y (slope 1 at 0, limits 1.5 and -1). */
inline float softClip (float y) noexcept
{
    const float lo = std::min (y, 0.0f);
    const float hi = std::max (y, 0.0f);
    const float lo2 = lo * lo;
    const float lo3 = lo2 * lo;
    const float lo4 = lo2 * lo2;
    const float lo5 = lo4 * lo;
    const float s = (((std::copysign (lo2, lo) + lo) + lo3) + std::copysign (lo4, lo)) + lo5 + 0.666666687f * hi;
    const float z = s / (std::abs (s) + 1.0f);
    return 1.5f * std::max (z, 0.0f) + std::min (z, 0.0f);
}

/** Smooth Clip's knee curve for a gained value y with knee t, r2 = (1 - t)^2 and r2x = 2 (1 - t). */
inline float smoothClip (float y, float t, float r2, float r2x) noexcept
{
    const float m = std::abs (y);
    if (m < t)
        return y;
    return std::copysign (std::abs (1.0f - r2 / ((m + r2x) - 1.0f)), y);
}

/** Hard Square's curve for one sub-sample s with the channel's history and amount b = drive squared. */
inline float hardSquare (float s, double& history, float b) noexcept
{
    const float square = antiAliasedClip (10000.0f * s, history);
    const float v = std::clamp (square * b + s, -3.0f, 3.0f);
    const float v2 = v * v;
    return std::clamp (v * (v2 + 27.0f) / (9.0f * v2 + 27.0f), -1.0f, 1.0f);
}

/** The smoothed magnitude-and-ceiling curve of Soft Rectify, in [0, 1]. */
inline float softRectifyCurve (float u) noexcept
{
    const float h = u * rationalTanh (3.0f * u);
    const float h3 = h * h * h;
    const float h5 = h3 * h * h;
    return rationalTanh (0.217f * h5 + (0.3324f * h3 + h));
}

/** Skew Fold's curve: pre-saturation, then four passes of the folding map s -> 4 s (|s| - 1); odd, within [-1, 1]. */
inline float skewFold (float z) noexcept
{
    const float w = 1.0098f * z;
    const float w3 = w * w * w;
    const float w5 = w3 * w * w;
    const float t = rationalTanh (0.217f * w5 + (0.3324f * w3 + w));
    float r = 2.0f * (0.990295172f * t);
    for (int pass = 0; pass < 3; ++pass)
        r = 2.0f * (r - 2.0f * (1.5f * r - 0.5f * r * std::abs (r)));
    return r - 2.0f * (1.5f * r - 0.5f * r * std::abs (r));
}

/** sin x without branches or calls, so that a loop over it runs several values per instruction: x less the nearest
    multiple k pi (pi in three parts, the first two short enough that their products with k are exact for the k that
    a fold meets), the sine of that remainder from its Taylor series up to the 11th power, negated for odd k. Within
    2e-7 of the sine while |x| stays below 1000 (1.1e-6 below 20000); the result stays within [-1, 1] for any finite
    x. */
inline float foldSine (float x) noexcept
{
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer, held in the low bits
    const float shifted = x * 0.318309873f + roundingShift;
    const float k = shifted - roundingShift;
    float r = ((x - k * 3.140625f) - k * 9.67502594e-4f) - k * 1.50995803e-7f;
    r = std::clamp (r, -1.57079637f, 1.57079637f);
    const float r2 = r * r;
    const float p = ((((((-2.50521084e-8f * r2 + 2.75573192e-6f) * r2 - 1.98412698e-4f) * r2 + 8.33333333e-3f) * r2
                       - 1.66666667e-1f)
                      * r2)
                     * r)
                    + r;
    const std::uint32_t odd = std::bit_cast<std::uint32_t> (shifted) << 31;
    return std::bit_cast<float> (std::bit_cast<std::uint32_t> (p) ^ odd);
}

/** Sine Fold's curve: linear inside [-1, 1], a sine beyond; without branches (see foldSine). */
inline float sineFold (float u) noexcept
{
    const float s = u > 1.0f ? 1.0f : -1.0f;
    const float folded = s + foldSine (u - s);
    return std::abs (u) <= 1.0f ? u : folded;
}

/** The triangle of period 1 whose lobes lie on the side of the sign of t. */
inline float triangleWave (float t) noexcept
{
    const float s = std::signbit (t) ? -1.0f : 1.0f;
    return s - std::abs (2.0f * (t - std::floor (t)) - 1.0f) * s;
}

/** One Extreme Fold sub-sample: A the fold gain, B the square share, c the compensation. */
inline float extremeFold (float x, float a, float b, float c) noexcept
{
    constexpr float foldScale = 3.07f;
    constexpr float reciprocal = 0.325732917f;
    float y = (rationalTanh (10.0f * x) * b + x) * a * reciprocal;
    float w = 0.0f;
    for (int pass = 0; pass < 3; ++pass)
    {
        const float v = rationalTanh (y * 0.21f * y * y + y) * foldScale;
        w = v - v * 0.15f * v * v;
        y = w * a * reciprocal;
    }
    return w * c;
}
} // namespace DriveShaping

#if defined(__clang__)
    #pragma float_control(pop)
#endif

#pragma once

#include <cstdint>

/** The filter models' cutoff ratio exp (v ln 1024) = 2^(10 v) of the left and right cutoff values at once, without
    the C library's exponential. Inline and allocation free. */
namespace CutoffRatios
{
typedef double DoublePair __attribute__ ((vector_size (16)));
typedef std::int64_t IntegerPair __attribute__ ((vector_size (16)));

/** 10 v limited to +-limit, split into the integer n nearest to it, held in the low bits of `shifted` (n plus the
    rounding shift, 1.5 x 2^52 in double or 1.5 x 2^23 in single precision), and the remainder times ln 2, x. */
template <typename V, typename S>
inline void splitExponent (V values, S limit, S roundingShift, V& shifted, V& x) noexcept
{
    V e = values * static_cast<S> (10);
    e = e < -limit ? V{} - limit : e;
    e = e > limit ? V{} + limit : e;
    shifted = e + roundingShift;
    const V n = shifted - roundingShift;
    x = (e - n) * static_cast<S> (0.6931471805599453);
}

/** exp (v ln 1024) = 2^(10 v) for two cutoff values at once, in double: 2^n times 2^f, n the integer nearest to 10 v
    (limited to +-1000) and |f| <= 0.5, with 2^f = e^(f ln 2) from its Taylor series up to the 13th power. The
    relative error stays below 1e-15, far under the single-precision rounding that the angle goes through next. */
inline DoublePair of (float left, float right) noexcept
{
    // Adding 1.5 x 2^52 rounds to an integer, which then sits in the low bits of the sum.
    constexpr double roundingShift = 6755399441055744.0;
    DoublePair shifted, x;
    splitExponent (DoublePair{ static_cast<double> (left), static_cast<double> (right) },
                   1000.0,
                   roundingShift,
                   shifted,
                   x);
    // The sum of x^j / j! for j = 0 .. 13 in pairs, then pairs of pairs (Estrin), so that few steps wait on each other.
    const DoublePair x2 = x * x;
    const DoublePair x4 = x2 * x2;
    const DoublePair x8 = x4 * x4;
    const DoublePair q0 = 1.0 + x, q1 = 0.5 + x * (1.0 / 6.0), q2 = 1.0 / 24.0 + x * (1.0 / 120.0),
                     q3 = 1.0 / 720.0 + x * (1.0 / 5040.0), q4 = 1.0 / 40320.0 + x * (1.0 / 362880.0),
                     q5 = 1.0 / 3628800.0 + x * (1.0 / 39916800.0), q6 = 1.0 / 479001600.0 + x * (1.0 / 6227020800.0);
    const DoublePair low = (q0 + q1 * x2) + (q2 + q3 * x2) * x4;
    const DoublePair high = (q4 + q5 * x2) + q6 * x4;
    const DoublePair p = low + high * x8;
    const IntegerPair exponent = ((IntegerPair) shifted - (IntegerPair) (DoublePair{} + roundingShift)) + 1023;
    return p * (DoublePair) (exponent << 52);
}

} // namespace CutoffRatios

#include "dsp/HalfBandAllpassDesign.h"

#include <cmath>
#include <cstdint>

namespace HalfBandAllpassDesignDetail
{
constexpr double pi = 3.141592653589793;
constexpr double smallestTerm = 1.0e-100;

/** q^m by square-and-multiply over the bits of m, starting from 1. */
double integerPower (double q, std::uint32_t m) noexcept
{
    double result = 1.0;
    double square = q;
    while (m != 0)
    {
        if ((m & 1u) != 0)
            result *= square;
        m >>= 1;
        if (m != 0)
            square *= square;
    }
    return result;
}
} // namespace HalfBandAllpassDesignDetail

void designHalfBandAllpassCoefficients (double* out, int n)
{
    using namespace HalfBandAllpassDesignDetail;
    if (out == nullptr || n < 1)
        return;

    const auto transition = (double) 0.49f;
    const double k = std::pow (std::tan ((1.0 - 2.0 * transition) * pi / 4.0), 2.0);
    const double r = std::pow (1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - r) / (1.0 + r);
    const double e2 = e * e;
    const double e4 = e2 * e2;
    const double q = e * (((150.0 * e4 + 15.0) * e4 + 2.0) * e4 + 1.0);
    const double q4 = std::pow (q, 0.25);
    const auto order = (double) (2 * n + 1);

    for (int i = 0; i < n; ++i)
    {
        const std::int32_t c = i + 1;

        double numerator = 0.0;
        for (std::int32_t j = 0;; ++j)
        {
            const double sign = (j & 1) == 0 ? 1.0 : -1.0;
            const double term = sign * integerPower (q, (std::uint32_t) (j * (j + 1)))
                                * std::sin ((double) ((2 * j + 1) * c) * pi / order);
            numerator += term;
            if (std::abs (term) <= smallestTerm)
                break;
        }

        double denominator = 0.0;
        for (std::int32_t j = 1;; ++j)
        {
            const double sign = (j & 1) == 1 ? -1.0 : 1.0;
            const double term =
                sign * integerPower (q, (std::uint32_t) (j * j)) * std::cos ((double) (2 * c * j) * pi / order);
            denominator += term;
            if (std::abs (term) <= smallestTerm)
                break;
        }

        const double w = numerator * q4 / (denominator + 0.5);
        const double w2 = w * w;
        const double x = std::sqrt ((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
        out[i] = (1.0 - x) / (1.0 + x);
    }
}

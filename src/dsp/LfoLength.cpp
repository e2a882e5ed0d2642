#include "dsp/LfoLength.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace
{
constexpr LfoLengthFraction reduced (int num, int den) noexcept
{
    const int divisor = std::gcd (num, den);
    return { num / divisor, den / divisor };
}

constexpr LfoLengthFraction triplet (int num, int den) noexcept
{
    return reduced (num * 2, den * 3);
}

constexpr LfoLengthFraction dotted (int num, int den) noexcept
{
    return reduced (num * 3, den * 2);
}

constexpr std::array<LfoLengthFraction, numLfoLengths> lengths{
    reduced (1, 128), reduced (1, 64), reduced (1, 32), triplet (1, 16), reduced (1, 16), dotted (1, 16),
    triplet (1, 8),   reduced (1, 8),  dotted (1, 8),   triplet (1, 4),  reduced (1, 4),  dotted (1, 4),
    triplet (1, 2),   reduced (1, 2),  reduced (3, 4),  reduced (1, 1),  reduced (3, 2),  reduced (2, 1),
    reduced (3, 1),   reduced (4, 1),  reduced (8, 1),  reduced (16, 1), reduced (32, 1)
};
} // namespace

LfoLengthFraction getLfoLength (int value) noexcept
{
    return lengths[static_cast<std::size_t> (std::clamp (value, 0, numLfoLengths - 1))];
}

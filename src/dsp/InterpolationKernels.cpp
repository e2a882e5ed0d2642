#include "dsp/InterpolationKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace InterpolationKernels
{
namespace
{
constexpr double kernelPi = 3.14159265358979323846;

SincTable buildSinc (int zeroCrossings, std::uint32_t stepBits, std::uint32_t inverseBits)
{
    SincTable table{ zeroCrossings, floatFromBits (stepBits), floatFromBits (inverseBits), {}, {}, {}, {} };
    for (std::size_t i = 0; i < table.entries.size(); ++i)
    {
        const double x = (double) table.step * (double) i;
        table.entries[i] = x == 0.0 ? 1.0f : (float) (std::sin (x) / x);
    }
    fillPairs (table.entries.data(), (int) table.entries.size(), table.pairs.data());
    for (std::size_t i = 0; i + 1 < table.entries.size(); ++i)
    {
        table.pairEntries[i] = table.pairs[2 * i];
        table.pairDifferences[i] = table.pairs[2 * i + 1];
    }
    return table;
}

} // namespace

float floatFromBits (std::uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void fillPairs (const float* entries, int count, float* pairs) noexcept
{
    for (int i = 0; i + 1 < count; ++i)
    {
        pairs[2 * i] = entries[i];
        pairs[2 * i + 1] = entries[i + 1] - entries[i];
    }
}

float HalfWindow::atKernelPosition (float t) const noexcept
{
    return atIndex (std::abs (t - 0.5f) * lookupScale);
}

const SincTable& wide()
{
    static const SincTable table = buildSinc (33, 0x3DCF585Au, 0x411E0939u);
    return table;
}

const SincTable& narrow()
{
    static const SincTable table = buildSinc (18, 0x3D6231D6u, 0x4190DDCAu);
    return table;
}

const HalfWindow& halfWindow()
{
    static const HalfWindow window = []
    {
        HalfWindow w{};
        for (int i = 0; i < 1024; ++i)
        {
            const double n = 1024.0 + i;
            w.entries[(std::size_t) i] = (float) (0.35875 - 0.48829 * std::cos (2.0 * kernelPi * n / 2047.0)
                                                  + 0.14128 * std::cos (4.0 * kernelPi * n / 2047.0)
                                                  - 0.01168 * std::cos (6.0 * kernelPi * n / 2047.0));
        }
        w.entries[1024] = w.entries[1025] = 0.0f;
        fillPairs (w.entries.data(), (int) w.entries.size(), w.pairs.data());
        return w;
    }();
    return window;
}
} // namespace InterpolationKernels

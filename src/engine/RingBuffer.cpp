#include "engine/RingBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Tables
{
    std::array<float, 1025> sinc{};
    std::array<float, 1026> window{};

    Tables()
    {
        for (int i = 0; i < (int) sinc.size(); ++i)
        {
            const double x = i * 33.0 * pi / 1024.0;
            sinc[(size_t) i] = i == 0 ? 1.0f : (float) (std::sin (x) / x);
        }
        for (int j = 0; j < 1024; ++j)
        {
            const double p = 1024.0 + j;
            window[(size_t) j] =
                (float) (0.35875 - 0.48829 * std::cos (2.0 * pi * p / 2047.0)
                         + 0.14128 * std::cos (4.0 * pi * p / 2047.0) - 0.01168 * std::cos (6.0 * pi * p / 2047.0));
        }
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

template <size_t N>
float interpolate (const std::array<float, N>& table, float index) noexcept
{
    if (! (index >= 0.0f))
        index = 0.0f;
    const auto last = (float) (N - 1);
    if (index >= last)
        return table[N - 1];
    const auto i = (size_t) index;
    const auto f = index - (float) i;
    return table[i] + (table[i + 1] - table[i]) * f;
}
} // namespace

float RingBuffer::sincAt (float argument) noexcept
{
    return interpolate (tables().sinc, std::abs (argument) * 9.877251625061035f);
}

float RingBuffer::windowAt (float position) noexcept
{
    return interpolate (tables().window, std::abs (position) * 2048.0f);
}

float RingBuffer::computeGain (int numTaps)
{
    if (numTaps < 0)
        return 1.0f;

    const int half = numTaps / 2;
    double sum = 0.0;
    for (int k = 0; k <= numTaps; ++k)
    {
        const auto s = sincAt ((float) (k - half) * (float) pi);
        const auto u = numTaps > 0 ? (float) k / (float) numTaps : 0.0f;
        const auto w = windowAt (std::min (u, 1.0f) - 0.5f);
        sum += (double) s * (double) w;
    }
    return sum != 0.0 ? (float) (1.0 / sum) : 1.0f;
}

RingBuffer::RingBuffer (int frames, int channels)
{
    int size = 1;
    while (size < frames && size < (1 << 30))
        size <<= 1;

    m_size = size;
    m_mask = size - 1;
    m_left.assign ((size_t) size, 0.0f);
    if (channels > 1)
        m_right.assign ((size_t) size, 0.0f);

    silentCount = (std::uint32_t) size;
    gain = computeGain (taps);
}

#include "dsp/GaussianNoiseGenerator.h"

#include <cmath>

void GaussianNoiseGenerator::fill (std::uint32_t seed) noexcept
{
    std::uint32_t t = seed;
    int draws = 0;
    const auto uniform = [&t, &draws]
    {
        t = 214013u * t + 2531011u;
        ++draws;
        return (float) (std::int32_t) t * 4.656612873077393e-10f; // 2^-31
    };

    m_readIndex = 0;
    for (std::size_t k = 0; k < 4; ++k)
    {
        for (;;)
        {
            const float u1 = uniform();
            const float u2 = uniform();
            const float s = u1 * u1 + u2 * u2;
            if (s >= 1.0f || s == 0.0f)
                continue;
            const float m = std::sqrt (-2.0f * std::log (s) / s);
            m_values[2 * k] = u1 * m * sigma;
            m_values[2 * k + 1] = u2 * m * sigma;
            break;
        }
    }
    m_state = t;
    m_lastDraws = draws;
}

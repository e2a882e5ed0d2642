#include "ui/wave/WaveCurveSampler.h"

#include "dsp/NextWaveYProvider.h"

#include <cmath>

void WaveCurveSampler::setPoints (std::span<const WavePoint> points, const NextWaveYProvider* next) noexcept
{
    m_constant = true;
    m_value = 0.0f;
    if (points.empty())
        return;
    const auto first = points.front().y;
    auto renders = false;
    for (const auto& p : points)
        renders = renders || p.y != first;
    if (! renders && next != nullptr)
    {
        const auto end = next->getNextY (points);
        renders = std::isnan (end) || end != first;
    }
    m_value = first;
    if (! renders)
        return;
    m_constant = false;
    m_spline.setPoints (points, 1, next);
}

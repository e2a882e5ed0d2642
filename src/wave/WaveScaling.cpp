#include "wave/WaveScaling.h"

#include "wave/WaveStateModel.h"

#include <limits>

std::unique_ptr<WaveStateModel> makeScaledWave (const WaveStateModel& wave, float low, float high)
{
    auto lowest = std::numeric_limits<float>::max();
    auto highest = -lowest;

    for (const auto& point : wave.getPoints())
    {
        lowest = std::min (lowest, point->y);
        highest = std::max (highest, point->y);
    }

    if (wave.getPoints().empty())
        lowest = highest = 0.0f;

    const auto span = highest - lowest;
    const auto target = high - low;

    if (span == 0.0f || target == 0.0f || span == target)
        return {};

    auto scaled = WaveStateModel::createEmpty();
    const auto factor = target / span;

    for (const auto& point : wave.getPoints())
    {
        const auto y = juce::jlimit (-1.0f, 1.0f, (point->y - lowest) * factor + low);
        scaled->getWaveModifier().addPoint (point->x, y, point->factor, {});
    }

    return scaled;
}

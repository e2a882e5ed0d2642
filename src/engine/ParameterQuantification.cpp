#include "engine/ParameterQuantification.h"

#include <algorithm>

namespace ParameterQuantification
{
int Cubase::valueToStep (int numberOfSteps, float value) const
{
    const auto step = (int) ((float) (numberOfSteps - 1) * value + 0.5f);
    return std::min (numberOfSteps - 1, step);
}

float Cubase::stepToValue (int index, int numberOfSteps) const
{
    return numberOfSteps < 2 ? 0.0f : (float) index / (float) (numberOfSteps - 1);
}

const Cubase& Cubase::getInstance() noexcept
{
    static const Cubase instance;
    return instance;
}
int Legacy::valueToStep (int numberOfSteps, float value) const
{
    // Stored values come from documents: keep the product inside int range before truncating.
    const auto scaled = std::clamp ((value + 0.00001f) * (float) numberOfSteps, -1.0e9f, 1.0e9f);
    return std::min (numberOfSteps - 1, (int) scaled);
}

float Legacy::stepToValue (int index, int numberOfSteps) const
{
    return index == numberOfSteps - 1 ? 1.0f : (float) index / (float) numberOfSteps;
}

const Legacy& Legacy::getInstance() noexcept
{
    static const Legacy instance;
    return instance;
}
} // namespace ParameterQuantification

#include "engine/ParameterQuantification.h"

#include <algorithm>
#include <cmath>

namespace ParameterQuantification
{
namespace
{
/** Truncation toward zero of a scaled stored value, kept inside int range (stored values come from documents and
    hosts); a value that is not a number reads as step 0. */
int quantificationTruncate (float scaled)
{
    if (std::isnan (scaled))
        return 0;
    return (int) std::clamp (scaled, -1.0e9f, 1.0e9f);
}
} // namespace

int Cubase::valueToStep (int numberOfSteps, float value) const
{
    const auto step = quantificationTruncate ((float) (numberOfSteps - 1) * value + 0.5f);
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
    return std::min (numberOfSteps - 1, quantificationTruncate ((value + 0.00001f) * (float) numberOfSteps));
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

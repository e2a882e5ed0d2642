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
} // namespace ParameterQuantification

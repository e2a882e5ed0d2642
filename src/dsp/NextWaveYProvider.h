#pragma once

#include "wave/WavePoint.h"

#include <span>

/** Gives the value a wave must end on (at x = one period) instead of wrapping round
    to its own start: the start of the wave that follows it. */
class NextWaveYProvider
{
public:
    virtual ~NextWaveYProvider() = default;

    /** The end value for the given points; may be NaN when there is none. */
    virtual float getNextY (std::span<const WavePoint> points) const = 0;
};

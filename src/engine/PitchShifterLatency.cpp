#include "engine/PitchShifterLatency.h"

#include <algorithm>
#include <cmath>

int PitchShifterLatency::extraDelayFor (int mode, int detectorDelay) noexcept
{
    return usesDetectorDelay (mode) ? detectorDelay : 0;
}

bool PitchShifterLatency::alignPsola (Psola& psola, int e) noexcept
{
    if (psola.extraDelay == e)
        return false;

    psola.extraDelay = e;
    const int g = psola.grainLength;
    const int w = psola.fixedOffset;
    const int periods = static_cast<int> (std::ceil (2.0 * static_cast<double> (psola.maxPeriod)));
    const int length = std::max (e + 7 + w + g, periods + e);

    psola.writeDelay = length - w;
    psola.totalDelay = length;
    psola.bufferDelay = length;
    psola.grainStartOffset = std::max (0, length - static_cast<int> (g * 0.6666666666666666));
    return true;
}

bool PitchShifterLatency::alignWsola (Wsola& wsola, int e) noexcept
{
    if (wsola.extraDelay == e)
        return false;
    wsola.extraDelay = e;
    return true;
}

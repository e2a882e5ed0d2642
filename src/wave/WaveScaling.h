#pragma once

#include <memory>

class WaveStateModel;

/** A copy of the wave whose values are stretched onto `low`..`high`: the lowest point goes to `low`,
    the highest to `high`, values beyond -1..1 are clamped. Empty (use the wave unscaled) when there is
    nothing to stretch: a flat wave, a wave without points, `low` equal to `high`, or a wave that spans
    the same width already (whatever its offset). The wave editor uses it so a pasted or clicked wave
    keeps the value range of the wave it replaces. Message thread.
*/
std::unique_ptr<WaveStateModel> makeScaledWave (const WaveStateModel& wave, float low, float high);

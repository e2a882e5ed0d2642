#pragma once

#include "core/JuceHeaders.h"
#include "wave/WavePoint.h"

#include <vector>

/** Checks the points of a wave that comes from outside (a state document, a compressed wave) before
    a wave takes them, so the renderer never sees points it cannot play. Any thread.
*/
namespace WavePointChecks
{
/** The most points a wave may hold. */
inline constexpr int maxPoints = 500;

/** Repairs the values in place and returns one message per kind of repair: points beyond the limit
    are dropped, x is clamped to 0..8192, y to -1..1 (a NaN becomes 0), factor to 1..3, and points
    out of x order are reported (the wave sorts them, keeping the order of equal positions).
    Returns nothing when the points were already sound.
*/
juce::StringArray repair (std::vector<WavePoint>& points);
} // namespace WavePointChecks

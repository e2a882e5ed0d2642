#pragma once

namespace Math
{
/** One cubic piece between two table entries: the value at fraction t in [0, 1) is
    ((a3 * t + a2) * t + a1) * t + a0. */
struct CubicSegment
{
    float a3 = 0.0f;
    float a2 = 0.0f;
    float a1 = 0.0f;
    float a0 = 0.0f;

    float valueAt (float t) const noexcept { return ((a3 * t + a2) * t + a1) * t + a0; }
};
} // namespace Math

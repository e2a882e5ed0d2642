#pragma once

#include "wave/WavePoint.h"

#include <array>
#include <span>

class NextWaveYProvider;

/** The curve that a drawn wave's points describe: a uniform cubic B-spline in both x
    and y whose control points are the wave's points, each repeated by its corner
    factor (soft once, medium twice, hard three times, so a hard point is a corner the
    curve passes through). Without an end-value provider the curve is periodic.

    Used by the audio side to render wave tables and by the wave editor to draw the
    same shape. A value type; no allocation. Any thread, one user at a time.
*/
class WaveSpline
{
public:
    /** The most points a wave may have; further points are ignored. */
    static constexpr int maxPoints = 500;

    /** 500 points repeated three times, six wrap-around points and spare room. */
    static constexpr int capacity = 1509;

    /** Builds the control points for the points (in x order) with x multiplied by scale;
        the period is 8,192 * scale. Factors outside 1..3 count as the nearest one. */
    void setPoints (std::span<const WavePoint> points, int scale, const NextWaveYProvider* provider) noexcept;

    /** Writes values[i] for the integer positions 0 .. n - 1 that some segment covers;
        the others keep their content. Writes nothing with fewer than four control points. */
    void render (float* values, int n) const noexcept;

    /** The curve's value at integer position x; 0 when no segment covers x. */
    float valueAt (int x) const noexcept;

    int getNumControlPoints() const noexcept { return m_count; }
    int getControlX (int index) const noexcept { return m_x[static_cast<std::size_t> (index)]; }
    float getControlY (int index) const noexcept { return m_y[static_cast<std::size_t> (index)]; }

private:
    void append (int x, float y) noexcept;

    int m_count = 0;
    std::array<int, capacity> m_x{};
    std::array<float, capacity> m_y{};
};

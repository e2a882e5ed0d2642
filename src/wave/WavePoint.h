#pragma once

/** One point of a drawn wave. A plain value type; its field names are also the
    member names a saved wave uses.

    The period has `waveSize` steps, so `x` runs from 0 to 8192; `y` runs from -1
    to 1; `factor` is the corner type (1 soft, 2 medium, 3 hard). Producers keep
    these ranges; the type itself does not clamp. Any thread.
*/
struct WavePoint
{
    static constexpr int waveSize = 8192;
    static constexpr int soft = 1;
    static constexpr int medium = 2;
    static constexpr int hard = 3;

    int x = 0;
    float y = 0.0f;
    int factor = soft;

    /** Equal when x and factor are equal and y compares equal as a float (NaN never does). */
    friend bool operator== (const WavePoint& a, const WavePoint& b) noexcept
    {
        return a.x == b.x && a.factor == b.factor && a.y == b.y;
    }
};

#pragma once

#include "dsp/Wave.h"

#include <vector>

/** A `Wave` that also publishes the cubic segments for interpolated reading and,
    where asked, the positions of vertical steps (so no segment smears a step) and
    the bottom points that the Reverb module's tables mark.

    Audio thread: no allocation (the lists are reserved when they are created).
*/
class WaveCubic : public Wave
{
public:
    using Wave::Wave;

    /** Turns jump-position computing on or off; creates the target's list when needed.
        Message thread. */
    void setComputesJumpPositions (bool computes);

    /** Turns bottom-point computing on or off; creates the target's list when needed.
        Message thread. */
    void setComputesBottomPoints (bool computes);

    bool computesJumpPositions() const noexcept { return m_computesJumpPositions; }
    bool computesBottomPoints() const noexcept { return m_computesBottomPoints; }

    /** Fills the list with one x per run of bottom points (y < -0.9999): the x of the
        run's last hard point, in increasing order. Also used by the wave editor. */
    static void findBottomHardPoints (std::span<const WavePoint> points, std::vector<int>& list);

protected:
    void publishTable (const float* samples, std::span<const WavePoint> points) noexcept override;
    void publishKeptTable (std::span<const WavePoint> points) noexcept override;
    void publishConstant (float value) noexcept override;
    std::uint32_t renderVariant() const noexcept override;

private:
    void findJumpPositions (std::span<const WavePoint> points, std::vector<int>& list) const noexcept;
    void rewriteSegmentsAroundJump (const float* samples, int position) noexcept;

    bool m_computesJumpPositions = false;
    bool m_computesBottomPoints = false;
};

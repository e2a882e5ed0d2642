#include "dsp/WaveCubic.h"

#include "dsp/WaveData.h"

#include <algorithm>

namespace
{
constexpr int waveCubicTableSize = WavePoint::waveSize;
constexpr int waveCubicTableMask = waveCubicTableSize - 1;

/** Catmull-Rom segment between p0 and p1, computed in double. */
Math::CubicSegment segmentOf (double pm1, double p0, double p1, double p2) noexcept
{
    return { static_cast<float> (1.5 * (p0 - p1) + 0.5 * (p2 - pm1)),
             static_cast<float> (pm1 - 2.5 * p0 + 2.0 * p1 - 0.5 * p2),
             static_cast<float> (0.5 * (p1 - pm1)),
             static_cast<float> (p0) };
}

bool isBottom (const WavePoint& p) noexcept
{
    return p.y < -0.9999f;
}
} // namespace

void WaveCubic::setComputesJumpPositions (bool computes)
{
    m_computesJumpPositions = computes;
    if (computes && m_target.jumpPositions == nullptr)
        m_target.createJumpPositions();
}

void WaveCubic::setComputesBottomPoints (bool computes)
{
    m_computesBottomPoints = computes;
    if (computes && m_target.bottomPoints == nullptr)
        m_target.createBottomPoints();
}

void WaveCubic::publishTable (const float* samples, std::span<const WavePoint> points) noexcept
{
    Wave::publishTable (samples, points);

    auto* segments = m_target.segments->data;
    for (int i = 0; i < waveCubicTableSize; ++i)
        segments[i] = segmentOf (samples[(i - 1) & waveCubicTableMask],
                                 samples[i],
                                 samples[(i + 1) & waveCubicTableMask],
                                 samples[(i + 2) & waveCubicTableMask]);

    if (m_computesJumpPositions && m_target.jumpPositions != nullptr)
    {
        auto& jumps = *m_target.jumpPositions;
        findJumpPositions (points, jumps);
        for (int position : jumps)
            rewriteSegmentsAroundJump (samples, position & waveCubicTableMask);
    }

    if (m_computesBottomPoints && m_target.bottomPoints != nullptr)
        findBottomHardPoints (points, *m_target.bottomPoints);
}

void WaveCubic::publishKeptTable (std::span<const WavePoint> points) noexcept
{
    // The segments around the steps are in the kept tables already: the lists beside them may have come from
    // elsewhere (a document's lists travel without tables for a lane it does not use).
    if (m_computesJumpPositions && m_target.jumpPositions != nullptr)
        findJumpPositions (points, *m_target.jumpPositions);
    if (m_computesBottomPoints && m_target.bottomPoints != nullptr)
        findBottomHardPoints (points, *m_target.bottomPoints);
}

std::uint32_t WaveCubic::renderVariant() const noexcept
{
    // Segments, with or without the steps' rewrite (which needs the list).
    return m_computesJumpPositions && m_target.jumpPositions != nullptr ? 2u : 1u;
}

void WaveCubic::publishConstant (float) noexcept
{
    if (m_computesJumpPositions && m_target.jumpPositions != nullptr)
        m_target.jumpPositions->clear();
}

void WaveCubic::findJumpPositions (std::span<const WavePoint> points, std::vector<int>& list) const noexcept
{
    list.clear();

    // The hard points in order, at most as many as a wave may have.
    const WavePoint* hardPoints[WaveData::maxListPositions];
    int count = 0;
    for (const auto& p : points)
    {
        if (count == WaveData::maxListPositions)
            break;
        if (p.factor == WavePoint::hard)
            hardPoints[count++] = &p;
    }
    if (count < 2)
        return;

    const auto add = [&list] (int position)
    {
        if (list.size() < list.capacity())
            list.push_back (position);
    };

    if (hardPoints[0]->x == 0 && hardPoints[count - 1]->x >= waveCubicTableSize - 1)
        add (0);
    for (int i = 1; i < count; ++i)
        if (hardPoints[i]->x - hardPoints[i - 1]->x <= 1)
            add (hardPoints[i]->x);
}

void WaveCubic::rewriteSegmentsAroundJump (const float* samples, int g) noexcept
{
    // Rewrite the three segments around a vertical step so that none interpolates
    // across it: before the step every sample at or after it is replaced by the last
    // sample before it; the segment that starts at the step repeats its first sample.
    const auto at = [samples, g] (int offset)
    { return static_cast<double> (samples[(g + offset) & waveCubicTableMask]); };
    auto* segments = m_target.segments->data;

    const double before = at (-1);
    segments[(g - 2) & waveCubicTableMask] = segmentOf (at (-3), at (-2), before, before);
    segments[(g - 1) & waveCubicTableMask] = segmentOf (at (-2), before, before, before);
    segments[g] = segmentOf (at (0), at (0), at (1), at (2));
}

void WaveCubic::findBottomHardPoints (std::span<const WavePoint> points, std::vector<int>& list)
{
    list.clear();

    const int count = static_cast<int> (points.size());
    if (count == 0)
        return;
    const bool allEqual =
        std::all_of (points.begin(), points.end(), [&points] (const WavePoint& p) { return p.y == points.front().y; });
    if (allEqual)
        return;

    int i = 0;
    while (i < count)
    {
        const auto& start = points[static_cast<std::size_t> (i)];
        if (start.factor != WavePoint::hard || ! isBottom (start))
        {
            ++i;
            continue;
        }

        // Follow the run of bottom points (wrapping round to the first point); its last
        // hard point is the one that counts.
        int last = i;
        int step = 1;
        for (; step < count; ++step)
        {
            const int index = (i + step) % count;
            const auto& p = points[static_cast<std::size_t> (index)];
            if (! isBottom (p))
                break;
            if (p.factor == WavePoint::hard)
                last = index;
        }

        const int x = points[static_cast<std::size_t> (last)].x;
        if (list.empty() || list.back() < x)
            list.push_back (x);
        i += step;
    }
}

#include <gtest/gtest.h>

#include "dsp/NextWaveYProvider.h"
#include "dsp/WaveSpline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int splineSize = WavePoint::waveSize;

std::vector<float> renderTable (const std::vector<WavePoint>& points)
{
    WaveSpline spline;
    spline.setPoints (points, 1, nullptr);
    std::vector<float> table (splineSize, 0.0f);
    spline.render (table.data(), splineSize);
    return table;
}

/** The uniform cubic B-spline through the control points, sampled at integer x by
    bisection on its x polynomial: an independent evaluation of the curve. */
std::vector<float> referenceTable (const WaveSpline& spline)
{
    const auto basis = [] (double p0, double p1, double p2, double p3, double t)
    {
        const double u = 1.0 - t;
        return (u * u * u * p0 + (3 * t * t * t - 6 * t * t + 4) * p1 + (-3 * t * t * t + 3 * t * t + 3 * t + 1) * p2
                + t * t * t * p3)
               / 6.0;
    };

    std::vector<float> table (splineSize, std::nanf (""));
    int next = 0;
    for (int k = 0; k + 3 < spline.getNumControlPoints(); ++k)
    {
        const double x0 = spline.getControlX (k), x1 = spline.getControlX (k + 1), x2 = spline.getControlX (k + 2),
                     x3 = spline.getControlX (k + 3);
        if (x0 == x3 || x3 == 0)
            continue;
        const double end = basis (x0, x1, x2, x3, 1.0);
        for (; next < splineSize && next < end; ++next)
        {
            double lo = 0.0, hi = 1.0;
            for (int i = 0; i < 60; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                (basis (x0, x1, x2, x3, mid) < next ? lo : hi) = mid;
            }
            table[static_cast<std::size_t> (next)] = static_cast<float> (basis (spline.getControlY (k),
                                                                                spline.getControlY (k + 1),
                                                                                spline.getControlY (k + 2),
                                                                                spline.getControlY (k + 3),
                                                                                0.5 * (lo + hi)));
        }
    }
    return table;
}

/** A drawn wave with every kind of corner, a vertical step and uneven spacing. */
const std::vector<WavePoint> mixedWave{
    { 0, -0.2f, WavePoint::soft },     { 700, 0.9f, WavePoint::medium }, { 1500, 0.1f, WavePoint::soft },
    { 2600, -1.0f, WavePoint::hard },  { 2601, 1.0f, WavePoint::hard },  { 4100, 0.4f, WavePoint::soft },
    { 5000, 0.3f, WavePoint::medium }, { 6800, -0.7f, WavePoint::hard }, { 8000, 0.0f, WavePoint::soft },
};

struct EndValue : NextWaveYProvider
{
    float getNextY (std::span<const WavePoint>) const override { return 0.75f; }
};
} // namespace

TEST (WaveSpline, RenderFollowsTheBSplineOfTheDrawnPoints)
{
    WaveSpline spline;
    spline.setPoints (mixedWave, 1, nullptr);
    std::vector<float> table (splineSize, 0.0f);
    spline.render (table.data(), splineSize);
    const auto reference = referenceTable (spline);

    for (int x = 0; x < splineSize; ++x)
    {
        ASSERT_FALSE (std::isnan (reference[static_cast<std::size_t> (x)])) << "not covered: " << x;
        ASSERT_NEAR (table[static_cast<std::size_t> (x)], reference[static_cast<std::size_t> (x)], 1e-3f) << x;
        ASSERT_NEAR (spline.valueAt (x), reference[static_cast<std::size_t> (x)], 1e-3f) << x;
    }
}

TEST (WaveSpline, CornerFactorSetsHowCloseTheCurvePassesToAPeak)
{
    // A peak of 1 between two zeros 2,048 steps either side. A soft corner gives the
    // B-spline average (0 + 4 + 0) / 6; a medium corner (doubled) meets the peak at the
    // middle of its segment, (23 + 23) / 48; a hard corner (tripled) passes through it.
    struct Case
    {
        int factor;
        float expected;
    };
    for (const auto& c : { Case{ WavePoint::soft, 2.0f / 3.0f },
                           Case{ WavePoint::medium, 23.0f / 24.0f },
                           Case{ WavePoint::hard, 1.0f } })
    {
        const auto table = renderTable (
            { { 2048, 0.0f, WavePoint::soft }, { 4096, 1.0f, c.factor }, { 6144, 0.0f, WavePoint::soft } });
        EXPECT_NEAR (table[4096], c.expected, 1e-5f) << "factor " << c.factor;
        EXPECT_NEAR (*std::max_element (table.begin(), table.end()), c.expected, 1e-5f) << "factor " << c.factor;
    }
}

TEST (WaveSpline, HardPointsAreMetExactlyAtTheirPositions)
{
    const std::vector<WavePoint> points{ { 1000, 0.5f, WavePoint::hard },
                                         { 3000, -0.8f, WavePoint::hard },
                                         { 7000, 0.25f, WavePoint::hard } };
    const auto table = renderTable (points);
    for (const auto& p : points)
        EXPECT_FLOAT_EQ (table[static_cast<std::size_t> (p.x)], p.y) << p.x;
}

TEST (WaveSpline, TwoSoftPointsMakeASmoothPeriodicWaveWithinAThird)
{
    WaveSpline spline;
    spline.setPoints (std::vector<WavePoint>{ { 0, -1.0f, WavePoint::soft }, { 4096, 1.0f, WavePoint::soft } },
                      1,
                      nullptr);
    EXPECT_EQ (spline.getNumControlPoints(), 8);

    std::vector<float> table (splineSize, 99.0f);
    spline.render (table.data(), splineSize);
    EXPECT_NEAR (table[0], -1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (table[4096], 1.0f / 3.0f, 1e-6f);
    for (int x = 0; x < splineSize; ++x)
        ASSERT_LE (std::abs (table[static_cast<std::size_t> (x)]), 1.0f / 3.0f + 1e-6f) << x;
    // Periodic: the end of the table runs on into its start.
    EXPECT_NEAR (table[splineSize - 1], table[0], 1e-4f);
}

TEST (WaveSpline, ControlPointCountAndCapacity)
{
    WaveSpline spline;

    spline.setPoints ({}, 1, nullptr);
    EXPECT_EQ (spline.getNumControlPoints(), 0);
    std::vector<float> untouched (splineSize, 7.0f);
    spline.render (untouched.data(), splineSize);
    EXPECT_EQ (untouched[100], 7.0f); // fewer than four control points write nothing
    EXPECT_EQ (spline.valueAt (100), 0.0f);

    const std::vector<WavePoint> single{ { 300, 0.4f, WavePoint::soft } };
    spline.setPoints (single, 1, nullptr);
    EXPECT_EQ (spline.getNumControlPoints(), 6);
    EXPECT_NEAR (spline.valueAt (5000), 0.4f, 1e-6f);

    // 500 hard points: 1,500 control points plus the six that wrap round.
    std::vector<WavePoint> many;
    for (int i = 0; i < 500; ++i)
        many.push_back ({ i * 16, (i % 2) ? 1.0f : -1.0f, WavePoint::hard });
    spline.setPoints (many, 1, nullptr);
    EXPECT_EQ (spline.getNumControlPoints(), 1506);

    // Points beyond the limit, or corner factors out of range, cannot overrun the spline.
    for (int i = 0; i < 200; ++i)
        many.push_back ({ 8000 + i, 0.0f, 50 });
    spline.setPoints (many, 1, nullptr);
    EXPECT_EQ (spline.getNumControlPoints(), 1506);
    spline.setPoints (std::vector<WavePoint>{ { 0, 0.0f, 1000 }, { 10, 1.0f, -4 } }, 1, nullptr);
    EXPECT_EQ (spline.getNumControlPoints(), 3 + 1 + 6);
}

TEST (WaveSpline, ProviderEndsTheCurveOnItsValueInsteadOfWrapping)
{
    const EndValue provider;
    WaveSpline spline;
    spline.setPoints (std::vector<WavePoint>{ { 0, -1.0f, WavePoint::hard }, { 4096, 0.0f, WavePoint::soft } },
                      1,
                      &provider);
    ASSERT_EQ (spline.getNumControlPoints(), 3 + 1 + 3);
    EXPECT_EQ (spline.getControlX (6), splineSize);
    EXPECT_EQ (spline.getControlY (6), 0.75f);

    std::vector<float> table (splineSize, 0.0f);
    spline.render (table.data(), splineSize);
    EXPECT_NEAR (table[0], -1.0f, 1e-6f);
    EXPECT_NEAR (table[splineSize - 1], 0.75f, 1e-3f);
}

TEST (WaveSpline, ScaleStretchesThePeriod)
{
    WaveSpline spline;
    spline.setPoints (std::vector<WavePoint>{ { 2048, 0.5f, WavePoint::hard }, { 6144, -0.5f, WavePoint::hard } },
                      2,
                      nullptr);
    EXPECT_NEAR (spline.valueAt (4096), 0.5f, 1e-6f);
    EXPECT_NEAR (spline.valueAt (12288), -0.5f, 1e-6f);
}

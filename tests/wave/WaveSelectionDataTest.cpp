#include "wave/WaveSelectionData.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::shared_ptr<WavePoint>> makeSharedPoints (int count)
{
    std::vector<std::shared_ptr<WavePoint>> points;

    for (int i = 0; i < count; ++i)
        points.push_back (std::make_shared<WavePoint> (WavePoint{ 100, 0.0f, 1 }));

    return points;
}
} // namespace

TEST (WaveSelectionData, RenumberingGivesTheRunItsMarksInAscendingOrder)
{
    const auto points = makeSharedPoints (3);
    WaveSelectionData selection;
    selection.orderMarks = { { points[0].get(), 5 }, { points[1].get(), 2 }, { points[2].get(), 9 } };

    selection.renumberOrderMarks (points.begin(), points.end());
    EXPECT_EQ (selection.orderMarks.at (points[0].get()), 2);
    EXPECT_EQ (selection.orderMarks.at (points[1].get()), 5);
    EXPECT_EQ (selection.orderMarks.at (points[2].get()), 9);

    // A point without a mark takes part with mark 0.
    const auto pair = makeSharedPoints (2);
    WaveSelectionData other;
    other.orderMarks = { { pair[1].get(), 4 } };
    other.renumberOrderMarks (pair.begin(), pair.end());
    EXPECT_EQ (other.orderMarks.at (pair[0].get()), 0);
    EXPECT_EQ (other.orderMarks.at (pair[1].get()), 4);
}

TEST (WaveSelectionData, MovingAMarkFollowsTheReplacedPoint)
{
    const auto points = makeSharedPoints (3);
    const auto* oldPoint = points[0].get();
    const auto* fresh = points[1].get();
    const auto* marked = points[2].get();

    WaveSelectionData selection;
    selection.orderMarks = { { oldPoint, 3 }, { marked, 7 } };

    selection.moveOrderMark (oldPoint, fresh);
    EXPECT_EQ (selection.orderMarks.count (oldPoint), 0u);
    EXPECT_EQ (selection.orderMarks.at (fresh), 3);

    // A new point that has a mark keeps it; the old entry still goes.
    selection.moveOrderMark (fresh, marked);
    EXPECT_EQ (selection.orderMarks.count (fresh), 0u);
    EXPECT_EQ (selection.orderMarks.at (marked), 7);

    // Without a new point only the old entry is removed; the same point changes nothing.
    selection.moveOrderMark (marked, marked);
    EXPECT_EQ (selection.orderMarks.at (marked), 7);
    selection.moveOrderMark (marked, nullptr);
    EXPECT_TRUE (selection.orderMarks.empty());
}

TEST (WaveSelectionData, CopiesAreIndependentValues)
{
    const auto points = makeSharedPoints (1);
    WaveSelectionData selection;
    selection.bounds = { 0.0f, -1.0f, 8192.0f, 2.0f };
    selection.points = { points[0].get() };
    selection.positions = { { 100.0f, 0.0f } };
    selection.factors = { 1 };

    auto copy = selection;
    copy.factors[0] = 3;
    copy.bounds.setWidth (10.0f);
    EXPECT_EQ (selection.factors[0], 1);
    EXPECT_EQ (selection.bounds.getWidth(), 8192.0f);
    EXPECT_EQ (copy.points, selection.points);
}

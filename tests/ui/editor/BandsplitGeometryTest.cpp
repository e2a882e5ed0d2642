#include "ui/editor/BandsplitGeometry.h"

#include <gtest/gtest.h>

TEST (BandsplitGeometry, SlopesFallSeventyTwoDecibelsOverTheirWidth)
{
    struct Case
    {
        int slope, width, expected;
    };
    // 600 pixels: 60 per octave; 24 dB/oct needs 3 octaves, 12 dB 6 and 6 dB 12.
    for (const auto& c : { Case{ 2, 600, 180 }, Case{ 1, 600, 360 }, Case{ 0, 600, 720 }, Case{ 2, 455, 136 } })
        EXPECT_EQ (BandsplitGeometry::slopeWidth (c.slope, c.width), c.expected) << c.slope << " at " << c.width;
}

TEST (BandsplitGeometry, BandsHandlesAndSlopesFollowTheSplits)
{
    using BandsplitGeometry::layOut;
    // Default: only the middle band, the handles centred on the outer edges.
    const auto plain = layOut (0.0f, 1.0f, 2, 2, 600, 100);
    EXPECT_EQ (plain.bands[0].getWidth(), 0);
    EXPECT_EQ (plain.bands[1], juce::Rectangle<int> (0, 0, 600, 100));
    EXPECT_EQ (plain.bands[2].getWidth(), 0);
    EXPECT_EQ (plain.handles[0], juce::Rectangle<int> (-16, 0, 32, 100));
    EXPECT_EQ (plain.handles[1], juce::Rectangle<int> (584, 0, 32, 100));

    // Splits a drag cannot make: the low one stops at 0.95, the high one is pushed to the edge.
    const auto crowded = layOut (0.96f, 0.97f, 2, 2, 600, 100);
    EXPECT_EQ (crowded.bands[0].getRight(), 570);
    EXPECT_EQ (crowded.bands[1].getRight(), 600);
    EXPECT_EQ (crowded.bands[2].getWidth(), 0);

    // Slope shapes widen by the slopes on their inner sides.
    const auto split = layOut (0.2f, 0.9f, 2, 0, 600, 100);
    EXPECT_EQ (split.bands[1], juce::Rectangle<int> (120, 0, 420, 100));
    EXPECT_EQ (split.slopes[0], juce::Rectangle<int> (0, 0, 120 + 180, 95));
    EXPECT_EQ (split.slopes[1], juce::Rectangle<int> (120 - 180, 0, 180 + 420 + 720, 95));
    EXPECT_EQ (split.slopes[2], juce::Rectangle<int> (540 - 720, 0, 720 + 60, 95));
    EXPECT_TRUE (layOut (0.2f, 0.9f, 2, 0, 0, 100).bands[1].isEmpty()) << "a zero width lays nothing out";
}

TEST (BandsplitGeometry, HandlesGiveUpTheEdgesAndTheMiddleBetweenThem)
{
    using BandsplitGeometry::handleHits;
    const int width = 600, iconTop = 80;
    // The editor x range over which the handle takes a press at y = 10.
    const auto range = [&] (juce::Rectangle<int> handle, juce::Rectangle<int> sibling)
    {
        int first = 10000, last = -10000;
        for (int x = 0; x < handle.getWidth(); ++x)
            if (handleHits (handle, sibling, width, iconTop, x, 10))
            {
                first = juce::jmin (first, handle.getX() + x);
                last = juce::jmax (last, handle.getX() + x);
            }
        return std::pair<int, int> (first, last);
    };
    const juce::Rectangle<int> far (584, 0, 32, 100);
    EXPECT_EQ (range ({ -16, 0, 32, 100 }, far), std::make_pair (-1, 15)) << "a split at 0: from the edge to 15";
    EXPECT_EQ (range ({ 24, 0, 32, 100 }, far), std::make_pair (24, 55)) << "a split at 40: no edge inset";

    // Splits 20 pixels apart (at 200 and 220): the 12 pixels around the midpoint 210 belong to the middle band.
    const juce::Rectangle<int> low (184, 0, 32, 100), high (204, 0, 32, 100);
    EXPECT_EQ (range (low, high), std::make_pair (184, 203));
    EXPECT_EQ (range (high, low), std::make_pair (216, 235));
    EXPECT_TRUE (handleHits (low, high, width, iconTop, 31, 95)) << "the icon always hits, also in the bottom 9 pixels";
    EXPECT_FALSE (handleHits (low, high, width, 100, 10, 95)) << "without the icon the bottom 9 pixels stay free";
    EXPECT_TRUE (handleHits (low, high, width, 100, 10, 90));
}

TEST (BandsplitGeometry, SplitDragsKeepHalfAnOctaveApartAndTheCentreDragMovesBoth)
{
    using BandsplitGeometry::constrainSplit;
    EXPECT_FLOAT_EQ (constrainSplit (true, 0.8f, 0.7f), 0.65f) << "the low handle stops 0.05 before the high split";
    EXPECT_FLOAT_EQ (constrainSplit (true, -0.2f, 0.7f), 0.0f);
    EXPECT_FLOAT_EQ (constrainSplit (false, 0.1f, 0.3f), 0.35f);
    EXPECT_FLOAT_EQ (constrainSplit (false, 1.4f, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ (constrainSplit (false, 0.5f, 0.98f), 1.0f) << "the lower bound wins";

    // 40 pixels right at 0.0025 per pixel: the movable is at 0.6, both splits move by 0.2; high stops at 1.
    const auto [low, high] = BandsplitGeometry::dragCentre (0.2f, 0.9f, 0.5f + 40 * 0.0025f);
    EXPECT_NEAR (low, 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ (high, 1.0f);
    const auto [low20, high20] = BandsplitGeometry::dragCentre (0.2f, 0.9f, 0.5f + 20 * 0.0025f);
    EXPECT_NEAR (high20, 1.0f, 1e-6f) << "the high split reaches 1 after 20 pixels";
    EXPECT_NEAR (low20, 0.3f, 1e-6f);
    const auto [lowBack, highBack] = BandsplitGeometry::dragCentre (0.02f, 0.08f, 0.0f);
    EXPECT_FLOAT_EQ (lowBack, 0.0f);
    EXPECT_FLOAT_EQ (highBack, 0.05f);
}

TEST (BandsplitGeometry, SplitReadoutsAreSpreadApartAndKeptInsideTheEditor)
{
    using Intervals = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* name;
        Intervals given, expected;
    };
    for (const auto& c : {
             Case{ "apart: unchanged", { { 50, 98 }, { 200, 248 } }, { { 50, 98 }, { 200, 248 } } },
             Case{ "overlapping: both meet in the middle", { { 100, 148 }, { 120, 168 } }, { { 86, 134 }, { 134, 182 } } },
             Case{ "past the left edge: moved to 1", { { -23, 25 } }, { { 1, 49 } } },
             Case{ "past the right edge: moved left", { { 580, 628 } }, { { 553, 601 } } },
             Case{ "both crowded at the right edge", { { 570, 618 }, { 575, 623 } }, { { 505, 553 }, { 553, 601 } } },
         })
        EXPECT_EQ (BandsplitGeometry::spreadIntervals (c.given, 600), c.expected) << c.name;
}

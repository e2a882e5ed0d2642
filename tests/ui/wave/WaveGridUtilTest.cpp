#include "ui/wave/WaveGridUtil.h"
#include "wave/WaveSettingsState.h"

#include <gtest/gtest.h>

TEST (WaveGridUtil, TimeDivisionsFollowTheLfoLengthTimingAndTriplets)
{
    struct Case
    {
        bool synced;
        int n, d;
        bool triplets;
        std::array<int, 3> expected;
    };
    const Case cases[] = {
        { false, 1, 1, false, { 4, 4, 4 } }, { false, 1, 1, true, { 3, 4, 4 } }, { true, 1, 3, false, { 4, 4, 4 } },
        { true, 1, 3, true, { 3, 4, 4 } },   { true, 3, 1, false, { 3, 4, 4 } }, { true, 3, 1, true, { 3, 4, 3 } },
        { true, 3, 2, false, { 3, 4, 4 } },  { true, 3, 2, true, { 6, 3, 2 } },  { true, 3, 4, true, { 3, 3, 4 } },
        { true, 6, 1, true, { 3, 3, 4 } },   { true, 1, 4, false, { 4, 4, 4 } }, { true, 1, 4, true, { 3, 4, 4 } },
        { true, 1, 2, true, { 6, 2, 4 } },   { true, 1, 1, true, { 4, 3, 4 } },  { true, 2, 1, true, { 8, 3, 2 } },
        { true, 4, 1, true, { 4, 4, 3 } },   { true, 2, 3, true, { 3, 4, 4 } },  { true, 2, 1, false, { 4, 4, 4 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WaveGridUtil::divisionsFor (c.synced, c.n, c.d, c.triplets), c.expected)
            << (c.synced ? "synced " : "free ") << c.n << "/" << c.d << (c.triplets ? " triplets" : "");

    WaveSettingsState settings;
    WaveGridUtil grid (settings);
    EXPECT_EQ (grid.getTimeSteps(), 64);
    EXPECT_EQ (grid.getValueStepsPerUnit(), 8);
    grid.setSynced (true);
    grid.setLength (2, 1);
    settings.showTripletGrid.set (true);
    EXPECT_EQ (grid.getTimeSteps(), 48) << "a synced 2-bar LFO with triplets: 8 x 3 x 2";
    settings.showNoteGrid.set (true);
    EXPECT_EQ (grid.getValueStepsPerUnit(), 12);
}

TEST (WaveGridUtil, SnappingPrefersANearerNeighbourInTheSameCellAndTiesGoLow)
{
    WaveSettingsState settings;
    WaveGridUtil grid (settings);
    const WavePoint neighbour{ 130, 0.0f, WavePoint::hard };
    EXPECT_EQ (grid.snapX (140, &neighbour, nullptr), 130);
    EXPECT_EQ (grid.snapX (200, &neighbour, nullptr), 256);
    EXPECT_EQ (grid.snapX (140, nullptr, nullptr), 128);
    EXPECT_EQ (grid.snapX (192, nullptr, nullptr), 128) << "halfway between 128 and 256 snaps to the lower";
    EXPECT_EQ (grid.snapX (8192, nullptr, nullptr), 8192);
    EXPECT_FLOAT_EQ (grid.snapY (0.06f), 0.0f);
    EXPECT_FLOAT_EQ (grid.snapY (0.07f), 0.125f);
    EXPECT_FLOAT_EQ (grid.snapY (-0.99f), -1.0f);
    EXPECT_EQ (pickNearestGridValue (5, 0, 10), 0);
    EXPECT_FLOAT_EQ (pickNearestGridValue (0.5f, 0.0f, 1.0f), 0.0f);
}

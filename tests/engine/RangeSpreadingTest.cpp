#include <gtest/gtest.h>

#include "engine/RangeSpreading.h"

TEST (RangeSpreading, SpreadsOverlappingRangesAroundSharedBoundaries)
{
    using Ranges = std::vector<IntRange>;
    struct Case
    {
        const char* what;
        Ranges input;
        Ranges expected;
    };
    const Case cases[] = {
        { "empty", {}, {} },
        { "single", { { 5, 9 } }, { { 5, 9 } } },
        { "touching ranges stay", { { 0, 10 }, { 10, 20 } }, { { 0, 10 }, { 10, 20 } } },
        { "apart ranges stay", { { 0, 10 }, { 30, 40 }, { 50, 55 } }, { { 0, 10 }, { 30, 40 }, { 50, 55 } } },
        { "one collision", { { 100, 140 }, { 120, 160 }, { 300, 340 } }, { { 90, 130 }, { 130, 170 }, { 300, 340 } } },
        { "the group grows", { { 0, 10 }, { 5, 15 }, { 8, 18 } }, { { -6, 4 }, { 4, 14 }, { 14, 24 } } },
        { "a free range is not moved", { { 0, 10 }, { 20, 30 }, { 25, 35 } }, { { 0, 10 }, { 17, 27 }, { 27, 37 } } },
        // Sum -25 over two shares: the boundary truncates toward zero to -12, not down to -13.
        { "negative sums truncate toward zero", { { -20, -5 }, { -20, -10 } }, { { -27, -12 }, { -12, -2 } } },
        { "a reversed range comes out empty", { { 0, 10 }, { 5, 3 } }, { { -3, 7 }, { 7, 7 } } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (spreadOverlappingRanges (c.input), c.expected) << c.what;
}

TEST (RangeSpreading, InputIsNotChanged)
{
    const std::vector<IntRange> input{ { 0, 10 }, { 5, 15 } };
    const auto copy = input;
    (void) spreadOverlappingRanges (input);
    EXPECT_EQ (input, copy);
}

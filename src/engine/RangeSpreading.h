#pragma once

#include <utility>
#include <vector>

/** A one-dimensional range of ints: (start, end), start included, end excluded. */
using IntRange = std::pair<int, int>;

/** Moves an ordered row of ranges apart so that none overlaps the one before it, keeping widths and order.

    Ranges are placed from left to right; a range that overlaps the ones already placed shares a boundary with them:
    the mean of its wanted start (one share) and the end of the range it collided with (one share per range that has
    to move), truncated toward zero. The more ranges must move left, the less the new one moves right. A range with a
    negative width comes out empty. The crossover editor places its band labels with it. Any thread. */
std::vector<IntRange> spreadOverlappingRanges (const std::vector<IntRange>& ranges);

#include "engine/RangeSpreading.h"

#include <algorithm>

namespace
{
int widthOf (const IntRange& range)
{
    return range.second - range.first;
}

/** Places one range against the ranges placed so far (see spreadOverlappingRanges). */
void place (std::vector<IntRange>& placed, const IntRange& range)
{
    const auto [wantedStart, wantedEnd] = range;
    const auto m = (int) placed.size();
    const auto collidedEnd = placed.back().second;

    if (collidedEnd <= wantedStart)
    {
        placed.push_back (range);
        return;
    }

    // The new range takes one share of the boundary, each range of the group that moves left one share.
    int shares = 2;
    long long sum = (long long) wantedStart + collidedEnd;
    long long groupWidth = 0;
    int first = m - 1;
    int boundary = 0;

    for (;;)
    {
        boundary = (int) (sum / shares);
        if (first == 0)
            break;

        groupWidth += widthOf (placed[(size_t) first]);
        if (placed[(size_t) first - 1].second > boundary - groupWidth)
        {
            --first;
            ++shares;
            sum += collidedEnd;
            continue;
        }
        break;
    }

    // The group packs back to front against the boundary.
    auto point = boundary;
    for (int index = m - 1; index >= m - (shares - 1); --index)
    {
        auto& r = placed[(size_t) index];
        const auto width = widthOf (r);
        r.second = point;
        r.first = point - width;
        if (width < 0)
            r.second = r.first;
        point = r.first;
    }

    placed.emplace_back (boundary, std::max (boundary, boundary + (wantedEnd - wantedStart)));
}
} // namespace

std::vector<IntRange> spreadOverlappingRanges (const std::vector<IntRange>& ranges)
{
    if (ranges.size() < 2)
        return ranges;

    std::vector<IntRange> placed;
    placed.reserve (ranges.size());
    placed.push_back (ranges.front());

    for (size_t i = 1; i < ranges.size(); ++i)
        place (placed, ranges[i]);

    return placed;
}

#include "wave/WaveSelectionData.h"

#include <algorithm>

void WaveSelectionData::moveOrderMark (const WavePoint* oldPoint, const WavePoint* newPoint)
{
    if (oldPoint == newPoint)
        return;

    if (newPoint != nullptr)
    {
        const auto mark = orderMarks[oldPoint]; // an absent old point gets mark 0 first
        orderMarks.try_emplace (newPoint, mark);
    }

    orderMarks.erase (oldPoint);
}

void WaveSelectionData::renumberOrderMarks (std::vector<std::shared_ptr<WavePoint>>::const_iterator begin,
                                            std::vector<std::shared_ptr<WavePoint>>::const_iterator end)
{
    std::vector<int> marks;

    for (auto it = begin; it != end; ++it)
        marks.push_back (orderMarks[it->get()]);

    std::sort (marks.begin(), marks.end());

    auto mark = marks.begin();

    for (auto it = begin; it != end; ++it)
        orderMarks[it->get()] = *mark++;
}

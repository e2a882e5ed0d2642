#include "engine/TimedEvent.h"

void insertSortedEvent (TimedEventList& list, const TimedEvent& event)
{
    if (list.empty() || list.back().offset < event.offset)
    {
        list.push_back (event);
        return;
    }

    // Binary search for a record with the same offset, or the place where one would be.
    int lo = 0;
    int hi = static_cast<int> (list.size()) - 1;
    int mid = 0;

    for (;;)
    {
        mid = lo + (hi - lo) / 2;
        const auto offset = list[static_cast<std::size_t> (mid)].offset;

        if (offset == event.offset)
            break;

        if (event.offset < offset)
            hi = mid - 1;
        else
            lo = mid + 1;

        if (hi < lo)
        {
            mid = lo;
            break;
        }
    }

    // Equal offsets keep their order of insertion: go past every record at this offset.
    auto position = static_cast<std::size_t> (mid);
    while (position < list.size() && list[position].offset == event.offset)
        ++position;

    list.insert (list.begin() + static_cast<std::ptrdiff_t> (position), event);
}

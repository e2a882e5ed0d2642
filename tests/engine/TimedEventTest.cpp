#include "engine/TimedEvent.h"

#include <gtest/gtest.h>

namespace
{
TimedEvent eventAt (int offset, int note)
{
    TimedEvent e;
    e.offset = offset;
    e.note = note;
    return e;
}

std::vector<std::pair<int, int>> offsetsAndNotes (const TimedEventList& list)
{
    std::vector<std::pair<int, int>> result;
    for (const auto& e : list)
        result.emplace_back (e.offset, e.note);
    return result;
}

using Expected = std::vector<std::pair<int, int>>;
} // namespace

TEST (TimedEventList, EqualOffsetsKeepInsertionOrder)
{
    TimedEventList list;
    insertSortedEvent (list, eventAt (5, 1));
    insertSortedEvent (list, eventAt (3, 2));
    insertSortedEvent (list, eventAt (5, 3));
    insertSortedEvent (list, eventAt (0, 4));

    EXPECT_EQ (offsetsAndNotes (list), (Expected{ { 0, 4 }, { 3, 2 }, { 5, 1 }, { 5, 3 } }));
}

TEST (TimedEventList, InsertsAtTheEdges)
{
    TimedEventList list;
    insertSortedEvent (list, eventAt (10, 1));
    EXPECT_EQ (offsetsAndNotes (list), (Expected{ { 10, 1 } }));

    insertSortedEvent (list, eventAt (10, 2)); // equal to the last: goes after it
    insertSortedEvent (list, eventAt (-3, 3)); // smaller than all: goes first
    insertSortedEvent (list, eventAt (20, 4)); // larger than all: appended

    EXPECT_EQ (offsetsAndNotes (list), (Expected{ { -3, 3 }, { 10, 1 }, { 10, 2 }, { 20, 4 } }));
}

TEST (TimedEventList, GoesPastEveryEqualOffsetInALongRun)
{
    // A long run of equal offsets makes the binary search land in its middle; the new event
    // must still go after the whole run and before the later records.
    TimedEventList list;
    for (int i = 0; i < 9; ++i)
        insertSortedEvent (list, eventAt (7, i));
    insertSortedEvent (list, eventAt (9, 100));
    insertSortedEvent (list, eventAt (1, 101));
    insertSortedEvent (list, eventAt (7, 99));

    ASSERT_EQ (list.size(), 12u);
    EXPECT_EQ (list[0].note, 101);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (list[static_cast<std::size_t> (i + 1)].note, i);
    EXPECT_EQ (list[10].note, 99);
    EXPECT_EQ (list[11].note, 100);
}

TEST (TimedEventList, StaysSortedAndStableForAnyInsertionOrder)
{
    // Against a stable sort of the same records: same order for every pseudo-random sequence.
    juce::Random random (1234);
    for (int round = 0; round < 50; ++round)
    {
        TimedEventList list;
        std::vector<TimedEvent> inserted;
        for (int i = 0; i < 40; ++i)
        {
            auto e = eventAt (random.nextInt (12), i);
            inserted.push_back (e);
            insertSortedEvent (list, e);
        }

        std::stable_sort (inserted.begin(),
                          inserted.end(),
                          [] (const auto& a, const auto& b) { return a.offset < b.offset; });
        ASSERT_EQ (list, inserted) << "round " << round;
    }
}

TEST (TimedEventList, RecordIsSevenPackedFields)
{
    const TimedEvent e;
    EXPECT_EQ (sizeof (TimedEvent), 28u);
    EXPECT_EQ (e.index, -1);
    EXPECT_EQ (e.delayed, 0);
    EXPECT_EQ (e.value, 0.0f);
}

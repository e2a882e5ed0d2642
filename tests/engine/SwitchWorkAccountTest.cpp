#include "engine/SwitchWorkAccount.h"

#include <gtest/gtest.h>

// The process's account of switch work: the instances taking switches over in the same round of a host's blocks share
// one block's share of time, an instance alone has its own share in each of its blocks, and a round nobody comes back
// to ends after its length.
TEST (SwitchWorkAccount, TakersInOneRoundShareOneShareAndATakerAloneHasItsOwnInEachBlock)
{
    constexpr std::int64_t length = 1000, share = 150;
    SwitchWorkAccount account;
    SwitchWorkAccount::Taker first, second, third;

    // One round: the three blocks of a host's pass over three instances, the first spending most of the share.
    account.beginBlock (first, 0, length, share);
    EXPECT_EQ (account.allow (share), share);
    account.spend (first, 100);
    account.beginBlock (second, 10, length, share);
    EXPECT_EQ (account.allow (share), 50);
    account.spend (second, 60); // a part begun inside the share runs over it
    account.beginBlock (third, 20, length, share);
    EXPECT_EQ (account.allow (share), 0) << "the round's share is spent";

    // The first instance's next block begins the next round, in which the others have their turn again.
    account.beginBlock (first, 30, length, share);
    EXPECT_EQ (account.allow (share), share);
    account.beginBlock (second, 40, length, share);
    EXPECT_EQ (account.allow (share), share);
    EXPECT_EQ (account.allow (40), 40) << "never more than asked";

    // An instance alone, playing faster than real time (an offline render): each of its blocks is a round of its own.
    SwitchWorkAccount alone;
    SwitchWorkAccount::Taker only;
    for (std::int64_t block = 0; block < 4; ++block)
    {
        alone.beginBlock (only, block, length, share);
        EXPECT_EQ (alone.allow (share), share) << "block " << block;
        alone.spend (only, share + 20);
    }
}

TEST (SwitchWorkAccount, ARoundThatNoTakerComesBackToEndsAfterItsLength)
{
    constexpr std::int64_t length = 1000, share = 150;
    SwitchWorkAccount account;
    SwitchWorkAccount::Taker gone, waiting;
    account.beginBlock (gone, 0, length, share);
    account.spend (gone, share);
    // A taker that was granted nothing has spent nothing in the round: its return does not end it.
    account.beginBlock (waiting, 100, length, share);
    EXPECT_EQ (account.allow (share), 0);
    account.spend (waiting, 0);
    account.beginBlock (waiting, 200, length, share);
    EXPECT_EQ (account.allow (share), 0);
    // Once the round has lasted a block's length, the next block begins a new one.
    account.beginBlock (waiting, length, length, share);
    EXPECT_EQ (account.allow (share), share);
}

TEST (SwitchWorkAccount, ARoundOfBlocksOfSeveralLengthsAllowsTheLargestShare)
{
    SwitchWorkAccount account;
    SwitchWorkAccount::Taker small, large;
    account.beginBlock (small, 0, 500, 75);
    account.beginBlock (large, 1, 2000, 300);
    EXPECT_EQ (account.allow (1000), 300);
}

// A part of a step is expected to cost what the taker's last part did. The first part of a step begins in a round
// others spent in only where that round can pay for it: at least as dear as the dearest part the round booked, so that
// a taker whose switch has just begun (nothing known of its parts) or whose last part was cheap does not start a part
// the round has no room for. The round's first part always begins, whatever it is likely to cost.
TEST (SwitchWorkAccount, AStepsFirstPartBeginsOnlyWhereTheRoundCanPayForItsDearestPart)
{
    constexpr std::int64_t length = 1000, share = 150;
    struct Case
    {
        const char* what;
        std::int64_t dearPart;  // what the round's first taker's part cost
        std::int64_t ownLast;   // the second taker's last part (-1: its switch just began)
        std::int64_t roundLeft; // what the round has left when the second taker's step begins
        bool fits;
    };
    const Case cases[] = {
        { "a switch just begun, with less left than the round's dearest part", 60, -1, 40, false },
        { "a switch just begun, with room for the round's dearest part", 60, -1, 60, true },
        { "a cheap last part, with less left than the round's dearest part", 60, 5, 40, false },
        { "a last part dearer than what is left", 10, 50, 40, false },
        { "room for both", 30, 20, 40, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SwitchWorkAccount account;
        SwitchWorkAccount::Taker first, second;
        second.lastPart = c.ownLast;

        account.beginBlock (first, 0, length, share);
        SwitchWorkAccount::beginParts (first);
        EXPECT_TRUE (account.firstPartFits (first, share)) << "the round's first part";
        account.partTaken (first, c.dearPart);
        account.spend (first, share - c.roundLeft);

        account.beginBlock (second, 10, length, share);
        ASSERT_EQ (account.allow (share), c.roundLeft);
        EXPECT_EQ (account.firstPartFits (second, c.roundLeft), c.fits);
    }

    // The round's first part begins whatever the taker's last part cost; a new round forgets the last one's dearest.
    SwitchWorkAccount account;
    SwitchWorkAccount::Taker first, second;
    account.beginBlock (first, 0, length, share);
    account.partTaken (first, 140);
    account.spend (first, 140);
    account.beginBlock (first, 20, length, share);
    EXPECT_TRUE (account.firstPartFits (first, share))
        << "a new round's first part, after a part dearer than its share";
    account.partTaken (first, 20);
    account.spend (first, 20);
    second.lastPart = 20;
    account.beginBlock (second, 30, length, share);
    EXPECT_TRUE (account.firstPartFits (second, account.allow (share))) << "the earlier round's dear part is gone";

    // A taker's own dear part earlier in the round counts as its last part does: an instance alone, whose floor falls
    // in several pieces of a large block, judges its next piece's first part as it always has.
    SwitchWorkAccount alone;
    SwitchWorkAccount::Taker only;
    alone.beginBlock (only, 0, length, share);
    alone.partTaken (only, 100);
    alone.partTaken (only, 10);
    alone.spend (only, 110);
    EXPECT_TRUE (alone.firstPartFits (only, alone.allow (share)));
}

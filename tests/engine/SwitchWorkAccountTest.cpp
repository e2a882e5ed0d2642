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

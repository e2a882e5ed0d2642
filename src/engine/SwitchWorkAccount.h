#pragma once

#include <atomic>
#include <cstdint>

/** The time every instance in the process spends taking document switches over at their dips' floors, per round of a
    host's blocks: instances switched in the same block (a host's scene recall) share one block's share of time, so that
    their shares together stay under it and their floors last longer instead. A round is over when a taker that spent
    in it comes back for its next block, or once it has lasted a block's length (a host that stopped calling, or
    threads that play apart). An instance alone opens a round with each of its blocks: its share is its own.
    Any thread, lock-free: takers on several threads at once share approximately. */
class SwitchWorkAccount
{
public:
    /** The process's account. */
    static SwitchWorkAccount& shared() noexcept;

    /** A taker's place in the rounds: the round it last spent in. */
    struct Taker
    {
        std::uint64_t lastRound = 0;
    };

    /** A block of the taker's begins at `now` (high-resolution ticks), allowing `share` ticks of switch work: a new
        round when the taker spent in this one already or it is older than `length` ticks. */
    void beginBlock (Taker& taker, std::int64_t now, std::int64_t length, std::int64_t share) noexcept;

    /** How many ticks of switch work the current round still allows, at most `wanted`. */
    std::int64_t allow (std::int64_t wanted) const noexcept;

    /** Whether nothing was booked in the current round yet. */
    bool isUntouched() const noexcept { return m_spent.load() == 0; }

    /** Books `ticks` of switch work the taker spent in the current round. */
    void spend (Taker& taker, std::int64_t ticks) noexcept;

private:
    std::atomic<std::uint64_t> m_round{ 1 };
    std::atomic<std::int64_t> m_roundStart{ 0 };
    std::atomic<std::int64_t> m_roundLength{ 0 };
    std::atomic<std::int64_t> m_share{ 0 };
    std::atomic<std::int64_t> m_spent{ 0 };
};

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

    /** A taker's place in the rounds: the round it last spent in, and what its switch's last part cost (-1 before the
        switch's first part). */
    struct Taker
    {
        std::uint64_t lastRound = 0;
        std::int64_t lastPart = -1;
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

    /** A taker's switch, or a phase of it, begins: nothing is known yet of what its parts cost. */
    static void beginParts (Taker& taker) noexcept { taker.lastPart = -1; }

    /** Whether the first part of a taker's step fits into the `roundLeft` ticks the round had left when the step began.
        The round's first part always begins, so that a switch moves on by at least a part a round. Any other is
        expected to cost as much as the taker's own last part, and, in a round another taker booked parts in, at least
        as much as the dearest of those: a taker that comes to a round others spent in, with a switch of its own just
        begun (whose parts are unknown) or last met cheap, begins no part the round cannot pay for. */
    bool firstPartFits (const Taker& taker, std::int64_t roundLeft) const noexcept;

    /** Books what a taker's part cost (ticks), for the next part's estimate; the step's time is booked by `spend`. */
    void partTaken (Taker& taker, std::int64_t ticks) noexcept;

    /** Every tick of switch work booked in this account since it was made: a benchmark's figure of how much of a
        block the switches took. */
    std::int64_t totalSpent() const noexcept { return m_total.load(); }

private:
    std::atomic<std::uint64_t> m_round{ 1 };
    std::atomic<std::int64_t> m_roundStart{ 0 };
    std::atomic<std::int64_t> m_roundLength{ 0 };
    std::atomic<std::int64_t> m_share{ 0 };
    std::atomic<std::int64_t> m_spent{ 0 };
    /** The dearest part booked in the current round, and the taker that booked it. */
    std::atomic<std::int64_t> m_dearestPart{ 0 };
    std::atomic<const Taker*> m_dearestBy{ nullptr };
    std::atomic<std::int64_t> m_total{ 0 };
};

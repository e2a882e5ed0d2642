#include "engine/SwitchWorkAccount.h"

#include <algorithm>

SwitchWorkAccount& SwitchWorkAccount::shared() noexcept
{
    // Made before main (no guard to take on the audio thread): its members are atomics of constant initial values.
    static constinit SwitchWorkAccount account;
    return account;
}

void SwitchWorkAccount::beginBlock (Taker& taker, std::int64_t now, std::int64_t length, std::int64_t share) noexcept
{
    auto round = m_round.load();
    if (taker.lastRound == round || now - m_roundStart.load() >= m_roundLength.load())
    {
        // Whoever moves the round on sets it up; a taker that lost the race joins the newer round.
        if (m_round.compare_exchange_strong (round, round + 1))
        {
            m_spent = 0;
            m_share = share;
            m_roundLength = length;
            m_roundStart = now;
            return;
        }
    }
    // A round of blocks of several lengths allows the largest share among them.
    for (auto current = m_share.load(); current < share && ! m_share.compare_exchange_weak (current, share);)
    {
    }
}

std::int64_t SwitchWorkAccount::allow (std::int64_t wanted) const noexcept
{
    return std::clamp (m_share.load() - m_spent.load(), std::int64_t{ 0 }, wanted);
}

void SwitchWorkAccount::spend (Taker& taker, std::int64_t ticks) noexcept
{
    if (ticks <= 0)
        return;
    m_spent.fetch_add (ticks);
    taker.lastRound = m_round.load();
}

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
            m_dearestPart = 0;
            m_dearestBy = nullptr;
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
    m_total.fetch_add (ticks);
    taker.lastRound = m_round.load();
}

bool SwitchWorkAccount::firstPartFits (const Taker& taker, std::int64_t roundLeft) const noexcept
{
    if (isUntouched())
        return true;
    // A taker's own parts are judged by its last one, as an instance alone judges them.
    const auto others = m_dearestBy.load() == &taker ? std::int64_t{ 0 } : m_dearestPart.load();
    return std::max (taker.lastPart, others) <= roundLeft;
}

void SwitchWorkAccount::partTaken (Taker& taker, std::int64_t ticks) noexcept
{
    taker.lastPart = std::max (std::int64_t{ 0 }, ticks);
    for (auto dearest = m_dearestPart.load(); dearest < ticks;)
        if (m_dearestPart.compare_exchange_weak (dearest, ticks))
        {
            m_dearestBy = &taker;
            break;
        }
}

#pragma once

#include "dsp/Port.h"
#include "engine/EnvelopeFollowerProcessorKestrelon.h"

#include <algorithm>
#include <array>

/** The bands of a module whose kernels a chunk steps together: the bands that join and the type they share. */
struct BandGroupChoice
{
    std::array<bool, 3> members{};
    int count = 0;
    int type = 0;

    /** Among three bands' engine types (0 for a band that cannot join this chunk), the first type that `groupable`
        accepts and at least two bands share; a band after the group's first whose envelope follower is active stays
        out (a follower rewrites its band's lanes just before the band runs). No choice (count 0) when no two bands
        qualify. Audio thread, no allocation. */
    template <typename Groupable>
    static BandGroupChoice
    choose (const int (&types)[3], const EnvelopeFollowerBandSlot* followers, Groupable&& groupable) noexcept
    {
        BandGroupChoice choice;
        for (int first = 0; first < 3 && choice.count < 2; ++first)
        {
            const int type = types[first];
            if (! groupable (type))
                continue;
            choice = {};
            choice.type = type;
            for (int band = first; band < 3; ++band)
            {
                if (types[band] != type)
                    continue;
                bool followed = false;
                if (followers != nullptr && band != first)
                    for (const auto& follower : followers->getFollowers (band))
                        followed = followed || follower->isActive();
                if (followed)
                    continue;
                choice.members[(size_t) band] = true;
                ++choice.count;
            }
        }
        return choice.count < 2 ? BandGroupChoice{} : choice;
    }

    /** A band's block that its group made ahead of the band's own call, into the band's port. */
    static void takeBlock (const StereoPort& made, StereoPort& audio, int n) noexcept
    {
        for (int c = 0; c < 2; ++c)
            std::copy_n (made.getChannel (c), n, audio.getChannel (c));
        audio.setVarying (true);
    }
};

/** What a module's band group keeps of the chunk it runs: the bands armed for it, those whose block it has made, and
    the length of the chunk's first grouped call. A derived group arms `m_armed` and, once its first band ran the
    group, marks `m_made`. Audio thread, no allocation. */
class BandGroupBase
{
protected:
    /** How a band's call goes on after `beginBand`. */
    enum class BandStep
    {
        /** The band runs alone: not armed, or its block was not made, or the call's length differs. */
        alone,
        /** The group made the band's block with its first band: the band takes it (`BandGroupChoice::takeBlock`). */
        takeMade,
        /** The chunk's first grouped call: the group runs now, from this band on. */
        runFirst
    };

    /** The opening of a group's per-band call for `n` samples of band `band` (0..2). */
    BandStep beginBand (int band, int n) noexcept
    {
        if (band < 0 || band > 2 || ! m_armed[(size_t) band])
            return BandStep::alone;
        if (m_ran)
            return m_made[(size_t) band] && n == m_samples ? BandStep::takeMade : BandStep::alone;
        m_ran = true;
        m_samples = n;
        return BandStep::runFirst;
    }

    /** No band armed or made; the next call is the chunk's first again. */
    void clearChunk() noexcept
    {
        m_armed = {};
        m_made = {};
        m_ran = false;
    }

    std::array<bool, 3> m_armed{};
    std::array<bool, 3> m_made{};
    int m_samples = 0;
    bool m_ran = false;
};

/** A module's band group that steps its bands' own clients (`Client`, one per band) and keeps the later bands' blocks
    itself: the first armed band's call runs `Derived::run (first, n)`, which steps every armed band from `first` on,
    the later ones on copies of their blocks made by `blockOf`; each later armed band's call then takes its made
    block. Armed per range by the module's processor, before its band chain runs, and cleared after it. A client offers
    `getSignalPort()` and `setGroup (Derived*, int band)`. Audio thread, no allocation. */
template <typename Derived, typename Client>
class ClientBandGroup : public BandGroupBase
{
public:
    /** Arms the group for the bands of `choice` (nothing when it chose fewer than two). */
    void arm (const BandGroupChoice& choice) noexcept
    {
        clearChunk();
        if (choice.count < 2)
            return;
        for (int band = 0; band < 3; ++band)
            m_armed[(size_t) band] = choice.members[(size_t) band] && m_clients[(size_t) band] != nullptr;
    }

    /** Forgets the range: no band is armed. */
    void clear() noexcept { clearChunk(); }

    /** A band client's call: true when the group ran the band (or had made its block), false when the band runs
        alone. */
    bool processBand (int band, int numSamples) noexcept
    {
        switch (beginBand (band, numSamples))
        {
            case BandStep::alone:
                return false;
            case BandStep::takeMade:
                BandGroupChoice::takeBlock (m_blocks[(size_t) band], m_clients[(size_t) band]->getSignalPort(),
                                            numSamples);
                return true;
            case BandStep::runFirst:
                static_cast<Derived&> (*this).run (band, numSamples);
                return true;
        }
        return false;
    }

protected:
    /** The three band clients (null for a band the module lacks); each joins the group. Message thread. */
    explicit ClientBandGroup (const std::array<Client*, 3>& clients) noexcept
        : m_clients (clients)
    {
        for (int band = 0; band < 3; ++band)
            if (m_clients[(size_t) band] != nullptr)
                m_clients[(size_t) band]->setGroup (static_cast<Derived*> (this), band);
    }

    /** The block band `band` of a chunk run from band `first` works on: the first band's own port; for a later band,
        its block as its own call would find it (each channel's value kept when it is constant) copied into the
        group's block for the band, which the band's own call then takes. */
    StereoPort& blockOf (int band, int first, int n) noexcept
    {
        auto& block = m_clients[(size_t) band]->getSignalPort();
        if (band == first)
            return block;
        auto& copy = m_blocks[(size_t) band];
        for (int c = 0; c < 2; ++c)
            std::copy_n (block.getChannel (c), block.isVarying() ? n : 1, copy.getChannel (c));
        copy.setVarying (block.isVarying());
        m_made[(size_t) band] = true;
        return copy;
    }

    std::array<Client*, 3> m_clients{};
    std::array<StereoPort, 3> m_blocks;
};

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

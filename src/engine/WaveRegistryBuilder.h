#pragma once

#include "model/FlexerId.h"

#include <array>

class WaveRegistry;
class FlexerStateBase;

/** Fills a wave registry with one rendered wave per band and modulated section of every module kind, each bound to
    the section LFO's drawn wave in one plug-in state tree: a change of the drawn wave copies its points (no
    allocation up to the 500 points a wave may have) and marks the rendered wave dirty, so the next
    `updateWaves` (or a `renderNow`) renders it into the section's wave data.

    Order: band 0, 1, 2; within a band the module kinds 0 to 15; within a module its catalogue rows. After each
    band the Time module's first section ends its one-shots without a glide (end mode 0); the first sections of
    Time, Volume and Shift and the last section of Reverb compute jump positions.

    Message thread (or the thread that builds the plug-in instance); the bindings then run on the thread that
    changes the tree, which must be the thread that renders. */
class WaveRegistryBuilder
{
public:
    /** The module states of one tree indexed by FlexerId; a null entry is skipped. */
    using ModuleStates = std::array<FlexerStateBase*, numFlexerIds>;

    static void build (WaveRegistry& registry, const ModuleStates& states);
};

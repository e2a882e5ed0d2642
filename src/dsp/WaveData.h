#pragma once

#include "dsp/CubicSegment.h"
#include "dsp/WaveOctavesStorage.h"

#include <functional>
#include <memory>
#include <vector>

/** The audio side's rendered form of one section's drawn wave: one period as 8,192
    samples and 8,192 cubic segments, or a constant, plus the values the oscillator
    needs at the wave's ends and the optional lists of jump and bottom positions.

    Written by the section's `Wave` when its points change, read by the section's
    `WaveOsc`. Audio thread, except for `allocateTables`: tables are made on the message
    thread (a load, a lane coming into use) and only handed over to the audio thread.
*/
struct WaveData
{
    /** Takes a table that is no longer used, so that it is released away from the audio thread. */
    using DisposeFunction = std::function<void (std::shared_ptr<const void>)>;

    /** The most positions the jump and bottom-point lists hold (one per point of a wave). */
    static constexpr int maxListPositions = 500;

    /** Gives the wave zero-filled sample and segment tables, replacing any it had. Allocates. */
    void allocateTables();

    /** Makes this wave share the source's data. The tables are taken whenever the source
        has them; the lists, the four values, the end mode and both flags always. Every
        pointer replaced is handed to dispose (or released at once when dispose is empty). */
    void assign (const WaveData& source, const DisposeFunction& dispose);

    /** Makes an empty jump-position list with room for every position. Allocates. */
    void createJumpPositions();

    /** Makes an empty bottom-point list with room for every position. Allocates. */
    void createBottomPoints();

    std::shared_ptr<WaveOctavesStorage<float>> samples;
    std::shared_ptr<WaveOctavesStorage<Math::CubicSegment>> segments;
    std::shared_ptr<std::vector<int>> jumpPositions;
    std::shared_ptr<std::vector<int>> bottomPoints;

    float firstSample = 0.0f;
    float lastSample = 0.0f;
    float constantValue = 0.0f;
    float endValue = 0.0f;

    /** 2: a one-shot glides to its end value; 0: it jumps there (the Time module's first section). */
    int endMode = 2;

    /** True when the tables hold the wave, false when the wave is the constant. */
    bool rendered = false;

    /** Waves not in use get no tables and are never rendered. */
    bool inUse = false;
};

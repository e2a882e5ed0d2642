#pragma once

#include "dsp/Port.h"

/** The follower slot of a module's band chain: envelope followers that read each band's input and rewrite their
    sections' modulation lanes before the band's client runs. The module hands one to its band chain when its
    sections carry followers; the chain calls it inside each band's dry/wet step, after the dry copy is taken and
    before the band client processes the band. Audio thread: no allocation, no lock. */
class AbstractBandFollower
{
public:
    virtual ~AbstractBandFollower() = default;

    /** Called by a chain that splits every band before processing any: the chunk's band inputs, null for a band
        that will not be processed. The slot may run followers of several bands here, together, when their results
        cannot depend on the other bands' processing; `processBand` then skips them for this chunk. */
    virtual void prepareBands (const StereoPort* const (&bandInputs)[3], int numSamples) noexcept
    {
        (void) bandInputs;
        (void) numSamples;
    }

    /** Runs the followers of `band` (0 low, 1 mid, 2 high) on the band's input block. */
    virtual void processBand (int band, const StereoPort& bandInput, int numSamples) noexcept = 0;

    /** Clears the followers' state. */
    virtual void reset() noexcept {}
};

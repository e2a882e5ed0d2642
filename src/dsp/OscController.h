#pragma once

#include "dsp/OscCore.h"

/** Decides, block by block, how fast an LFO oscillator runs and where its phase is.
    Audio thread: no allocation, no lock. */
class OscController
{
public:
    virtual ~OscController() = default;

    /** Computes the rate and sets it on the oscillator. */
    virtual void setFrequency (OscCore& osc) noexcept = 0;

    /** Sets the rate and, where the controller follows the transport, the phase of the
        sample `offset` samples before the current range. Callers pass 0 as the first int. */
    virtual void sync (OscCore& osc, int unused, int offset) noexcept = 0;

    /** The per-block entry: sync, wrap the phase, then render numSamples in the given mode. */
    virtual void process (OscCore& osc, int numSamples, int offset, int mode) noexcept
    {
        sync (osc, 0, offset);
        osc.wrapPhase();
        osc.process (numSamples, mode);
    }

    /** True when the phase is not taken from the transport (a trigger restarts it). */
    virtual bool isTriggered() const noexcept = 0;

    virtual void reset() noexcept {}
};

#pragma once

/** The oscillator side of an LFO, as its rate controller drives it: rate, phase,
    one-shot state and the per-block rendering. Audio thread: no allocation, no lock. */
class OscCore
{
public:
    virtual ~OscCore() = default;

    virtual void setFrequency (double hz) noexcept = 0;
    virtual double getFrequency() const noexcept = 0;

    /** Sets the phase (in cycles) and the held phase. */
    virtual void setPhase (double cycles) noexcept = 0;
    virtual double getPhase() const noexcept = 0;

    /** The wrapped phase recorded at the start of the last process call. */
    virtual double getBlockPhase() const noexcept = 0;

    /** Takes the whole cycles off the phase and returns them. */
    virtual int wrapPhase() noexcept = 0;

    virtual float getDisplayPhase() const noexcept = 0;

    /** The held phase (which never passes the one-shot end) limited to [0, 1]. */
    virtual float getHeldPhase() const noexcept = 0;

    /** Stored only; it has no effect on the output. */
    virtual void setModulationEnabled (bool enabled) noexcept = 0;

    virtual void setOneShot (bool oneShot) noexcept = 0;
    virtual bool isOneShot() const noexcept = 0;

    /** Sets the one-shot state to running. */
    virtual void start() noexcept = 0;

    /** True when the one-shot state is finished. */
    virtual bool isFinished() const noexcept = 0;

    virtual float getLastOutput() const noexcept = 0;

    /** Mode 0 renders numSamples values, mode 2 one value per 32 samples, mode 1 a constant 0. */
    virtual void process (int numSamples, int mode) noexcept = 0;

    /** Phase and held phase 0, one-shot state finished. */
    virtual void reset() noexcept = 0;
};

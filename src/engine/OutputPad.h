#pragma once

#include "dsp/SampleDelay.h"

#include <memory>
#include <vector>

/** The delay that keeps the plug-in's reported latency fixed while a module's own latency changes: it delays the
    output by the pad amount, and remembers the amount of each past sample so that a pad that shrinks keeps the
    larger amount for 16 more samples (the samples already delayed by it are not cut short).

    `allocate` runs in the prepare call; everything else on the audio thread without allocation.
*/
class OutputPad
{
public:
    /** How many samples a shrinking pad keeps its former amount. */
    static constexpr int holdSamples = 16;

    /** Sizes the delay for `span + 16` samples on `port` and the history ring for at least that many samples;
        both start cleared. */
    void allocate (const AudioNode* parent, StereoPort& port, int span);

    /** Zeroes the delay and the history. */
    void clear() noexcept;

    /** Delays the first n samples of the port by the pad `amount`, or by the larger amount of 16 samples ago.
        A constant port is expanded first. */
    void process (StereoPort& port, int numSamples, int amount) noexcept;

    int getCapacity() const noexcept { return m_delay != nullptr ? m_delay->getCapacity() : 0; }

private:
    std::unique_ptr<SampleDelay> m_delay;
    std::vector<float> m_history;
    int m_mask = 0;
    int m_write = 0;
};

#pragma once

#include "dsp/RingBuffer.h"

#include <vector>

/** The 16-tap windowed-sinc read of the pitch shifters' histories (`RingBuffer::readResampled` with 15 as the ring's
    taps), made cheaper for steady ratios: once a read rate has been asked for 64 times in a row, its kernel is
    tabulated for 256 fractions (interpolated linearly between them) and both channels (of a stereo ring) share one set
   of weights. Other rates, and reads close to the write position, go through the ring's own read.

    The table is allocated by the constructor; reads allocate nothing. One reader per engine (audio thread). */
class PitchSincReader
{
public:
    static constexpr int numTaps = 16;
    static constexpr int numPhases = 256;

    PitchSincReader();

    /** The stereo sample `delay` samples before writePosition - offset, band-limited for reading at `rate`. */
    RingBuffer::Stereo read (const RingBuffer& ring, int offset, double delay, double rate) noexcept;

    /** count reads of the left channel at delays latest - i / divisor (i = 0..count - 1), each as read() would
        give it, into out. */
    void readLeft (
        const RingBuffer& ring, int offset, double latest, double divisor, double rate, float* out, int count) noexcept;

    /** The cutoff the table holds, or -1 while none. */
    float getTabulatedCutoff() const noexcept { return m_cut; }

private:
    void tabulate (float cut, float gain) noexcept;
    RingBuffer::Stereo readTabulated (const RingBuffer& ring, int offset, double delay, bool stereo) const noexcept;

    std::vector<float> m_table;
    float m_cut = -1.0f;
    float m_gain = 0.0f;
    float m_pendingCut = -1.0f;
    double m_rate = 0.0;
    float m_rateCut = RingBuffer::cutoffFor (0.0);
    int m_pendingCount = 0;
};

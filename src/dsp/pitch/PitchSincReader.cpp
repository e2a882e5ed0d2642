#include "dsp/pitch/PitchSincReader.h"

#include "dsp/InterpolationKernels.h"

#include <algorithm>
#include <cmath>

PitchSincReader::PitchSincReader()
    : m_table ((size_t) ((numPhases + 1) * numTaps), 0.0f)
{
}

void PitchSincReader::tabulate (float cut, float gain) noexcept
{
    const auto& sinc = InterpolationKernels::wide();
    const auto& window = InterpolationKernels::halfWindow();
    const float pi = 3.14159265358979f;
    const int N = numTaps - 1;
    const int half = N / 2;
    const float weightScale = gain * cut;
    for (int j = 0; j <= numPhases; ++j)
    {
        const float fraction = (float) j / (float) numPhases;
        float* row = m_table.data() + (size_t) (j * numTaps);
        for (int k = 0; k <= N; ++k)
        {
            const float s = sinc.at (((float) (k - half) - fraction) * cut * pi);
            const float u = ((float) k - fraction) / (float) N;
            const float w =
                u < 0.0f ? 0.0f : window.atIndex (std::abs (std::min (u, 1.0f) - 0.5f) * window.lookupScale);
            row[k] = s * weightScale * w;
        }
    }
    m_cut = cut;
    m_gain = gain;
}

RingBuffer::Stereo
PitchSincReader::readUntabulated (const RingBuffer& ring, int offset, double delay, double rate) noexcept
{
    constexpr int half = (numTaps - 1) / 2;
    // Near the write position the ring's read repeats the newest sample for the taps beyond it.
    if (ring.taps != numTaps - 1 || delay < (double) (half + 2))
        return ring.readResampled (offset, delay, rate);

    // The cutoff costs a division; a steady rate asks for the same one again and again.
    if (! (rate == m_rate))
    {
        m_rate = rate;
        m_rateCut = RingBuffer::cutoffFor (rate);
    }
    const float cut = m_rateCut;
    if (cut != m_cut || ring.gain != m_gain)
    {
        if (cut == m_pendingCut)
            ++m_pendingCount;
        else
        {
            m_pendingCut = cut;
            m_pendingCount = 1;
        }
        if (m_pendingCount < 64)
            return ring.readResampled (offset, delay, rate);
        tabulate (cut, ring.gain);
    }

    return readTabulated<true> (ring, offset, delay);
}

void PitchSincReader::readLeft (
    const RingBuffer& ring, int offset, double latest, double divisor, double rate, float* out, int count) noexcept
{
    // With a positive divisor the delays fall as i grows. Once the table holds this rate, the reads take it until
    // the delay comes too close to the write position; the rest go through the ring's read, which changes nothing
    // here, so the table check is made once.
    // The reads are located a batch at a time before any is made, so that the products of one read overlap the
    // position arithmetic of the next instead of waiting for it.
    if (divisor > 0.0 && holdsTableForRate (ring, rate))
    {
        constexpr int batch = 32;
        TablePosition positions[batch];
        const int start = ring.writePosition - offset;
        int i = 0;
        bool near = false;
        while (i < count && ! near)
        {
            int located = 0;
            for (; located < batch && i + located < count; ++located)
            {
                const double delay = latest - (i + located) / divisor;
                if (delay < (double) minimumTabulatedDelay)
                {
                    near = true;
                    break;
                }
                // RingBuffer::positionOf, inlined.
                double where = (double) start - delay;
                while (where < 0.0)
                    where += (double) ring.getSize();
                const auto whole = (int) where;
                positions[located] = locate (ring, whole, (float) (where - (double) whole));
            }
            for (int q = 0; q < located; ++q)
                out[i + q] = readLocated<false> (ring, positions[q]).left;
            i += located;
        }
        for (; i < count; ++i)
            out[i] = readUntabulated (ring, offset, latest - i / divisor, rate).left;
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const double delay = latest - i / divisor;
        // The same choice as read() makes, taken once the table holds this rate's cutoff.
        if (holdsTableFor (ring, delay, rate))
            out[i] = readTabulated<false> (ring, offset, delay).left;
        else
            out[i] = readUntabulated (ring, offset, delay, rate).left;
    }
}

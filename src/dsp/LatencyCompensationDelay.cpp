#include "dsp/LatencyCompensationDelay.h"

#include "core/ServiceProvider.h"
#include "dsp/AudioClient.h"
#include "dsp/Port.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Runs one channel through its ring: out may equal in. */
void delayChannel (SampleDelay::Ring& ring, int delay, const float* in, float* out, int n) noexcept
{
    float* history = ring.samples.data();
    if (history == nullptr)
    {
        if (out != in)
            std::copy (in, in + n, out);
        return;
    }

    if (delay <= 0)
    {
        // Pass through, keeping the most recent samples as history.
        const int kept = std::min (n, ring.size);
        const float* source = in + (n - kept);
        for (int i = 0; i < kept; ++i)
        {
            history[ring.writeIndex] = source[i];
            ring.writeIndex = (ring.writeIndex + 1) & ring.mask;
        }
        if (out != in)
            std::copy (in, in + n, out);
        return;
    }

    // In stretches that wrap neither the read nor the write position and are no longer than the delay: every
    // sample read in a stretch was written before it, so the stretch reads first and writes after, as block copies.
    // The inputs are kept aside first when out overlaps in.
    float kept[maxBlockSize];
    const bool overlapping = out < in + n && in < out + n;
    for (int i = 0; i < n;)
    {
        const int read = (ring.writeIndex - delay) & ring.mask;
        const int length =
            std::min ({ n - i, delay, ring.size - read, ring.size - ring.writeIndex, (int) maxBlockSize });
        const float* input = in + i;
        if (overlapping)
        {
            std::copy_n (in + i, length, kept);
            input = kept;
        }
        std::copy_n (history + read, length, out + i);
        std::copy_n (input, length, history + ring.writeIndex);
        ring.writeIndex = (ring.writeIndex + length) & ring.mask;
        i += length;
    }
}
} // namespace

LatencyCompensationDelay::LatencyCompensationDelay (
    const AudioNode* parent, const Ports& ports, int extraSamples, double seconds, double sampleRate)
    : SampleDelay (parent, ports, 0)
    , m_sampleRate (sampleRate)
    , m_extraSamples (extraSamples)
    , m_seconds (seconds)
{
    updateSize();
    followClock();
}

LatencyCompensationDelay::LatencyCompensationDelay (const AudioNode* parent,
                                                    const Ports& ports,
                                                    const AudioClient* client,
                                                    double sampleRate)
    : SampleDelay (parent, ports, 0)
    , m_sampleRate (sampleRate)
    , m_client (client)
{
    updateSize();
    followClock();
}

LatencyCompensationDelay::~LatencyCompensationDelay()
{
    if (m_clock != nullptr)
        m_clock->stopFollowing (*this);
}

void LatencyCompensationDelay::followClock()
{
    static const juce::Identifier clockName{ "AudioMath" };
    m_clock = dynamic_cast<SampleRateSource*> (
        getServiceProvider().findServiceWithIdentifier (ServiceDomain::shared, clockName));
    if (m_clock != nullptr)
        m_clock->followSampleRate (*this); // tells the current rate at once
}

void LatencyCompensationDelay::updateSize()
{
    if (m_client != nullptr)
        resize (static_cast<unsigned> (std::max (0, m_client->getMaxLatency())));
    else
        resize (static_cast<unsigned> (std::max (0.0, std::ceil (m_seconds * m_sampleRate) + m_extraSamples)));
}

void LatencyCompensationDelay::sampleRateChanged (double sampleRate)
{
    m_sampleRate = sampleRate;
    updateSize();
}

void LatencyCompensationDelay::processPort (SampleDelay& delay, StereoPort& port, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, StereoPort::size);
    port.expand (n);
    delayChannel (delay.getRing (0), delay.getLeftDelay(), port.getChannel (0), port.getChannel (0), n);
    delayChannel (delay.getRing (1), delay.getRightDelay(), port.getChannel (1), port.getChannel (1), n);
}

void LatencyCompensationDelay::processInPlace (SampleDelay& delay, float* left, float* right, int numSamples) noexcept
{
    delayChannel (delay.getRing (0), delay.getLeftDelay(), left, left, numSamples);
    delayChannel (delay.getRing (1), delay.getRightDelay(), right, right, numSamples);
}

void LatencyCompensationDelay::processInto (SampleDelay& delay,
                                            const float* inLeft,
                                            const float* inRight,
                                            float* outLeft,
                                            float* outRight,
                                            int numSamples) noexcept
{
    delayChannel (delay.getRing (0), delay.getLeftDelay(), inLeft, outLeft, numSamples);
    delayChannel (delay.getRing (1), delay.getRightDelay(), inRight, outRight, numSamples);
}

#include "dsp/LatencyCompensationDelay.h"

#include "core/ServiceProvider.h"
#include "dsp/AudioClient.h"
#include "dsp/Port.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
/** The history a pass without delay keeps: the most recent samples. */
void keepUndelayed (SampleDelay::Ring& ring, const float* in, int n) noexcept
{
    float* history = ring.samples.data();
    const int kept = std::min (n, ring.size);
    if (kept <= 0)
        return;
    const float* source = in + (n - kept);
    const int firstWrite = std::min (kept, ring.size - ring.writeIndex);
    std::copy_n (source, firstWrite, history + ring.writeIndex);
    std::copy_n (source + firstWrite, kept - firstWrite, history);
    ring.writeIndex = (ring.writeIndex + kept) & ring.mask;
    ring.filled = std::min (ring.filled + kept, ring.size);
}

/** The ring takes a chunk's newest inputs (at most maxBlockSize of them). */
void keepChunk (SampleDelay::Ring& ring, const float* chunk, int count) noexcept
{
    float* history = ring.samples.data();
    const int newest = std::min (count, ring.size);
    const int write = (ring.writeIndex + count - newest) & ring.mask;
    const int firstWrite = std::min (newest, ring.size - write);
    std::copy_n (chunk + count - newest, firstWrite, history + write);
    std::copy_n (chunk + count - newest + firstWrite, newest - firstWrite, history);
    ring.writeIndex = (ring.writeIndex + count) & ring.mask;
    ring.filled = std::min (ring.filled + count, ring.size);
}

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
        keepUndelayed (ring, in, n);
        if (out != in)
            std::copy (in, in + n, out);
        return;
    }

    // A chunk at a time (the inputs are kept aside first, for out may be in): output i is the ring's sample delay
    // samples back while i < delay and input i - delay after that; then the ring takes the chunk's newest inputs.
    // The ring is read before it is written, which is what a sample-by-sample pass amounts to while delay <= size.
    // Output i reads the sample written delay - i samples ago: those older than the ring's filled extent are the
    // silence before its last clear.
    float copy[maxBlockSize];
    for (int start = 0; start < n; start += maxBlockSize)
    {
        const int count = std::min (n - start, (int) maxBlockSize);
        const float* kept = in + start;
        if (out == in)
        {
            std::copy_n (in + start, count, copy);
            kept = copy;
        }
        float* const o = out + start;

        const int fromRing = std::min (count, delay);
        const int silent = std::clamp (delay - ring.filled, 0, fromRing);
        std::fill_n (o, silent, 0.0f);
        const int read = (ring.writeIndex - delay + silent) & ring.mask;
        const int firstPart = std::min (fromRing - silent, ring.size - read);
        std::copy_n (history + read, firstPart, o + silent);
        std::copy_n (history, fromRing - silent - firstPart, o + silent + firstPart);
        std::copy_n (kept, count - fromRing, o + fromRing);
        keepChunk (ring, kept, count);
    }
}

/** What `delayChannel` leaves in the ring, without its output. */
void feedChannel (SampleDelay::Ring& ring, int delay, const float* in, int n) noexcept
{
    if (ring.samples.data() == nullptr)
        return;
    if (delay <= 0)
    {
        keepUndelayed (ring, in, n);
        return;
    }
    for (int start = 0; start < n; start += maxBlockSize)
        keepChunk (ring, in + start, std::min (n - start, (int) maxBlockSize));
}

bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

/** Whether every sample that `delayChannel` would read from the ring for a chunk of n is exactly value (the silence
    before the ring's filled extent reads as 0). */
bool ringReadsOnly (const SampleDelay::Ring& ring, int delay, int n, float value) noexcept
{
    const float* history = ring.samples.data();
    if (history == nullptr || delay <= 0)
        return true;
    const int fromRing = std::min (n, delay);
    const int silent = std::clamp (delay - ring.filled, 0, fromRing);
    if (silent > 0 && ! sameBits (value, 0.0f))
        return false;
    int read = (ring.writeIndex - delay + silent) & ring.mask;
    for (int i = silent; i < fromRing; ++i)
    {
        if (! sameBits (history[read], value))
            return false;
        read = (read + 1) & ring.mask;
    }
    return true;
}

/** What `delayChannel` leaves in the ring after a chunk of n samples that all equal value. */
void keepConstant (SampleDelay::Ring& ring, int delay, float value, int n) noexcept
{
    float* history = ring.samples.data();
    if (history == nullptr || ring.size <= 0)
        return;
    const int newest = std::min (n, ring.size);
    // A pass without delay advances by the samples it keeps, a delayed pass by the whole chunk.
    const int advance = delay <= 0 ? newest : n;
    const int write = (ring.writeIndex + advance - newest) & ring.mask;
    const int firstWrite = std::min (newest, ring.size - write);
    std::fill_n (history + write, firstWrite, value);
    std::fill_n (history, newest - firstWrite, value);
    ring.writeIndex = (ring.writeIndex + advance) & ring.mask;
    ring.filled = std::min (ring.filled + advance, ring.size);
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

void LatencyCompensationDelay::processPortKeepingConstant (SampleDelay& delay,
                                                           StereoPort& port,
                                                           int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, StereoPort::size);
    if (! port.isVarying())
    {
        const float left = port.getChannel (0)[0];
        const float right = port.getChannel (1)[0];
        if (ringReadsOnly (delay.getRing (0), delay.getLeftDelay(), n, left)
            && ringReadsOnly (delay.getRing (1), delay.getRightDelay(), n, right))
        {
            keepConstant (delay.getRing (0), delay.getLeftDelay(), left, n);
            keepConstant (delay.getRing (1), delay.getRightDelay(), right, n);
            return;
        }
    }
    processPort (delay, port, n);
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

void LatencyCompensationDelay::feed (SampleDelay& delay, const StereoPort& port, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, StereoPort::size);
    for (int c = 0; c < 2; ++c)
    {
        auto& ring = delay.getRing (c);
        const int channelDelay = c == 0 ? delay.getLeftDelay() : delay.getRightDelay();
        if (port.isVarying())
        {
            feedChannel (ring, channelDelay, port.getChannel (c), n);
        }
        else
        {
            float constant[maxBlockSize];
            std::fill_n (constant, n, port.getChannel (c)[0]);
            feedChannel (ring, channelDelay, constant, n);
        }
    }
}

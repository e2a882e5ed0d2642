#pragma once

#include "dsp/AudioClient.h"
#include "dsp/LatencyCompensationDelay.h"

/** Wraps a client and delays its output by a number of samples, so that clients with
    different latencies can be brought to one common latency. It reports the client's
    latency plus its own delay, and a tail while the delayed tail is still in the line.

    Audio thread for processing; `setDelaySamples` between chunks.
*/
class LatencyCompensationClient : public AudioClient
{
public:
    LatencyCompensationClient (const AudioNode* parent, AudioClient& client, double sampleRate);

    /** Sets the extra delay (limited to the delay line's capacity, which follows the
        client's maximum latency). */
    void setDelaySamples (int samples) noexcept;
    int getDelaySamples() const noexcept { return m_delaySamples; }

    LatencyCompensationDelay& getDelay() noexcept { return m_delay; }

    void process (int numSamples) noexcept override;
    void reset() noexcept override;
    void clearTail() noexcept override { m_client.clearTail(); }
    bool hasTail() const noexcept override;
    bool hasLatency() const noexcept override { return m_client.hasLatency(); }
    int getMaxLatency() const noexcept override { return m_client.getMaxLatency(); }
    int getLatency() const noexcept override { return m_client.getLatency() + m_delaySamples; }

private:
    AudioClient& m_client;
    LatencyCompensationDelay m_delay;
    int m_delaySamples = 0;
    unsigned m_samplesSinceTail = 0;
};

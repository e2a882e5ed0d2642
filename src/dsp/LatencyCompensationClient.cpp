#include "dsp/LatencyCompensationClient.h"

#include <limits>

LatencyCompensationClient::LatencyCompensationClient (const AudioNode* parent, AudioClient& client, double sampleRate)
    : AudioClient (parent, client.getPorts())
    , m_client (client)
    , m_delay (this, { client.getPorts().audio }, &client, sampleRate)
{
}

void LatencyCompensationClient::setDelaySamples (int samples) noexcept
{
    m_delay.setDelays (samples, samples);
    m_delaySamples = m_delay.getLeftDelay();
}

void LatencyCompensationClient::process (int numSamples) noexcept
{
    const bool before = m_client.hasTail();
    m_client.process (numSamples);
    if (m_ports.audio != nullptr)
        LatencyCompensationDelay::processPort (m_delay, *m_ports.audio, numSamples);
    const bool after = m_client.hasTail();

    if (before && !after)
        m_samplesSinceTail = 0;
    else if (!before && !after)
    {
        const auto limit = std::numeric_limits<unsigned>::max();
        const auto n = static_cast<unsigned> (numSamples > 0 ? numSamples : 0);
        m_samplesSinceTail = m_samplesSinceTail > limit - n ? limit : m_samplesSinceTail + n;
    }
}

void LatencyCompensationClient::reset() noexcept
{
    m_client.reset();
    m_delay.clear();
    m_samplesSinceTail = 0;
}

bool LatencyCompensationClient::hasTail() const noexcept
{
    return m_client.hasTail() || m_samplesSinceTail < static_cast<unsigned> (m_delaySamples);
}

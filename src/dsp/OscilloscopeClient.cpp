#include "dsp/OscilloscopeClient.h"

#include "dsp/AbstractOscilloscopeProcessor.h"
#include "dsp/BandPortOps.h"

OscilloscopeClient::OscilloscopeClient (const AudioNode* parent,
                                        StereoPort& band,
                                        const StereoPort* sidePort,
                                        AudioClient& client,
                                        AbstractOscilloscopeProcessor* oscilloscope,
                                        double sampleRate)
    : AudioClient (parent, Ports{ &band })
    , m_sidePort (sidePort)
    , m_client (client)
    , m_oscilloscope (oscilloscope)
{
    if (client.hasLatency())
    {
        m_inputDelay = std::make_unique<LatencyCompensationDelay> (this, SampleDelay::Ports{}, &client, sampleRate);
        m_sideDelay = std::make_unique<LatencyCompensationDelay> (this, SampleDelay::Ports{}, &client, sampleRate);
    }
}

OscilloscopeClient::~OscilloscopeClient() = default;

void OscilloscopeClient::sampleRateChanged (double sampleRate)
{
    for (auto* delay : { m_inputDelay.get(), m_sideDelay.get() })
        if (delay != nullptr)
            delay->sampleRateChanged (sampleRate);
}

void OscilloscopeClient::reset() noexcept
{
    m_client.reset();
    for (auto* delay : { m_inputDelay.get(), m_sideDelay.get() })
        if (delay != nullptr)
            delay->clear();
}

void OscilloscopeClient::writeLayer (int layer, const StereoPort& port, int n) noexcept
{
    if (m_oscilloscope == nullptr)
        return;
    if (port.isVarying())
    {
        m_oscilloscope->writePair (layer, port.getChannel (0), port.getChannel (1), n);
        return;
    }
    BandPortOps::copy (m_scratch, port, n);
    m_scratch.expand (n);
    m_oscilloscope->writePair (layer, m_scratch.getChannel (0), m_scratch.getChannel (1), n);
}

void OscilloscopeClient::process (int numSamples) noexcept
{
    auto& band = *m_ports.audio;
    const int n = std::clamp (numSamples, 0, maxBlockSize);

    if (m_showInput)
    {
        const int latency = m_client.getLatency();
        if (latency > 0 && m_inputDelay != nullptr)
        {
            band.expand (n);
            m_inputDelay->setDelays (latency, latency);
            LatencyCompensationDelay::processInto (*m_inputDelay,
                                                   band.getChannel (0),
                                                   band.getChannel (1),
                                                   m_scratch.getChannel (0),
                                                   m_scratch.getChannel (1),
                                                   n);
            m_scratch.setVarying (true);
            if (m_oscilloscope != nullptr)
                m_oscilloscope->writePair (0, m_scratch.getChannel (0), m_scratch.getChannel (1), n);

            if (m_sidePort != nullptr)
            {
                BandPortOps::copy (m_scratch, *m_sidePort, n);
                m_scratch.expand (n);
                m_sideDelay->setDelays (latency, latency);
                LatencyCompensationDelay::processPort (*m_sideDelay, m_scratch, n);
                if (m_oscilloscope != nullptr)
                    m_oscilloscope->writePair (2, m_scratch.getChannel (0), m_scratch.getChannel (1), n);
            }
        }
        else
        {
            writeLayer (0, band, n);
            if (m_sidePort != nullptr)
                writeLayer (2, *m_sidePort, n);
        }
    }

    m_client.process (n);

    if (m_showOutput)
        writeLayer (1, band, n);
}

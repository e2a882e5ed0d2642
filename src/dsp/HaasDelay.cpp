#include "dsp/HaasDelay.h"

#include "dsp/BandPortOps.h"
#include "dsp/TransportInputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

HaasDelay::HaasDelay (const AudioNode* parent,
                      const AudioClient::Ports& ports,
                      const MonoPort& leftTime,
                      const MonoPort& rightTime,
                      const TransportInputs& transport)
    : AudioClient (parent, ports)
    , m_leftTime (leftTime)
    , m_rightTime (rightTime)
    , m_transport (transport)
{
    sampleRateChanged (transport.sampleRate);
}

int HaasDelay::ringSizeFor (double sampleRate) noexcept
{
    const auto needed = (int) std::ceil (sampleRate * (double) maxTime) + 511;
    int size = 1;
    while (size <= needed)
        size <<= 1;
    return size;
}

void HaasDelay::sampleRateChanged (double sampleRate)
{
    const int size = ringSizeFor (sampleRate);
    for (auto& ring : m_rings)
    {
        if (ring.samples.size() != size)
            ring.samples.allocate (size);
        ring.size = ring.samples.size();
        ring.mask = ring.size > 0 ? ring.size - 1 : 0;
        ring.writeIndex = 0;
        if (ring.size > 0)
            std::memset (ring.samples.data(), 0, sizeof (float) * (size_t) ring.size);
    }
}

void HaasDelay::reset() noexcept
{
    for (auto& ring : m_rings)
    {
        if (ring.size > 0)
            std::memset (ring.samples.data(), 0, sizeof (float) * (size_t) ring.size);
    }
}

void HaasDelay::processChannel (Ring& ring, const MonoPort& time, float* samples, int n) noexcept
{
    if (ring.size == 0)
        return;
    float* history = ring.samples.data();
    for (int i = 0; i < n; ++i)
        history[(ring.writeIndex + i) & ring.mask] = samples[i];
    ring.writeIndex = (ring.writeIndex + n) & ring.mask;

    const auto rate = (float) m_transport.sampleRate;
    if (time.isVarying())
    {
        for (int i = 0; i < n; ++i)
        {
            const float t = std::clamp (time[i], 0.0f, maxTime);
            const float g = t * rate + (float) (n - i);
            const int h = (int) g;
            const float a = history[(ring.writeIndex - h) & ring.mask];
            const float b = history[(ring.writeIndex - std::min (ring.size - 1, h + 1)) & ring.mask];
            samples[i] = (a - b) * ((float) h - g + 1.0f) + b;
        }
        return;
    }

    const int delay = (int) (std::clamp (time[0], 0.0f, maxTime) * rate);
    const int start = ring.writeIndex - n - delay;
    for (int i = 0; i < n; ++i)
        samples[i] = history[(start + i) & ring.mask];
}

void HaasDelay::process (int numSamples) noexcept
{
    auto* port = m_ports.audio;
    if (port == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    // The rings take every sample: a constant block is spelled out first.
    port->expand (n);
    processChannel (m_rings[0], m_leftTime, port->getChannel (0), n);
    processChannel (m_rings[1], m_rightTime, port->getChannel (1), n);
}

//==============================================================================
HaasEffect::HaasEffect (const AudioNode* parent,
                        const AudioClient::Ports& ports,
                        const MonoPort& position,
                        const MonoPort& amount,
                        const TransportInputs& transport)
    : AudioClient (parent, ports)
    , m_position (position)
    , m_amount (amount)
{
    m_delay =
        std::make_unique<HaasDelay> (this, AudioClient::Ports{ &m_delayedCopy }, m_leftTime, m_rightTime, transport);
}

HaasEffect::~HaasEffect() = default;

float HaasEffect::haasDelayTime (float g) noexcept
{
    return (std::max (0.0f, 2.0f * g * (1.0f - 2.0f * g)) + 40.0f * g * g * g) / 1000.0f;
}

void HaasEffect::reset() noexcept
{
    m_delay->reset();
}

void HaasEffect::sampleRateChanged (double sampleRate)
{
    m_delay->sampleRateChanged (sampleRate);
}

void HaasEffect::process (int numSamples) noexcept
{
    auto* band = m_ports.audio;
    if (band == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);

    BandPortOps::copy (m_delayedCopy, *band, n);

    const bool moving = m_position.isVarying();
    const int count = moving ? n : 1;
    for (int i = 0; i < count; ++i)
    {
        const float x = m_position[i];
        m_leftTime[i] = haasDelayTime (2.0f * std::max (0.0f, x - 0.5f));
        m_rightTime[i] = haasDelayTime (2.0f * std::max (0.0f, 0.5f - x));
    }
    m_leftTime.setVarying (moving);
    m_rightTime.setVarying (moving);

    m_delay->process (n);

    if (m_amount.isVarying())
    {
        band->expand (n);
        for (int c = 0; c < 2; ++c)
        {
            float* out = band->getChannel (c);
            const float* delayed = m_delayedCopy.getChannel (c);
            for (int i = 0; i < n; ++i)
                out[i] = out[i] * (1.0f - m_amount[i]) + delayed[i] * m_amount[i];
        }
        return;
    }

    const float m = m_amount[0];
    const float keep = 1.0f - m;
    if (keep == 0.0f)
        band->setConstant (0.0f);
    else if (keep != 1.0f)
    {
        const int scaled = band->isVarying() ? n : 1;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < scaled; ++i)
                band->getChannel (c)[i] *= keep;
    }
    if (m == 0.0f)
        return;

    band->expand (n);
    for (int c = 0; c < 2; ++c)
    {
        float* out = band->getChannel (c);
        const float* delayed = m_delayedCopy.getChannel (c);
        for (int i = 0; i < n; ++i)
            out[i] += delayed[i] * m;
    }
}

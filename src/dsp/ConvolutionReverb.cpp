#include "dsp/ConvolutionReverb.h"

#include "dsp/RingBuffer.h"
#include "dsp/TransportInputs.h"
#include "state/ValueAdapter.h"

#include <algorithm>

FastStereoConvolution::FastStereoConvolution (const AudioNode* parent,
                                              const AudioClient::Ports& ports,
                                              const TransportInputs& transport,
                                              Disposer* disposer)
    : AudioClient (parent, ports)
    , m_left (this, transport, disposer)
    , m_right (this, transport, disposer)
{
    setScheduleSlots (0, 2);
}

void FastStereoConvolution::setScheduleSlots (int first, int slots) noexcept
{
    m_left.setScheduleSlot (first, slots);
    m_right.setScheduleSlot (first + 1, slots);
}

void FastStereoConvolution::setImpulseResponse (const SegmentedImpulseResponseStereo* response) noexcept
{
    m_left.setImpulseResponse (response != nullptr ? &response->getLeft() : nullptr);
    m_right.setImpulseResponse (response != nullptr ? &response->getRight() : nullptr);
}

void FastStereoConvolution::process (int numSamples) noexcept
{
    auto* port = m_ports.audio;
    if (port == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    // The convolution reads every sample.
    port->expand (n);
    m_left.process (port->getChannel (0), n);
    m_right.process (port->getChannel (1), n);
}

void FastStereoConvolution::reset() noexcept
{
    m_left.reset();
    m_right.reset();
}

void FastStereoConvolution::clearTail() noexcept
{
    reset();
}

bool FastStereoConvolution::hasTail() const noexcept
{
    return m_left.hasTail() || m_right.hasTail();
}

//==============================================================================
ConvolutionReverb::ConvolutionReverb (const AudioNode* parent,
                                      const AudioClient::Ports& ports,
                                      const Ports& own,
                                      const TransportInputs& transport,
                                      Disposer* disposer)
    : AudioClient (parent, ports)
    , m_own (own)
    , m_transport (transport)
    , m_convolution (this, ports, transport, disposer)
{
    m_preDelayTime.setConstant (0.0f);
    Delay::Ports delayPorts;
    delayPorts.time = &m_preDelayTime;
    m_preDelay = std::make_unique<Delay> (this, ports, delayPorts, transport);
}

ConvolutionReverb::~ConvolutionReverb() = default;

void ConvolutionReverb::setImpulseResponse (const SegmentedImpulseResponseStereo* response) noexcept
{
    m_convolution.setImpulseResponse (response);
}

void ConvolutionReverb::setRing (std::shared_ptr<RingBuffer> ring) noexcept
{
    m_preDelay->setRing (std::move (ring));
}

float ConvolutionReverb::preDelaySeconds (int delaySync, float v, double tempo) noexcept
{
    const auto bar = 4.0f * (float) (60.0 / std::max (1.0, tempo));
    switch (delaySync)
    {
        case 0:
            if (v <= 0.5f)
                return 0.15f * (2.0f * v) * (2.0f * v);
            if (v <= 0.625f)
                return bar / 16.0f;
            if (v <= 0.75f)
                return bar / 8.0f;
            if (v <= 0.875f)
                return bar * 3.0f / 16.0f;
            if (v <= 1.0f)
                return bar / 4.0f;
            return 0.0f;
        case 1:
            return bar / 16.0f;
        case 2:
            return bar / 8.0f;
        case 3:
            return bar * 3.0f / 16.0f;
        case 4:
            return bar / 4.0f;
        default:
            return 0.0f;
    }
}

float ConvolutionReverb::currentPreDelaySeconds() const noexcept
{
    const int sync = m_own.delaySync != nullptr ? m_own.delaySync->getValueIndex() : 0;
    const float time = m_own.delayTime != nullptr ? m_own.delayTime->getValueNormalised() : 0.0f;
    return preDelaySeconds (sync, time, m_transport.tempo);
}

void ConvolutionReverb::process (int numSamples) noexcept
{
    auto* port = m_ports.audio;
    if (port == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    // The ring stores a constant block as silence and the convolution reads every sample: spell it out first.
    port->expand (n);

    if (m_preDelay->getRing() != nullptr)
    {
        m_preDelayTime.setConstant (currentPreDelaySeconds());
        if (m_readAtPreDelay)
        {
            auto& reader = m_preDelay->getReader();
            reader.lastLeftDelay = reader.lastRightDelay =
                std::max (0.0, (double) m_preDelayTime[0] * m_transport.sampleRate);
            m_readAtPreDelay = false;
        }

        m_preDelay->writeInput (n);
        if (m_ringClear)
        {
            for (int c = 0; c < 2 && m_ringClear; ++c)
                for (int i = 0; i < n; ++i)
                    if (port->getChannel (c)[i] != 0.0f)
                    {
                        m_ringClear = false;
                        break;
                    }
        }
        m_preDelay->process (n);
    }

    for (int c = 0; c < 2; ++c)
        m_convolution.getChannel (c).setWarmGain (m_own.warmGain != nullptr ? m_own.warmGain->data() : nullptr,
                                                  m_own.warmGain != nullptr && m_own.warmGain->isVarying());
    m_convolution.process (n);

    if (m_own.width == nullptr)
        return;
    const auto& width = *m_own.width;
    if (! width.isVarying() && width[0] == 0.5f)
        return;
    port->expand (n);
    float* left = port->getChannel (0);
    float* right = port->getChannel (1);
    for (int i = 0; i < n; ++i)
    {
        const float w = width[width.isVarying() ? i : 0];
        const float d = (left[i] - right[i]) * (w - 0.5f);
        left[i] += d;
        right[i] -= d;
    }
}

void ConvolutionReverb::warmUp (const std::shared_ptr<const ConvolutionWarmTail>& warm,
                                int offset,
                                int missed,
                                int age) noexcept
{
    auto* ring = m_preDelay->getRing();
    if (ring != nullptr && missed > 0)
    {
        const int mask = ring->getMask();
        const float* channels[2] = { ring->getLeft(),
                                     ring->getRight() != nullptr ? ring->getRight() : ring->getLeft() };
        for (int done = 0; done < missed;)
        {
            const int n = std::min (missed - done, scratchLength);
            for (int c = 0; c < 2; ++c)
            {
                for (int k = 0; k < n; ++k)
                    m_scratch[c][k] = channels[c][(size_t) ((ring->writePosition - age + done + k) & mask)];
                m_convolution.getChannel (c).setWarmGain (nullptr, false);
                m_convolution.getChannel (c).process (m_scratch[c], n);
            }
            done += n;
        }
    }
    if (warm == nullptr || offset < 0 || offset >= warm->getSize())
        return;
    for (int c = 0; c < 2; ++c)
        m_convolution.getChannel (c).playWarmTail (warm, warm->getChannel (c) + offset, warm->getSize() - offset);
}

void ConvolutionReverb::reset() noexcept
{
    if (auto* ring = m_preDelay->getRing(); ring != nullptr && ! m_ringClear)
    {
        // Restarted, not zeroed: the ring holds seconds of audio, too much to touch on the audio thread, and the
        // frames from before the reset read as silence all the same.
        ring->restart();
        m_preDelay->getReader().lastLeftDelay = 0.0;
        m_preDelay->getReader().lastRightDelay = 0.0;
        m_ringClear = true;
    }
    m_readAtPreDelay = false;
    m_convolution.reset();
}

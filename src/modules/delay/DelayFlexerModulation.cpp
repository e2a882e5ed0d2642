#include "modules/delay/DelayFlexerModulation.h"

#include "dsp/RingBuffer.h"
#include "dsp/TransportInputs.h"
#include "model/DelayFlexerState.h"
#include "tables/OversamplingTables.h"

#include <algorithm>
#include <cmath>

namespace DelayFlexerModulationDetail
{
/** Multiplies a block by a lane under the block-buffer rules. */
void applyLane (StereoPort& block, const MonoPort* lane, int n) noexcept
{
    if (lane == nullptr)
        return;
    if (! lane->isVarying())
    {
        const float g = (*lane)[0];
        if (g == 1.0f)
            return;
        if (g == 0.0f)
        {
            block.setConstant (0.0f);
            return;
        }
        const int count = block.isVarying() ? n : 1;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
                block.getChannel (c)[i] *= g;
        return;
    }
    block.expand (n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            block.getChannel (c)[i] *= (*lane)[i];
}

void copyBlock (StereoPort& target, const StereoPort& source, int n) noexcept
{
    const int count = source.isVarying() ? n : 1;
    for (int c = 0; c < 2; ++c)
        std::copy_n (source.getChannel (c), count, target.getChannel (c));
    target.setVarying (source.isVarying());
}
} // namespace DelayFlexerModulationDetail

//==============================================================================
DelayFlexerModulation::FeedbackClient::FeedbackClient (const AudioNode* parent,
                                                       const DelayFlexerModulation::Ports& ports,
                                                       const TransportInputs& transport) noexcept
    : AudioClient (parent, AudioClient::Ports{ ports.band })
    , m_lowPass (ports.feedbackLp)
    , m_highPass (ports.feedbackHp)
    , m_transport (transport)
{
}

float DelayFlexerModulation::FeedbackClient::gainFor (float portValue, double sampleRate) noexcept
{
    // 20.6017... Hz is MIDI note 16; ten octaves above it lie 21.1 kHz.
    const double cutoff =
        SharedConstants::lowestScaleFrequency * std::exp ((double) portValue * OversamplingTables::tenOctavesLog);
    auto w = (float) (cutoff / sampleRate);
    w = ! (w > 0.0f) ? 0.0f : std::min (w, 0.4999f);
    const float g = std::max (0.0f, std::tan (juce::MathConstants<float>::pi * w));
    return g / (1.0f + g);
}

void DelayFlexerModulation::FeedbackClient::reset() noexcept
{
    std::fill (std::begin (m_lowState), std::end (m_lowState), 0.0f);
    std::fill (std::begin (m_highState), std::end (m_highState), 0.0f);
}

void DelayFlexerModulation::FeedbackClient::process (int numSamples) noexcept
{
    auto* block = m_ports.audio;
    if (block == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    block->expand (n);
    const double rate = m_transport.sampleRate;
    const bool lowVaries = m_lowPass != nullptr && m_lowPass->isVarying();
    const bool highVaries = m_highPass != nullptr && m_highPass->isVarying();
    const float lowConstant = gainFor (m_lowPass != nullptr ? (*m_lowPass)[0] : 1.0f, rate);
    const float highConstant = gainFor (m_highPass != nullptr ? (*m_highPass)[0] : 0.0f, rate);

    for (int c = 0; c < 2; ++c)
    {
        float* samples = block->getChannel (c);
        float low = m_lowState[c];
        float high = m_highState[c];
        for (int i = 0; i < n; ++i)
        {
            const float gLow = lowVaries ? gainFor ((*m_lowPass)[i], rate) : lowConstant;
            const float gHigh = highVaries ? gainFor ((*m_highPass)[i], rate) : highConstant;
            const float x = samples[i];
            const float v = (x - low) * gLow;
            const float y = low + v;
            low = y + v;
            const float vh = (y - high) * gHigh;
            const float yh = high + vh;
            high = yh + vh;
            samples[i] = y - yh;
        }
        m_lowState[c] = low;
        m_highState[c] = high;
    }
}

//==============================================================================
DelayFlexerModulation::DelayFlexerModulation (const AudioNode* parent,
                                              const Ports& ports,
                                              DelayFlexerBandState& state,
                                              const TransportInputs& transport)
    : AudioClient (parent, AudioClient::Ports{ ports.band })
    , m_bandPorts (ports)
    , m_state (state)
    , m_transport (transport)
    , m_feedback (this, ports, transport)
{
    Delay::Ports delayPorts;
    delayPorts.time = ports.delayTimes;
    delayPorts.feedback = &state.feedback;
    delayPorts.offsetLeft = &m_leftOffset;
    delayPorts.offsetRight = &m_rightOffset;
    delayPorts.pingPong = &state.pingPong;
    delayPorts.pingPongScratch = ports.pingPongScratch;
    m_delay = std::make_unique<Delay> (this,
                                       AudioClient::Ports{ ports.band },
                                       delayPorts,
                                       transport,
                                       std::make_shared<RingBuffer> (ringFrames),
                                       &m_feedback);
}

DelayFlexerModulation::~DelayFlexerModulation()
{
    m_delay.reset();
}

float DelayFlexerModulation::centreLength (int value) noexcept
{
    static constexpr float lengths[] = { 1.0f / 128.0f, 1.0f / 64.0f, 1.0f / 32.0f, 1.0f / 24.0f, 1.0f / 16.0f,
                                         1.0f / 12.0f,  1.0f / 8.0f,  3.0f / 16.0f, 1.0f / 6.0f,  1.0f / 4.0f,
                                         5.0f / 16.0f,  3.0f / 8.0f,  1.0f / 3.0f,  1.0f / 2.0f,  2.0f / 3.0f,
                                         1.0f,          3.0f / 2.0f,  4.0f / 3.0f,  2.0f,         4.0f };
    return value >= 0 && value < (int) std::size (lengths) ? lengths[value] : 1.0f;
}

void DelayFlexerModulation::reset() noexcept
{
    // Constant time: a 16 MiB sweep of the ring has no place on the audio thread; the old frames read as silence.
    if (auto* ring = m_delay->getRing())
        ring->restart();
    m_delay->getReader().lastLeftDelay = 0.0;
    m_delay->getReader().lastRightDelay = 0.0;
}

void DelayFlexerModulation::process (int numSamples) noexcept
{
    using namespace DelayFlexerModulationDetail;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    auto* band = m_bandPorts.band;
    if (n == 0 || band == nullptr || m_bandPorts.delayTimes == nullptr || m_bandPorts.dryScratch == nullptr)
        return;

    // 1-2: the delay time around the centre, swung by the time lane.
    const auto whole = (float) (240.0 / std::max (1.0, m_transport.tempo));
    const float centre = whole * centreLength (m_state.delayTimeCenter.getValueIndex());
    const float k = m_state.modulationIntensity.getValue();
    const float base = centre - centre * k;
    const float swing = 2.0f * centre * k;
    auto& times = *m_bandPorts.delayTimes;
    times.setConstant (base);
    if (swing != 0.0f && m_bandPorts.time != nullptr)
    {
        const auto& lane = *m_bandPorts.time;
        if (lane.isVarying())
        {
            for (int i = 0; i < n; ++i)
                times[i] = base + swing * lane[i];
            times.setVarying (true);
        }
        else
        {
            times.setConstant (base + swing * lane[0]);
        }
    }

    // 3: the side offsets.
    const float g = m_state.stereoOffset.getValue();
    if (g > 0.5f)
    {
        m_leftOffset.set (0.0f);
        m_rightOffset.set (std::clamp (2.0f * g - 1.0f, 0.0f, 1.0f));
    }
    else
    {
        m_leftOffset.set (std::clamp (1.0f - 2.0f * g, 0.0f, 1.0f));
        m_rightOffset.set (0.0f);
    }

    // 4-6: the sent block goes into the line; the band keeps its dry block for the read.
    auto& dry = *m_bandPorts.dryScratch;
    copyBlock (dry, *band, n);
    applyLane (*band, m_bandPorts.send, n);
    m_delay->writeInput (n);
    copyBlock (*band, dry, n);

    // 7-8: the echoes (through the feedback path when there is feedback), scaled by the volume lane.
    m_delay->process (n);
    applyLane (*band, m_bandPorts.volume, n);
}

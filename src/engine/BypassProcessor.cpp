#include "engine/BypassProcessor.h"

#include "engine/AudioMath.h"

#include "dsp/VectorOps.h"

BypassProcessor::BypassProcessor (const AudioNode* parent, AudioMath& audioMath)
    : AudioNode (parent)
    , m_audioMath (&audioMath)
    , m_dryDelay (this, { &m_dry }, 16, AudioMath::lookAheadSeconds, audioMath.getSampleRate())
{
    // Until a rate is known the history is a two-entry ring holding the processed end.
    m_fadeHistory.allocate (2);
    m_fadeHistorySize = 2;
    m_fadeHistoryMask = 1;
}

BypassProcessor::~BypassProcessor() = default;

float BypassProcessor::smootherstep (float t) noexcept
{
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}

void BypassProcessor::sampleRateChanged (double sampleRate)
{
    m_dryDelay.sampleRateChanged (sampleRate);
    m_maxDelay = AudioMath::lookAheadSamples (sampleRate);

    // Room for one chunk plus the largest delay.
    const int size = static_cast<int> (juce::nextPowerOfTwo (m_maxDelay + 512));
    m_fadeHistory.allocate (size);
    m_fadeHistorySize = m_fadeHistory.data() != nullptr ? size : 0;
    m_fadeHistoryMask = juce::jmax (0, m_fadeHistorySize - 1);
    m_fadeHistoryWrite = 0;

    resetFade();
}

void BypassProcessor::resetFade() noexcept
{
    m_fadePosition = m_gain = m_bypassed ? 0.0f : 1.0f;
    m_wetSampleCount = m_bypassed ? 0 : m_maxDelay;
    m_drySampleCount = m_bypassed ? m_maxDelay : 0;
    m_dryDelay.clear();

    if (auto* history = m_fadeHistory.data())
        std::fill (history, history + m_fadeHistorySize, m_fadePosition);
}

int BypassProcessor::getFadeSteps() const noexcept
{
    const int steps = static_cast<int> (m_audioMath->getSampleRateFloat() * fadeSeconds);
    return steps > 0 ? steps : 1;
}

int BypassProcessor::currentLatency() const noexcept
{
    // The dry delay and the fade history hold at most the largest latency that can occur.
    const int ahead = m_latencyAhead != nullptr ? m_latencyAhead->load (std::memory_order_relaxed) : -1;
    const int latency = ahead >= 0 ? ahead : m_latency != nullptr ? m_latency->load (std::memory_order_relaxed) : 0;
    return juce::jlimit (0, m_maxDelay, latency);
}

void BypassProcessor::captureDry (const juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
{
    const int numChannels = buffer.getNumChannels();
    if (length <= 0 || numChannels == 0)
        return;

    jassert (length <= StereoPort::size && offset + length <= buffer.getNumSamples());
    length = juce::jmin (length, StereoPort::size, buffer.getNumSamples() - offset);
    if (length <= 0 || offset < 0)
        return;

    // Fully processed before any rate is known: nothing to line up, no copy needed.
    if (m_maxDelay == 0 && ! m_bypassed && m_gain == 1.0f)
        return;

    const float* left = buffer.getReadPointer (0, offset);
    const float* right = buffer.getReadPointer (numChannels > 1 ? 1 : 0, offset);
    VectorOps::copy (m_dry.getChannel (0), left, length);
    VectorOps::copy (m_dry.getChannel (1), right, length);
    m_dry.setVarying (true);

    // Delayed on every chunk once a rate is known, so the delay line stays current even while
    // the output is fully processed.
    if (m_maxDelay != 0)
    {
        const int latency = currentLatency();
        m_dryDelay.setDelays (latency, latency);
        LatencyCompensationDelay::processPort (m_dryDelay, m_dry, length);
    }
}

void BypassProcessor::copyDryToBuffer (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
{
    const int numChannels = buffer.getNumChannels();
    m_dry.expand (length);
    buffer.copyFrom (0, offset, m_dry.getChannel (0), length);
    if (numChannels > 1)
        buffer.copyFrom (1, offset, m_dry.getChannel (1), length);
}

void BypassProcessor::mixChunk (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
{
    const int numChannels = buffer.getNumChannels();
    if (length <= 0 || numChannels == 0)
        return;

    jassert (length <= StereoPort::size && offset + length <= buffer.getNumSamples());
    length = juce::jmin (length, StereoPort::size, buffer.getNumSamples() - offset);
    if (length <= 0 || offset < 0)
        return;

    // Settled at either end: the buffer keeps the processed signal, or takes the dry one.
    if (! m_bypassed && (m_maxDelay == 0 ? m_gain == 1.0f : m_wetSampleCount >= m_maxDelay))
        return;

    if (m_bypassed && (m_maxDelay == 0 ? m_gain == 0.0f : m_drySampleCount >= m_maxDelay))
    {
        copyDryToBuffer (buffer, offset, length);
        return;
    }

    m_dry.expand (length);
    const float increment = (m_bypassed ? -1.0f : 1.0f) / static_cast<float> (getFadeSteps());
    const float* dryLeft = m_dry.getChannel (0);
    const float* dryRight = m_dry.getChannel (1);
    float* outLeft = buffer.getWritePointer (0, offset);
    float* outRight = numChannels > 1 ? buffer.getWritePointer (1, offset) : nullptr;

    if (m_maxDelay == 0 || m_fadeHistorySize == 0)
    {
        for (int i = 0; i < length; ++i)
        {
            m_fadePosition = juce::jlimit (0.0f, 1.0f, m_fadePosition + increment);
            m_gain = smootherstep (m_fadePosition);
            outLeft[i] = (outLeft[i] - dryLeft[i]) * m_gain + dryLeft[i];
            if (outRight != nullptr)
                outRight[i] = (outRight[i] - dryRight[i]) * m_gain + dryRight[i];
        }
        return;
    }

    // The fade's progress goes through the history, so that its effect is delayed like the
    // processed signal.
    const int latency = currentLatency();
    float* history = m_fadeHistory.data();

    for (int i = 0; i < length; ++i)
    {
        m_fadePosition = juce::jlimit (0.0f, 1.0f, m_fadePosition + increment);
        history[m_fadeHistoryWrite] = m_fadePosition;
        const float delayed = juce::jlimit (0.0f, 1.0f, history[(m_fadeHistoryWrite - latency) & m_fadeHistoryMask]);
        m_fadeHistoryWrite = (m_fadeHistoryWrite + 1) & m_fadeHistoryMask;

        m_gain = smootherstep (delayed);
        outLeft[i] = (outLeft[i] - dryLeft[i]) * m_gain + dryLeft[i];
        if (outRight != nullptr)
            outRight[i] = (outRight[i] - dryRight[i]) * m_gain + dryRight[i];

        m_wetSampleCount = (m_fadePosition == 1.0f) ? m_wetSampleCount + 1 : 0;
        m_drySampleCount = (m_fadePosition == 0.0f) ? m_drySampleCount + 1 : 0;
    }

    m_wetSampleCount = juce::jmin (m_wetSampleCount, m_maxDelay);
    m_drySampleCount = juce::jmin (m_drySampleCount, m_maxDelay);
}

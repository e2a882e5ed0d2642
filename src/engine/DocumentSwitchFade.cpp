#include "engine/DocumentSwitchFade.h"

#include <cmath>

void DocumentSwitchFade::prepare (double sampleRate) noexcept
{
    m_length = juce::jmax (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
    m_position = m_length;
    m_down = false;
}

bool DocumentSwitchFade::beginBlock (bool switchWaiting, bool heard, int numSamples) noexcept
{
    // Without a switch, or with one of which nothing would be heard, the queue is drained at once.
    if (! switchWaiting || ! heard || numSamples <= 0 || (m_silent && m_position == m_length))
    {
        m_down = false;
        return true;
    }
    m_down = true;
    return false;
}

float DocumentSwitchFade::gainAt (int position) const noexcept
{
    const auto shape = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) position / (float) m_length);
    return floorGain + (1.0f - floorGain) * shape;
}

bool DocumentSwitchFade::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    m_silent = true;
    for (int channel = 0; channel < channels && m_silent; ++channel)
    {
        const auto* data = buffer.getReadPointer (channel);
        for (int i = 0; i < samples && m_silent; ++i)
            m_silent = data[i] == 0.0f;
    }

    const int target = m_down ? 0 : m_length;
    if (m_position != target || target == 0)
        for (int i = 0; i < samples; ++i)
        {
            if (m_position != target)
                m_position += m_down ? -1 : 1;
            if (m_position == m_length)
                break;
            const auto gain = gainAt (m_position);
            for (int channel = 0; channel < channels; ++channel)
                buffer.getWritePointer (channel)[i] *= gain;
        }
    return m_down && m_position == 0;
}

#include "engine/DocumentSwitchFade.h"

#include <cmath>

void DocumentSwitchFade::prepare (double sampleRate) noexcept
{
    m_length = juce::jmax (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
    m_position = m_length;
    m_down = false;
}

float DocumentSwitchFade::gainAt (int position) const noexcept
{
    const auto shape = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) position / (float) m_length);
    return floorGain + (1.0f - floorGain) * shape;
}

int DocumentSwitchFade::process (juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
{
    const int channels = buffer.getNumChannels();
    const int target = m_down ? 0 : m_length;
    if (m_position == m_length && target == m_length)
        return 0;

    int atFloor = 0;
    for (int i = 0; i < length; ++i)
    {
        if (m_position != target)
            m_position += m_down ? -1 : 1;
        else if (m_down)
            ++atFloor;
        if (m_position == m_length)
            break;
        const auto gain = gainAt (m_position);
        for (int channel = 0; channel < channels; ++channel)
            buffer.getWritePointer (channel)[offset + i] *= gain;
    }
    return atFloor;
}

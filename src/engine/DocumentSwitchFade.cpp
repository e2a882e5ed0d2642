#include "engine/DocumentSwitchFade.h"

#include <cmath>

void DocumentSwitchFade::prepare (double sampleRate) noexcept
{
    m_length = juce::jmax (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
    m_position = m_length;
    m_down = false;
}

DocumentSwitchFade::Weights DocumentSwitchFade::weightsAt (int position, int length) noexcept
{
    if (position <= 0)
        return { floorGain, 1.0f };
    if (position >= length)
        return { 1.0f, 0.0f };
    constexpr auto pi = juce::MathConstants<float>::pi;
    const auto share = 0.5f - 0.5f * std::cos (pi * (float) position / (float) length);
    return { floorGain + (1.0f - floorGain) * std::sin (0.5f * pi * share), std::cos (0.5f * pi * share) };
}

int DocumentSwitchFade::process (
    juce::AudioBuffer<float>& buffer, const float* dryLeft, const float* dryRight, int offset, int length) noexcept
{
    const int target = m_down ? 0 : m_length;
    if (m_position == m_length && target == m_length)
        return 0;

    const int channels = juce::jmin (2, buffer.getNumChannels());
    const float* dry[2] = { dryLeft, dryRight != nullptr ? dryRight : dryLeft };
    int atFloor = 0;
    for (int i = 0; i < length; ++i)
    {
        if (m_position != target)
            m_position += m_down ? -1 : 1;
        else if (m_down)
            ++atFloor;
        if (m_position == m_length)
            break;
        const auto weights = weightsAt (m_position, m_length);
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& sample = buffer.getWritePointer (channel)[offset + i];
            sample = weights.wet * sample + (dry[channel] != nullptr ? weights.dry * dry[channel][i] : 0.0f);
        }
    }
    return atFloor;
}

#include "engine/SpectrumProcessor.h"

#include "engine/SharedObjects.h"

#include <cmath>

SpectrumProcessor::SpectrumProcessor (SharedObjects& sharedObjects)
    : m_sharedObjects (sharedObjects)
{
    for (int i = 0; i < size; ++i)
        m_window[static_cast<size_t> (i)] =
            static_cast<float> (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
    m_sharedObjects.resizeSpectrum (size);
}

void SpectrumProcessor::process (const StereoPort& port, int length) noexcept
{
    const bool varying = port.isVarying();
    const auto* left = port.getChannel (0);
    const auto* right = port.getChannel (1);
    for (int i = 0; i < length; ++i)
    {
        const float value = varying ? (left[i] + right[i]) * 0.5f : 0.0f;
        m_frameA[static_cast<size_t> (m_position)] = value;
        m_frameB[static_cast<size_t> ((m_position + size / 2) % size)] = value;
        m_position = (m_position + 1) % size;
        // Frame A holds the last 2,048 samples in order when the position wraps, frame B half a frame later.
        if (m_position == 0)
            analyse (m_frameA.get());
        else if (m_position == size / 2)
            analyse (m_frameB.get());
    }
}

void SpectrumProcessor::analyse (float* frame) noexcept
{
    for (int i = 0; i < size; ++i)
        frame[i] *= m_window[static_cast<size_t> (i)];
    m_fft.forwardOrdered (frame, m_output.get());

    auto* display = m_sharedObjects.getSpectrum();
    if (display == nullptr || m_sharedObjects.getSpectrumSize() < size / 2)
        return;
    constexpr float scale = 1.0f / static_cast<float> (size);
    for (int k = 0; k < size / 2; ++k)
    {
        const float re = m_output[static_cast<size_t> (2 * k)] * scale;
        const float im = m_output[static_cast<size_t> (2 * k + 1)] * scale;
        const float magnitude = std::sqrt (re * re + im * im);
        display[k] = magnitude < display[k] ? display[k] * 0.8f + magnitude * 0.2f : magnitude;
    }
}

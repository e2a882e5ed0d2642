#pragma once

#include "core/JuceHeaders.h"

/** The plug-in's master gain stage after the chunk loop: a linear gain (1.0 unity) that the product sets from the
    audio-side state. A gain of exactly 1 leaves the block untouched, exactly 0 clears it, anything else scales it;
    a buffer flagged clear is left alone. Audio thread: no allocation, no lock. */
class MasterVolume
{
public:
    void setGain (float gain) noexcept { m_gain = gain; }
    float getGain() const noexcept { return m_gain; }

    void process (juce::AudioBuffer<float>& buffer) const noexcept
    {
        if (buffer.getNumChannels() == 0 || m_gain == 1.0f || buffer.hasBeenCleared())
            return;
        if (m_gain == 0.0f)
        {
            buffer.clear();
            return;
        }
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), m_gain, buffer.getNumSamples());
    }

private:
    float m_gain = 1.0f;
};

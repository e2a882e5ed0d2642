#include "core/AudioBufferReading.h"

#include <cmath>

int getTrimmedLength (const juce::AudioBuffer<float>& buffer)
{
    int length = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = buffer.getNumSamples(); --i >= length;)
        {
            if (std::abs (samples[i]) > audioTrimThreshold)
            {
                length = i + 1;
                break;
            }
        }
    }

    return length;
}

bool readAudioToBuffer (juce::AudioFormatReader* reader,
                        juce::AudioBuffer<float>& buffer,
                        bool trim,
                        double* sampleRate)
{
    if (reader == nullptr)
        return false;

    // The header comes from a file: refuse what cannot be a sane impulse response instead of casting it.
    const auto length = reader->lengthInSamples;
    const auto channels = (int)reader->numChannels;

    if (length <= 0 || length > maxReadableAudioLength || channels <= 0 || channels > maxReadableAudioChannels
        || length * channels > maxReadableAudioSamples)
        return false;

    buffer.setSize (channels, (int)length, false, true, false);
    buffer.clear();
    reader->read (&buffer, 0, (int)length, 0, true, channels >= 2);

    if (trim)
        buffer.setSize (channels, getTrimmedLength (buffer), true, false, true);

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    return true;
}

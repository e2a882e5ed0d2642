#include "engine/StandardHallImpulse.h"

#include <cmath>

namespace
{
juce::MemoryBlock buildHall()
{
    constexpr double sampleRate = 44100.0;
    constexpr int length = (int) (2.5 * sampleRate);
    constexpr int preDelay = (int) (0.012 * sampleRate);
    constexpr double rt60 = 2.2;
    // exp (-6.9078 t / rt60) reaches -60 dB after rt60 seconds.
    const double decayPerSample = std::exp (-6.907755 / (rt60 * sampleRate));

    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    juce::Random random (0x4b335243); // fixed seed: the same hall everywhere

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        double envelope = 1.0;
        double lowPass = 0.0;
        for (int i = preDelay; i < length; ++i)
        {
            const double noise = random.nextDouble() * 2.0 - 1.0;
            // The tail darkens: the low-pass closes as the level falls.
            const double t = (double) (i - preDelay) / sampleRate;
            const double coefficient = juce::jlimit (0.05, 0.9, 0.9 * std::exp (-t * 1.2));
            lowPass += (noise - lowPass) * coefficient;
            samples[i] = (float) (0.5 * envelope * lowPass);
            envelope *= decayPerSample;
        }
    }

    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
        if (writer != nullptr)
        {
            stream.release(); // the writer owns it now
            writer->writeFromAudioSampleBuffer (buffer, 0, length);
        }
    }
    return bytes;
}
} // namespace

const juce::MemoryBlock& StandardHallImpulse::getWavBytes()
{
    static const juce::MemoryBlock bytes = buildHall();
    return bytes;
}

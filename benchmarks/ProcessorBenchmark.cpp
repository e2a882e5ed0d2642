// Times the processor on 60 s of stereo audio at 48 kHz in 512-sample blocks and
// prints the real-time factor (seconds of audio processed per second of CPU).

#include "core/JuceHeaders.h"

#include <chrono>
#include <iostream>

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int seconds = 60;
    constexpr int length = (int) sampleRate * seconds;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (juce::jmax (processor->getTotalNumInputChannels(),
                                                processor->getTotalNumOutputChannels()),
                                    blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    double processingSeconds = 0.0;
    for (int start = 0; start < length; start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

        const auto before = std::chrono::steady_clock::now();
        processor->processBlock (block, midi);
        processingSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
    }
    processor->releaseResources();

    std::cout << "Processed " << seconds << " s of stereo audio at 48 kHz in " << processingSeconds
              << " s: real-time factor " << (seconds / juce::jmax (processingSeconds, 1.0e-9)) << std::endl;
    return 0;
}

// Times the full plug-in instance, with every offered module shown and switched on, on 60 s of stereo audio at
// 48 kHz in 512-sample blocks and prints the real-time factor (seconds of audio processed per second of CPU).

#include "core/JuceHeaders.h"
#include "engine/AudioProcessor.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"

#include <chrono>
#include <iostream>

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int seconds = 60;
    constexpr int length = (int) sampleRate * seconds;

    auto processor = std::make_unique<AudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // Every offered module in the chain and on; the edits reach the audio side at the next block.
    auto& state = static_cast<PluginState&> (*processor->getReferences().messageState);
    int modules = 0;
    for (int id = 0; id < numFlexerIds; ++id)
    {
        if (! getFlexerConfig (static_cast<FlexerId> (id)).available)
            continue;
        auto* module = state.getFlexerState (static_cast<FlexerId> (id));
        module->visible.set (true);
        module->on.set (true);
        ++modules;
    }

    juce::AudioBuffer<float> block (
        juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()),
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

    std::cout << "Full instance with " << modules << " modules on. Processed " << seconds
              << " s of stereo audio at 48 kHz in " << processingSeconds << " s: real-time factor "
              << (seconds / juce::jmax (processingSeconds, 1.0e-9)) << std::endl;
    return 0;
}

#include "modules/oscilloscope/OscilloscopeFlexerProcessor.h"

#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace ModuleTestHelpers;

TEST (OscilloscopeFlexerProcessor, OutputIsTheInputBitForBitUnlessABandIsSoloed)
{
    ProductTestInstance instance;
    ASSERT_NE (processorOf<OscilloscopeFlexerProcessor> (instance, OscilloscopeFlexerId), nullptr);
    showAlone (instance, OscilloscopeFlexerId, 0.3f, 0.7f);
    const int latency = instance.processor->getLatencySamples();

    juce::MidiBuffer midi;
    std::vector<float> in, out;
    for (int block = 0; block < 12; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 300 + 37 * block);
        fillSines (buffer, (int) in.size(), 0.4f, 0.3f, 0.21f);
        in.insert (in.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        instance.processor->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    }
    for (size_t i = (size_t) latency; i < out.size(); ++i)
        ASSERT_EQ (out[i], in[i - (size_t) latency]) << "sample " << i;

    // Soloing the mid band leaves only its part of a low tone.
    inBothTrees (instance,
                 [] (PluginState& state)
                 {
                     state.oscilloscope.split.selectedBand.set (Defs::Band::mid);
                     state.oscilloscope.split.soloSelectedBand.set (true);
                 });
    float peakIn = 0.0f, peakOut = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        fillSines (buffer, block * 512, 0.4f, 0.4f, 0.002f);
        peakIn = std::max (peakIn, buffer.getMagnitude (0, 512));
        instance.processor->processBlock (buffer, midi);
        if (block > 10)
            peakOut = std::max (peakOut, buffer.getMagnitude (0, 512));
    }
    EXPECT_LT (peakOut, 0.5f * peakIn);
}

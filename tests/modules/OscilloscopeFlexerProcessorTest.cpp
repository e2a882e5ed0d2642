#include "modules/oscilloscope/OscilloscopeFlexerProcessor.h"
#include "engine/OscilloscopeProcessor.h"
#include "model/OscilloscopeFlexerState.h"

#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace ModuleTestHelpers;

TEST (OscilloscopeFlexerProcessor, OutputIsTheInputBitForBitUnlessABandIsSoloed)
{
    ProductTestInstance instance ("N");
    ASSERT_NE (processorOf<OscilloscopeFlexerProcessor> (instance, OscilloscopeFlexerId), nullptr);
    showAlone (instance, OscilloscopeFlexerId, 0.3f, 0.7f);
    const int latency = instance.processor->getLatencySamples();
    ASSERT_EQ (latency, 0);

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

    // With a band soloed the output is the band chain's: the recombined bands, no longer the input bit for bit.
    inBothTrees (instance,
                 [] (PluginState& state)
                 {
                     state.oscilloscope.split.selectedBand.set (Defs::Band::mid);
                     state.oscilloscope.split.soloSelectedBand.set (true);
                 });
    int differing = 0;
    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        fillSines (buffer, block * 512, 0.4f, 0.4f, 0.002f);
        juce::AudioBuffer<float> input (buffer);
        instance.processor->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            differing += buffer.getSample (0, i) != input.getSample (0, i) ? 1 : 0;
    }
    EXPECT_GT (differing, 0);
}

TEST (OscilloscopeFlexerProcessor, FollowsAndFreezesTheDisplayOnlyWhileItsSectionIsShown)
{
    ProductTestInstance instance ("N");
    showAlone (instance, OscilloscopeFlexerId, 0.3f, 0.7f);
    auto* scope = instance.processor->getServiceProvider().getService<OscilloscopeProcessor> (ServiceDomain::audio);
    ASSERT_NE (scope, nullptr);

    struct Case
    {
        FlexerId shown;
        bool frozen;
        bool expectFollow;
        bool expectFrozen;
    };
    const Case cases[] = {
        { OscilloscopeFlexerId, false, true, false },
        { OscilloscopeFlexerId, true, true, true },
        { VolumeFlexerId, true, false, false }, // another module's section: both cleared
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (int) c.shown << c.frozen);
        inBothTrees (instance,
                     [&] (PluginState& state)
                     {
                         state.selectedSection.set (SectionId{ c.shown, 0 });
                         state.oscilloscope.frozen.set (c.frozen);
                     });
        scope->m_followOscillator = ! c.expectFollow;
        scope->m_frozen = ! c.expectFrozen;
        instance.run (256);
        EXPECT_EQ (scope->m_followOscillator, c.expectFollow);
        EXPECT_EQ (scope->m_frozen, c.expectFrozen);
    }

    // Every band passes dry whatever its mix says: the mix ports read 0.
    inBothTrees (instance, [] (PluginState& state) { state.oscilloscope.getBand (Defs::Band::mid)->mix.set (1.0f); });
    instance.run (512);
    for (const auto& mix : portsOf (instance, OscilloscopeFlexerId).bandMixPorts)
    {
        EXPECT_FALSE (mix.buffer.isVarying());
        EXPECT_EQ (mix.buffer[0], 0.0f);
    }
}

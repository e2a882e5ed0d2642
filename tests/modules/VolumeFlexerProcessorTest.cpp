#include "modules/volume/VolumeFlexerProcessor.h"
#include "model/VolumeFlexerState.h"

#include "dsp/DspTestRoot.h"
#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace ModuleTestHelpers;

namespace
{
void setVolumeLfos (ProductTestInstance& instance, LfoTimingMode timing, LfoTriggerMode trigger, Defs::Band band)
{
    inBothTrees (instance,
                 [&] (PluginState& state)
                 {
                     // Linked bands copy an edited band into the others: the band of interest is set last.
                     for (auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                         if (b != band)
                         {
                             state.volume.getBand (b)->volume.lfo.timingMode.set (LfoTimingMode::Beat);
                             state.volume.getBand (b)->volume.lfo.triggerMode.set (LfoTriggerMode::Free);
                         }
                     auto& lfo = state.volume.getBand (band)->volume.lfo;
                     lfo.timingMode.set (timing);
                     lfo.triggerMode.set (trigger);
                 });
}
} // namespace

TEST (VolumeFlexerProcessor, LookAheadOfSixMillisecondsWhileTriggerSmoothingMeetsAnEventDrivenLfo)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (auto c : { Case{ 44100.0, 265 }, Case{ 48000.0, 289 }, Case{ 96000.0, 577 } })
    {
        SCOPED_TRACE (c.rate);
        ProductTestInstance instance ({}, c.rate);
        auto* volume = processorOf<VolumeFlexerProcessor> (instance, VolumeFlexerId);
        ASSERT_NE (volume, nullptr) << "Volume runs its own processor";
        showAlone (instance, VolumeFlexerId);
        // Fully dry bands: the output is the (possibly delayed) input, whatever the lanes.
        inBothTrees (instance,
                     [] (PluginState& state)
                     {
                         for (auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                             state.volume.getBand (b)->mix.set (0.0f);
                     });
        EXPECT_EQ (volume->getMaxLatency(), c.latency);

        setVolumeLfos (instance, LfoTimingMode::Beat, LfoTriggerMode::Free, Defs::Band::mid);
        EXPECT_EQ (volume->getLatency(), 0);
        const int baseOffset = impulseOffset (instance);
        const int baseLatency = instance.processor->getLatencySamples();
        EXPECT_EQ (baseOffset, baseLatency);

        struct Lfo
        {
            LfoTimingMode timing;
            LfoTriggerMode trigger;
            Defs::Band band;
        };
        for (auto lfo : { Lfo{ LfoTimingMode::Beat, LfoTriggerMode::Loop, Defs::Band::high },
                          Lfo{ LfoTimingMode::Note, LfoTriggerMode::Free, Defs::Band::low },
                          Lfo{ LfoTimingMode::Hz, LfoTriggerMode::OneShot, Defs::Band::mid } })
        {
            SCOPED_TRACE ((int) lfo.band);
            setVolumeLfos (instance, lfo.timing, lfo.trigger, lfo.band);
            EXPECT_EQ (volume->getLatency(), c.latency);
            EXPECT_EQ (impulseOffset (instance), baseOffset + c.latency) << "the module's audio is delayed by it";
            EXPECT_EQ (instance.processor->getLatencySamples(), baseLatency + c.latency)
                << "the host is told the look-ahead";
        }

        inBothTrees (instance, [] (PluginState& state) { state.triggerSmoothing.set (false); });
        EXPECT_EQ (volume->getLatency(), 0);
        EXPECT_EQ (impulseOffset (instance), baseOffset);
        EXPECT_EQ (instance.processor->getLatencySamples(), baseLatency);
    }
}

TEST (VolumeFlexerProcessor, EachSampleIsScaledByItsLaneAndTheTrimInDecibels)
{
    struct Case
    {
        float trim;
        float gain; // 2^((48 v - 24) / 6)
        float y;    // the drawn wave; the lane plays (y + 1) / 2
        float lane;
    };
    for (auto c : { Case{ 0.5f, 1.0f, 1.0f, 1.0f },
                    Case{ 1.0f, 16.0f, 0.0f, 0.5f },
                    Case{ 0.0f, 1.0f / 16.0f, 1.0f, 1.0f },
                    Case{ 0.625f, 2.0f, -0.5f, 0.25f },
                    Case{ 0.5f, 1.0f, -1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.trim);
        ProductTestInstance instance ("N"); // no constant base latency: the output lines up with the input
        // Splits at the ends: the mid band carries the whole signal.
        showAlone (instance, VolumeFlexerId, 0.0f, 1.0f);
        setVolumeLfos (instance, LfoTimingMode::Beat, LfoTriggerMode::Free, Defs::Band::mid);
        inBothTrees (instance, [&] (PluginState& state) { state.volume.getBand (Defs::Band::mid)->gain.set (c.trim); });
        for (auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            drawConstantWave (instance, instance.audio().volume.getBand (b)->volume.lfo, c.y);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        // The trim glides from its default; let it settle.
        for (int block = 0; block < 60; ++block)
        {
            fillSines (buffer, block * 512, 0.25f, 0.2f);
            instance.processor->processBlock (buffer, midi);
        }
        for (int block = 60; block < 70; ++block)
        {
            fillSines (buffer, block * 512, 0.25f, 0.2f);
            juce::AudioBuffer<float> input (buffer);
            instance.processor->processBlock (buffer, midi);
            ASSERT_EQ (instance.processor->getLatencySamples(), 0);
            const auto lane = laneOf (instance, VolumeFlexerId, 1, 0, 512);
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_NEAR (lane[(size_t) i], c.lane, 1e-5f);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float expected = input.getSample (ch, i) * lane[(size_t) i] * c.gain;
                    ASSERT_NEAR (buffer.getSample (ch, i), expected, 1e-4f * std::max (1.0f, c.gain))
                        << "block " << block << " sample " << i << " channel " << ch;
                }
            }
        }
    }
}

TEST (VolumeFlexerModulation, ConstantBlocksPassAndLanesScaleLinearly)
{
    StereoPort band;
    MonoPort lane;
    MonoPort gain;
    VolumeFlexerModulation client (testRoot(), band, lane, gain);
    gain.setConstant (0.5f);

    band.setConstant (0.3f);
    lane.setConstant (0.0f);
    client.process (64);
    EXPECT_FALSE (band.isVarying());
    EXPECT_EQ (band.getChannel (0)[0], 0.3f) << "a constant block is left as it is";

    struct Case
    {
        float lane;
        float factor;
    };
    for (auto c : { Case{ 1.0f, 1.0f }, Case{ 0.5f, 0.5f }, Case{ 0.0f, 0.0f } })
    {
        for (int i = 0; i < 64; ++i)
        {
            band.getChannel (0)[i] = 0.01f * (float) i - 0.3f;
            band.getChannel (1)[i] = -0.02f * (float) i + 0.7f;
        }
        band.setVarying (true);
        lane.setConstant (c.lane);
        client.process (64);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (band.getChannel (0)[i], (0.01f * (float) i - 0.3f) * c.factor);
            EXPECT_EQ (band.getChannel (1)[i], (-0.02f * (float) i + 0.7f) * c.factor);
        }
    }
}

TEST (VolumeFlexerProcessor, TheHostTrimParameterReachesTheSound)
{
    ProductTestInstance instance ("N");
    showAlone (instance, VolumeFlexerId, 0.0f, 1.0f);
    setVolumeLfos (instance, LfoTimingMode::Beat, LfoTriggerMode::Free, Defs::Band::mid);
    for (auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        drawConstantWave (instance, instance.audio().volume.getBand (b)->volume.lfo, 1.0f);

    auto* parameter = instance.findParameter ("Volume Mid Gain");
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (0.75f); // +12 dB

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 60; ++block)
    {
        fillSines (buffer, block * 512, 0.25f, 0.2f);
        juce::AudioBuffer<float> input (buffer);
        instance.processor->processBlock (buffer, midi);
        if (block == 59)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (buffer.getSample (0, i), 4.0f * input.getSample (0, i), 1e-4f) << "sample " << i;
    }
}

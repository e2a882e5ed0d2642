#include "modules/pan/PanFlexerProcessor.h"
#include "model/PanFlexerState.h"

#include "dsp/DspTestRoot.h"
#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace ModuleTestHelpers;

namespace
{
/** Draws a constant wave on every band's pan lane (linked bands share it): y in -1..1 plays the lane (y + 1) / 2. */
void drawConstantPan (ProductTestInstance& instance, float y)
{
    for (auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        drawConstantWave (instance, instance.audio().pan.getBand (b)->pan.lfo, y);
}

struct PanSetup
{
    int mode;
    float haasMix;
    float haasTime;
};

void setPan (ProductTestInstance& instance, PanSetup setup)
{
    inBothTrees (instance,
                 [&] (PluginState& state)
                 {
                     auto& band = *state.pan.getBand (Defs::Band::mid);
                     band.panMode.set (static_cast<PanFlexerModulationMode> (setup.mode));
                     band.haasMix.set (setup.haasMix);
                     band.haasTime.set (setup.haasTime);
                 });
}

/** Runs a steady stereo sine through the product and returns the input and output of the last block. */
std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> runSteady (ProductTestInstance& instance, int blocks)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512), input;
    for (int block = 0; block < blocks; ++block)
    {
        fillSines (buffer, block * 512, 0.3f, 0.2f);
        input = buffer;
        instance.processor->processBlock (buffer, midi);
    }
    return { input, buffer };
}
} // namespace

TEST (PanFlexerModulation, LawGainsAtTheirLandmarks)
{
    struct Case
    {
        int mode;
        float p, left, right;
    };
    const float s2 = std::sqrt (2.0f), p75 = std::pow (2.0f, 0.75f);
    for (auto c : { Case{ 0, 1.0f, s2, 0.0f },
                    Case{ 0, 0.5f, 1.0f, 1.0f },
                    Case{ 0, 0.0f, 0.0f, s2 },
                    Case{ 1, 0.0f, 0.0f, p75 },
                    Case{ 1, 0.5f, 1.0f, 1.0f },
                    Case{ 1, 1.0f, p75, 0.0f },
                    Case{ 2, 0.75f, 1.5f, 0.5f },
                    Case{ 2, 1.0f, 2.0f, 0.0f },
                    Case{ 2, 0.5f, 1.0f, 1.0f },
                    Case{ 3, 0.25f, 0.5f, 1.0f },
                    Case{ 3, 1.0f, 1.0f, 0.0f },
                    Case{ 3, 0.5f, 1.0f, 1.0f },
                    Case{ 7, 0.0f, 1.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " at " << c.p);
        const auto [left, right] = PanFlexerModulation::lawGains (c.mode, c.p);
        EXPECT_NEAR (left, c.left, 2e-6f);
        EXPECT_NEAR (right, c.right, 2e-6f);
    }
}

TEST (PanFlexerProcessor, EveryLawPlacesTheBandThroughTheProduct)
{
    ProductTestInstance instance ("N");
    ASSERT_NE (processorOf<PanFlexerProcessor> (instance, PanFlexerId), nullptr) << "Pan runs its own processor";
    showAlone (instance, PanFlexerId, 0.0f, 1.0f);

    struct Position
    {
        float y, p;
    };
    for (auto position : { Position{ 1.0f, 1.0f }, Position{ 0.0f, 0.5f }, Position{ -1.0f, 0.0f } })
    {
        drawConstantPan (instance, position.y);
        for (int mode = 0; mode < 5; ++mode)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " at " << position.p);
            setPan (instance, { mode, 0.0f, 0.35532f });
            auto [input, output] = runSteady (instance, 30);
            const auto lane = laneOf (instance, PanFlexerId, 1, 0, 512);
            ASSERT_NEAR (lane[0], position.p, 1e-4f) << "the drawn wave plays on the lane";
            for (int i = 0; i < 512; ++i)
            {
                const float l = input.getSample (0, i), r = input.getSample (1, i);
                float el = l, er = r;
                if (mode < 4)
                {
                    const auto [gl, gr] = PanFlexerModulation::lawGains (mode, position.p);
                    el = gl * l;
                    er = gr * r;
                }
                else if (const float f = 2.0f * position.p - 1.0f; f < 0.0f)
                {
                    er = r - f * l;
                    el = (1.0f + f) * l;
                }
                else
                {
                    el = l + f * r;
                    er = (1.0f - f) * r;
                }
                ASSERT_NEAR (output.getSample (0, i), el, 1e-4f) << "sample " << i;
                ASSERT_NEAR (output.getSample (1, i), er, 1e-4f) << "sample " << i;
            }
        }
    }
}

TEST (PanFlexerProcessor, HaasDelaysTheFarChannelByTheHaasTime)
{
    struct Case
    {
        double rate;
        float haasTime;
        int delay; // trunc (t (T) x rate), t (g) = (max (0, 2g (1 - 2g)) + 40 g^3) / 1000
    };
    for (auto c : { Case{ 44100.0, 1.0f, 1764 }, Case{ 48000.0, 0.5f, 240 }, Case{ 48000.0, 0.35532f, 96 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " " << c.haasTime);
        ProductTestInstance instance ("N", c.rate);
        showAlone (instance, PanFlexerId, 0.0f, 1.0f);
        drawConstantPan (instance, -1.0f); // full right: the left channel is delayed
        setPan (instance, { 0, 1.0f, c.haasTime });

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            instance.processor->processBlock (buffer, midi);
        }
        std::vector<float> left, right;
        for (int block = 0; block < 6; ++block)
        {
            buffer.clear();
            if (block == 0)
            {
                buffer.setSample (0, 10, 1.0f);
                buffer.setSample (1, 10, 1.0f);
            }
            instance.processor->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 512);
        }
        const auto peakAt = [] (const std::vector<float>& v)
        {
            return (int) (std::max_element (v.begin(),
                                            v.end(),
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); })
                          - v.begin());
        };
        // Haas Mix 1: no level panning, the Haas copy fully wet.
        EXPECT_EQ (peakAt (left) - 10, c.delay);
        EXPECT_EQ (peakAt (right) - 10, 0);
        EXPECT_NEAR (left[(size_t) (10 + c.delay)], 1.0f, 1e-5f);
        EXPECT_NEAR (right[10], 1.0f, 1e-5f);
    }
}

TEST (PanFlexerModulation, CentredLaneLeavesTheBandAndAPauseForgetsTheHaasHistory)
{
    ServiceProvider services;
    AudioNode root (services);
    TransportInputs transport;
    transport.sampleRate = 48000.0;
    StereoPort band;
    MonoPort lane, mix;
    EnumState<PanFlexerModulationMode> mode;
    NormalisedFloatState haasTime;
    haasTime.set (1.0f);
    PanFlexerModulation client (&root, band, mode, haasTime, mix, lane, transport);
    mix.setConstant (1.0f);

    const auto fill = [&] (float value)
    {
        for (int c = 0; c < 2; ++c)
            std::fill_n (band.getChannel (c), 512, value);
        band.setVarying (true);
    };

    // Full right with a 40 ms Haas delay: the left channel's ring fills with 0.7.
    lane.setConstant (0.0f);
    fill (0.7f);
    client.process (512);
    fill (0.7f);
    client.process (512);

    lane.setConstant (0.5f);
    fill (0.3f);
    client.process (512);
    EXPECT_EQ (band.getChannel (0)[100], 0.3f) << "a centred band passes as it is";

    // The Haas stage starts again from silence, not from the audio held before the pause.
    lane.setConstant (0.0f);
    fill (0.0f);
    client.process (512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (band.getChannel (0)[i], 0.0f) << "sample " << i;
}

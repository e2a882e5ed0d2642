#include "modules/width/WidthFlexerProcessor.h"
#include "engine/SharedObjects.h"
#include "model/WidthFlexerState.h"

#include "dsp/DspTestRoot.h"
#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace ModuleTestHelpers;

TEST (WidthFlexerProcessor, SideOverMidFollowsTwiceTheLaneAndTheGainTrimsBoth)
{
    struct Case
    {
        float y;     // the drawn wave; the lane plays (y + 1) / 2
        float width; // 2 x lane: the side signal's factor
        float gain;
        float trim; // 2^((2v - 1) x 12 / 6)
    };
    for (auto c : { Case{ -1.0f, 0.0f, 0.5f, 1.0f },
                    Case{ 0.0f, 1.0f, 0.5f, 1.0f },
                    Case{ 1.0f, 2.0f, 0.5f, 1.0f },
                    Case{ 0.0f, 1.0f, 1.0f, 4.0f },
                    Case{ 1.0f, 2.0f, 0.0f, 0.25f } })
    {
        SCOPED_TRACE (testing::Message() << "lane " << (c.y + 1.0f) / 2.0f << ", gain " << c.gain);
        ProductTestInstance instance ("N"); // no constant base latency: the output lines up with the input
        ASSERT_NE (processorOf<WidthFlexerProcessor> (instance, WidthFlexerId), nullptr);
        showAlone (instance, WidthFlexerId, 0.0f, 1.0f);
        inBothTrees (instance, [&] (PluginState& state) { state.width.getBand (Defs::Band::mid)->gain.set (c.gain); });
        for (auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            drawConstantWave (instance, instance.audio().width.getBand (b)->width.lfo, c.y);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        double midIn = 0.0, sideIn = 0.0, midOut = 0.0, sideOut = 0.0;
        for (int block = 0; block < 20; ++block)
        {
            fillSines (buffer, block * 512, 0.3f, 0.2f);
            juce::AudioBuffer<float> input (buffer);
            instance.processor->processBlock (buffer, midi);
            if (block < 10)
                continue;
            for (int i = 0; i < 512; ++i)
            {
                const float l = input.getSample (0, i), r = input.getSample (1, i);
                const float ol = buffer.getSample (0, i), orr = buffer.getSample (1, i);
                midIn += std::pow (0.5 * (l + r), 2.0);
                sideIn += std::pow (0.5 * (l - r), 2.0);
                midOut += std::pow (0.5 * (ol + orr), 2.0);
                sideOut += std::pow (0.5 * (ol - orr), 2.0);
            }
        }
        // Side over mid of the output is the input's times the width; the mid level follows the trim.
        EXPECT_NEAR (std::sqrt (sideOut / midOut), c.width * std::sqrt (sideIn / midIn), 1e-3);
        EXPECT_NEAR (std::sqrt (midOut / midIn), c.trim, 1e-3 * c.trim);
    }
}

TEST (WidthFlexerModulation, WidthLawAtItsLandmarks)
{
    StereoPort band;
    MonoPort lane;
    NormalisedFloatState gain;
    gain.set (0.5f);
    WidthFlexerModulation client (testRoot(), band, lane, gain);

    struct Case
    {
        float lane;
        float sideFactor;
    };
    for (auto c :
         { Case{ 0.0f, 0.0f }, Case{ 0.5f, 1.0f }, Case{ 1.0f, 2.0f }, Case{ 2.0f, 2.0f }, Case{ 0.25f, 0.5f } })
    {
        SCOPED_TRACE (c.lane);
        for (int i = 0; i < 32; ++i)
        {
            band.getChannel (0)[i] = 0.5f;
            band.getChannel (1)[i] = -0.25f;
        }
        band.setVarying (true);
        lane.setConstant (c.lane);
        client.process (32);
        EXPECT_FLOAT_EQ (band.getChannel (0)[7], 0.125f + 0.375f * c.sideFactor);
        EXPECT_FLOAT_EQ (band.getChannel (1)[7], 0.125f - 0.375f * c.sideFactor);
    }

    band.setConstant (0.4f);
    lane.setConstant (0.0f);
    client.process (32);
    EXPECT_FALSE (band.isVarying()) << "constant blocks pass unchanged";
    EXPECT_EQ (band.getChannel (0)[0], 0.4f);
}

TEST (VectorScopeProcessor, SamplesLandOnTheirCells)
{
    struct Case
    {
        float left, right;
        int row, column;
    };
    for (auto c : { Case{ 1.0f, 1.0f, 0, 100 }, Case{ 1.0f, -1.0f, 99, 0 }, Case{ 0.0f, 0.0f, 99, 100 } })
    {
        SCOPED_TRACE (testing::Message() << c.left << ", " << c.right);
        EXPECT_EQ (VectorScopeProcessor::cellOf (c.left, c.right), c.row * 200 + c.column);
    }
}

TEST (WidthFlexerProcessor, PlotsIntoTheGridOnlyWhileTheEditorShowsWidth)
{
    ProductTestInstance instance;
    showAlone (instance, WidthFlexerId);
    auto* grid = reinterpret_cast<float*> (instance.processor->getServiceProvider()
                                               .getService<SharedObjects> (ServiceDomain::shared)
                                               ->vectorScopes[1]
                                               .get());
    const auto hits = [grid]
    {
        int n = 0;
        for (int i = 0; i < 20000; ++i)
            n += grid[i] == 1.0f ? 1 : 0;
        return n;
    };
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    fillSines (buffer, 0, 0.5f, 0.5f);
    instance.processor->processBlock (buffer, midi);
    EXPECT_EQ (hits(), 0) << "no editor open";

    inBothTrees (instance, [] (PluginState& state) { state.getMetaData().editorOpen.set (true); });
    fillSines (buffer, 512, 0.5f, 0.5f);
    instance.processor->processBlock (buffer, midi);
    EXPECT_GT (hits(), 0);
}

TEST (VectorScopeProcessor, AConstantBlockIsPlottedAsItsElementZeroOnly)
{
    // A constant block's later elements hold whatever an earlier block left there; only element 0 is its value.
    ProductTestInstance instance;
    inBothTrees (instance,
                 [] (PluginState& state)
                 {
                     state.getMetaData().editorOpen.set (true);
                     state.selectedSection.set (SectionId{ WidthFlexerId, 0 });
                 });
    VectorScopeProcessor scope (instance.processor->getServiceProvider(),
                                VectorScopeProcessor::Grid::width,
                                WidthFlexerId);
    float* grid = scope.getGrid();
    ASSERT_NE (grid, nullptr);
    std::fill_n (grid, 200 * 100, 0.0f);

    StereoPort block;
    for (int i = 0; i < 512; ++i)
    {
        block.getChannel (0)[i] = 0.1f * (float) (i % 7);
        block.getChannel (1)[i] = -0.1f * (float) (i % 5);
    }
    block.setConstant (0.5f);
    scope.feed (block, 512);

    const int cell = VectorScopeProcessor::cellOf (0.5f, 0.5f);
    for (int i = 0; i < 200 * 100; ++i)
        ASSERT_EQ (grid[i], i == cell ? 1.0f : 0.0f) << "cell " << i;
}

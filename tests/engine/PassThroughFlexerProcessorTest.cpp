#include <gtest/gtest.h>

#include "support/engine/FlexerTestRig.h"

#include "engine/PassThroughFlexerProcessor.h"
#include "model/ReverbFlexerState.h"
#include "model/VolumeFlexerState.h"

#include <vector>

namespace
{
/** Runs a module processor over a signal (the same on both channels) in chunks of 512; returns the left output. */
template <typename S>
std::vector<float> runModule (FlexerTestRig<S>& rig, FlexerProcessor& processor, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    for (std::size_t start = 0; start < input.size(); start += 512)
    {
        const int n = (int) std::min<std::size_t> (512, input.size() - start);
        for (int i = 0; i < n; ++i)
            rig.chain.getChannel (0)[i] = rig.chain.getChannel (1)[i] = input[start + (std::size_t) i];
        rig.chain.setVarying (true);
        processor.processChunk ({}, n);
        rig.audioMath->advanceChunk (n);
        std::copy_n (rig.chain.getChannel (0), n, output.begin() + (std::ptrdiff_t) start);
    }
    return output;
}

std::vector<float> moduleNoise (std::size_t n)
{
    std::vector<float> x (n);
    unsigned seed = 17;
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) (seed >> 9) / 4194304.0f - 1.0f;
    }
    return x;
}

/** Splits at 0.3 and 0.7 on both the state and its smoothed ports. */
template <typename S>
void splitIntoThreeBands (FlexerTestRig<S>& rig)
{
    rig.state->split.lowFrequencyParameter.set (0.3f);
    rig.state->split.highFrequencyParameter.set (0.7f);
    rig.modulePorts->bandSplitPorts.lowPort.buffer.setConstant (0.3f);
    rig.modulePorts->bandSplitPorts.highPort.buffer.setConstant (0.7f);
}
} // namespace

TEST (PassThroughFlexerProcessor, SoloedBandsOfTheModuleSumBackToItsInput)
{
    // Each module runs its band chain: soloing each band in turn gives the three bands, which add up to the input.
    const auto input = moduleNoise (4096);
    std::vector<float> sum (input.size(), 0.0f);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        FlexerTestRig<VolumeFlexerState> rig (VolumeFlexerId);
        splitIntoThreeBands (rig);
        rig.state->split.selectedBand.set (band);
        rig.state->split.soloSelectedBand.set (true);
        PassThroughFlexerProcessor processor (&rig.root(), rig.ports(), rig.config, *rig.state);
        ASSERT_NE (processor.getBandChain(), nullptr);
        const auto output = runModule (rig, processor, input);

        double difference = 0.0;
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            sum[i] += output[i];
            difference += std::abs (output[i] - input[i]);
        }
        EXPECT_GT (difference, 10.0) << "a soloed band is not the whole signal";
    }
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (sum[i], input[i], 1.0e-5f) << i;
}

TEST (PassThroughFlexerProcessor, UnsoloedModulePassesItsInputAndReportsNoLatency)
{
    for (auto id : { VolumeFlexerId, ReverbFlexerId })
    {
        const auto input = moduleNoise (2048);
        std::vector<float> output;
        if (id == VolumeFlexerId)
        {
            FlexerTestRig<VolumeFlexerState> rig (id);
            splitIntoThreeBands (rig);
            PassThroughFlexerProcessor processor (&rig.root(), rig.ports(), rig.config, *rig.state);
            EXPECT_EQ (processor.getLatency(), 0);
            EXPECT_FALSE (processor.getBandChain()->splitsAfterProcessing());
            output = runModule (rig, processor, input);
        }
        else
        {
            // The Reverb filters its bands after processing; with both splits off the mid band passes alone.
            FlexerTestRig<ReverbFlexerState> rig (id);
            PassThroughFlexerProcessor processor (&rig.root(), rig.ports(), rig.config, *rig.state);
            EXPECT_TRUE (processor.getBandChain()->splitsAfterProcessing());
            output = runModule (rig, processor, input);
        }
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], input[i], 1.0e-5f) << "module " << (int) id << " sample " << i;
    }
}

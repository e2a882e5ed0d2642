#include "model/FlexerCatalogue.h"
#include "model/FlexerStateBase.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A module that joins the chain while the transport plays holds what it would hold had it been playing: it rings with
// the sound that stopped before its join, where a module that started empty stays exactly silent on a silent input.
namespace ModuleJoinWarmDetail
{
constexpr double rate = 48000.0;
/** Noise bursts of 120 ms with 80 ms of digital silence between them. */
constexpr int period = 9600, burst = 5760;

float burstAt (juce::int64 i)
{
    if (i % period >= burst)
        return 0.0f;
    // A fixed sequence, the same in every instance.
    auto x = (std::uint32_t) i * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return 0.3f * ((float) (x & 0xffff) / 32768.0f - 1.0f);
}

/** A host transport that plays from the start at 120 BPM. */
struct Playing : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / rate * 2.0);
        return info;
    }
    juce::int64 samples = 0;
};

/** The module alone in the chain, on from the start or switched on at `joinAt`; its left output over `length`. */
std::vector<float> play (FlexerId id, int block, int length, int joinAt)
{
    ProductTestInstance instance ({}, rate, block);
    Playing transport;
    instance.processor->setPlayHead (&transport);
    ProductTestInstance::showOnly (instance.message(), id);
    instance.message().getFlexerState (id)->on.set (joinAt < 0);
    instance.processor->timerCallback();

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, block);
    for (int start = 0; start < length; start += block)
    {
        if (start == joinAt)
        {
            instance.message().getFlexerState (id)->on.set (true);
            instance.processor->timerCallback();
        }
        for (int i = 0; i < block; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, burstAt (start + i));
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            output.push_back (buffer.getSample (0, i));
        transport.samples += block;
    }
    instance.processor->setPlayHead (nullptr);
    return output;
}

double rmsOf (const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) samples[(size_t) i] * samples[(size_t) i];
    return std::sqrt (sum / std::max (1, to - from));
}
} // namespace ModuleJoinWarmDetail

// Drive, Filter, Liquid and Crush, each alone in the chain and switched on 5 ms into a gap of the noise bursts, at
// blocks of 256 and 512 (whose share of the block's time takes a Drive 38 and 76 ms back): from the block after the
// join to the next burst the output is never exactly silent where the module's output when on from the start is not,
// and its level over that stretch is that output's within 1 dB.
TEST (ModuleJoinWarm, AModuleSwitchedOnInTheInputsSilenceRingsWithTheLastBurstAsIfItHadBeenPlaying)
{
    using namespace ModuleJoinWarmDetail;
    for (const auto id : { DriveFlexerId, FilterFlexerId, LiquidFlexerId, CrushFlexerId })
        for (const int block : { 256, 512 })
        {
            SCOPED_TRACE (testing::Message() << getFlexerConfig (id).name << ", blocks of " << block);
            const int gap = 5 * period + burst;
            const int joinAt = (gap + (int) (0.005 * rate)) / block * block;
            const int length = 6 * period;
            const auto along = play (id, block, length, -1);
            const auto joined = play (id, block, length, joinAt);

            const int from = joinAt + block;
            int silent = 0;
            for (int i = from; i < length; ++i)
                silent += joined[(size_t) i] == 0.0f && along[(size_t) i] != 0.0f ? 1 : 0;
            EXPECT_EQ (silent, 0) << "samples exactly silent after the join where the module's own output is not";
            const auto own = rmsOf (along, from, length);
            ASSERT_GT (own, 0.0);
            const auto level = juce::Decibels::gainToDecibels (rmsOf (joined, from, length) / own, -200.0);
            EXPECT_NEAR (level, 0.0, 1.0) << "the joined module's level against its own, dB";
        }
}

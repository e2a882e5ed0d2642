#include "model/FlexerCatalogue.h"
#include "model/FlexerStateBase.h"
#include "support/FactoryDocuments.h"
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

/** A host's restore of `document`, handed on by the tick. */
void restore (ProductTestInstance& instance, const juce::MemoryBlock& document)
{
    instance.processor->setStateInformation (document.getData(), (int) document.getSize());
    instance.processor->timerCallback();
}

/** The bursts through `instance` from where `transport` stands to `to`, in blocks of `block`, the left channel (or the
    larger of the two channels' magnitudes) appended to `output`; `before` runs before each block. */
template <typename Before>
void playBursts (ProductTestInstance& instance,
                 Playing& transport,
                 int to,
                 int block,
                 std::vector<float>& output,
                 Before&& before,
                 bool louderChannel = true)
{
    juce::AudioBuffer<float> buffer (2, block);
    while (transport.samples < to)
    {
        const auto start = transport.samples;
        before ((int) start);
        for (int i = 0; i < block; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, burstAt (start + i));
        juce::MidiBuffer midi;
        instance.processor->processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
            output.push_back (louderChannel
                                  ? std::max (std::abs (buffer.getSample (0, i)), std::abs (buffer.getSample (1, i)))
                                  : buffer.getSample (0, i));
        transport.samples += block;
    }
}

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
    playBursts (
        instance,
        transport,
        length,
        block,
        output,
        [&] (int start)
        {
            if (start == joinAt)
            {
                instance.message().getFlexerState (id)->on.set (true);
                instance.processor->timerCallback();
            }
        },
        false);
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

// Every factory room (but two, below), switched to from Init 40 samples before the noise bursts fall silent, the switch
// taken over while the host cuts its blocks at every sample (each piece of the floor then takes at most a sample's
// share of the tree, 64 nodes, and the take-over lasts into the silence on any machine): from the Reverb's state in,
// its lanes' six waves rendered (one a chunk) and the told latency on, to the take, the output is never exactly silent
// where the room's own output, playing from the start, is not. (A room the old document did not show joined only once
// the whole document was in, and its lanes' waves after that: the output fell exactly silent from the input's silence
// to the take, 30-60 samples here, 32-416 samples at blocks of 128 and 512 on a loaded machine.)
TEST (ModuleJoinWarm, ARoomThatJoinsInsideATakeOverRingsOnTheInputsSilenceOnceItsStateIsIn)
{
    using namespace ModuleJoinWarmDetail;
    const auto& documents = FactoryDocuments::all();
    ASSERT_GE (documents.size(), 60u);
    const int gap = 4 * period + burst;
    const int switchAt = gap - 40, length = gap + 2000;
    int rooms = 0;
    ProductTestInstance loader;
    for (const auto& document : documents)
    {
        restore (loader, document.state);
        // Not these: Reverb Hits' Send follows the band's level, whose follower starts afresh at the join (it stays
        // silent for 38 ms into the silence, as where it joins at the take); Pitch-Up Shimmer's Pitch module behind
        // the room joins with an empty history of its 35 ms latency, and in a take-over that lasts that long its
        // output falls silent where the room's ringing has not reached it yet.
        if (! loader.message().reverb.visible.getValue() || ! loader.message().reverb.on.getValue()
            || document.name == "Reverb Hits" || document.name == "Pitch-Up Shimmer")
            continue;
        ++rooms;
        SCOPED_TRACE ("Init -> " + document.name);
        std::vector<float> own, switched;
        {
            ProductTestInstance instance ({}, rate, 128);
            Playing transport;
            instance.processor->setPlayHead (&transport);
            restore (instance, document.state);
            playBursts (instance, transport, length, 128, own, [] (int) {});
            instance.processor->setPlayHead (nullptr);
        }
        ProductTestInstance instance ({}, rate, 128);
        Playing transport;
        instance.processor->setPlayHead (&transport);
        restore (instance, FactoryDocuments::named ("Init").state);
        int roomIn = -1, takenAt = -1;
        const auto told = instance.audio().reverb.createFunctionListener (
            [&]
            {
                if (roomIn < 0)
                    roomIn = (int) transport.samples;
            });
        playBursts (instance, transport, switchAt / 128 * 128, 128, switched, [] (int) {});
        playBursts (instance,
                    transport,
                    length,
                    1,
                    switched,
                    [&] (int start)
                    {
                        if (start == switchAt)
                            restore (instance, document.state);
                        if (roomIn >= 0 && takenAt < 0 && ! instance.processor->isTakingSwitch())
                            takenAt = start;
                    });
        instance.processor->setPlayHead (nullptr);

        ASSERT_GE (roomIn, switchAt) << "the room's state came in within the run";
        // The room joins once its lanes' waves are rendered too, one a chunk, and is heard through the latency told.
        const int heard = roomIn + 3 * (int) getFlexerConfig (ReverbFlexerId).sections.size()
                          + instance.processor->getLatencySamples() + 1;
        // Up to the take, as it is heard (what a Pitch module behind the room plays after it is not this test's).
        ASSERT_GE (takenAt, roomIn) << "the switch was taken within the run";
        const int end = std::min (length, takenAt + 2 * instance.processor->getLatencySamples() + 64);
        int silent = 0, first = -1;
        for (int i = heard; i < end; ++i)
            if (switched[(size_t) i] == 0.0f && own[(size_t) i] != 0.0f && ++silent == 1)
                first = i;
        EXPECT_EQ (silent, 0) << "samples exactly silent where the room's own output is not, the first " << first - gap
                              << " samples into the input's silence; the room's state came in " << roomIn - gap
                              << " samples into it";
    }
    EXPECT_GE (rooms, 7);
}

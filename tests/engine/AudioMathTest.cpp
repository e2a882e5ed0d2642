#include "engine/AudioMath.h"
#include "core/ServiceProvider.h"
#include "dsp/LatencyCompensationDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

PositionInfo hostPosition (bool playing, double ppq, double seconds = 0.0, std::optional<double> bpm = 120.0)
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setPpqPosition (ppq);
    info.setTimeInSeconds (seconds);
    if (bpm.has_value())
        info.setBpm (*bpm);
    return info;
}

/** Counts the rates it is told. */
class RateListener : public AudioMath::SampleRateBroadcaster::Listener
{
public:
    std::vector<double> rates;
    std::function<void()> onChange;

    void sampleRateChanged (double rate) override
    {
        rates.push_back (rate);
        if (onChange)
            onChange();
    }
};

/** A clock as a plug-in instance starts it: 44.1 kHz for blocks of 4,096, then reset. */
struct ClockFixture : public ::testing::Test
{
    ServiceProvider services;
    AudioMath clock{ services };

    ClockFixture()
    {
        clock.setSampleRate (4096, 44100.0);
        clock.resetTransport();
    }

    void prepare (double rate, int block)
    {
        clock.setSampleRate (block, rate);
        clock.resetTransport();
    }

    double beatsPerSample() const { return clock.getTempo() / 60.0 / clock.getSampleRate(); }
};
} // namespace

TEST (AudioMathRings, SizeCoversLookAheadThreeBlocksAndForecast)
{
    struct Case
    {
        double rate;
        int block;
        int expected;
    };
    // v = ceil(0.0694 x rate) + 3 x max(4096, block) + 15; the size is the next power of two above v.
    const Case cases[] = {
        { 48000.0, 512, 16384 },   // 3,332 + 12,288 + 15 = 15,635
        { 44100.0, 4096, 16384 },  // 3,061 + 12,288 + 15 = 15,364
        { 192000.0, 4096, 32768 }, // 13,325 + 12,288 + 15 = 25,628
        { 48000.0, 8192, 32768 },  // 3,332 + 24,576 + 15 = 27,923
        { 96000.0, 1300, 32768 },  // 6,663 + 12,288 + 15 = 18,966
    };

    for (const auto& c : cases)
    {
        ServiceProvider services;
        AudioMath clock (services);
        clock.setSampleRate (c.block, c.rate);
        EXPECT_EQ (clock.getPpqHistory().size(), c.expected) << c.rate << " Hz, block " << c.block;
        EXPECT_EQ (clock.getTimeHistory().size(), c.expected);
        EXPECT_EQ (clock.getPpqHistory().mask, c.expected - 1);
    }
}

TEST (AudioMathRings, NewRateIsStoredAndTold)
{
    ServiceProvider services;
    AudioMath clock (services);
    EXPECT_EQ (clock.getSampleRate(), 1.0);
    EXPECT_EQ (clock.getPpqHistory().size(), 0);

    RateListener early;
    clock.addSampleRateListener (early);
    EXPECT_EQ (early.rates, std::vector<double>{ 1.0 }) << "told the current rate at registration";

    clock.setSampleRate (512, 48000.0);
    EXPECT_EQ (early.rates, (std::vector<double>{ 1.0, 48000.0 }));

    RateListener late;
    clock.addSampleRateListener (late);
    clock.addSampleRateListener (late); // registered and told once only
    EXPECT_EQ (late.rates, std::vector<double>{ 48000.0 });
    EXPECT_EQ (clock.getNumListeners(), 2);
    EXPECT_EQ (clock.getSampleRate(), 48000.0);
    EXPECT_EQ (clock.getSampleRateFloat(), 48000.0f);
    EXPECT_EQ (clock.getInverseSampleRate(), 1.0 / 48000.0);
    EXPECT_EQ (clock.getInverseSampleRateFloat(), static_cast<float> (1.0 / 48000.0));
    EXPECT_EQ (clock.getMaxBlockSize(), 512);

    // The same rate with a smaller block changes nothing and tells nobody.
    clock.setSampleRate (256, 48000.0);
    EXPECT_EQ (early.rates.size(), 2u);
    EXPECT_EQ (clock.getMaxBlockSize(), 512);
    EXPECT_EQ (clock.getPpqHistory().size(), 16384);
}

TEST (AudioMathRings, GrowWhenTheBlockGrowsAtTheSameRate)
{
    ServiceProvider services;
    AudioMath clock (services);
    RateListener listener;
    clock.addSampleRateListener (listener);
    clock.setSampleRate (512, 48000.0);
    clock.resetTransport();
    clock.syncToHost (hostPosition (true, 8.0), 512);
    clock.advanceChunk (512);
    const double position = clock.getPpqPosition();
    const double bps = 2.0 / 48000.0;

    // 3,332 + 3 x 16,384 + 15 = 52,499: the rings must grow to 65,536 even though the rate is
    // unchanged, or a host block of 16,384 would overwrite its own past.
    clock.setSampleRate (16384, 48000.0);
    EXPECT_EQ (clock.getMaxBlockSize(), 16384);
    EXPECT_EQ (clock.getPpqHistory().size(), 65536);
    EXPECT_EQ (clock.getTimeHistory().size(), 65536);
    EXPECT_EQ (listener.rates.size(), 2u) << "the rate did not change, so no listener is told";

    // The clock goes on where it was, and its past reads as if it had run at its tempo.
    EXPECT_EQ (clock.getPpqPosition(), position);
    EXPECT_NEAR (clock.getPpqHistory().at (0), position, 1e-12);
    EXPECT_NEAR (clock.getPpqHistory().at (-100), position - 100 * bps, 1e-12);

    // A block of the new maximum fits: its whole forecast is readable.
    clock.syncToHost (hostPosition (true, position), 16384);
    EXPECT_NEAR (clock.getPpqHistory().at (2 * 16384 - 1), position + (2 * 16384 - 1) * bps, 1e-9);
    EXPECT_NEAR (clock.getPpqHistory().at (-3000), position - 3000 * bps, 1e-9);
}

TEST_F (ClockFixture, FollowsTheHostOnlyBeyondJitter)
{
    prepare (48000.0, 512);
    struct Case
    {
        double hostOffset;
        double expectedPosition; // relative to the clock's own position
        double expectedJump;
        double expectedCorrection;
    };
    const Case cases[] = {
        { 0.0005, 0.0, 0.0, 0.0 },    // jitter: the clock keeps its own position
        { 0.002, 0.002, 0.002, 0.0 }, // a jump: taken and reported
        { -0.5, -0.5, -0.5, 0.0 },
        { 5e-11, 5e-11, 0.0, 5e-11 }, // a rounding difference: adopted
    };

    for (const auto& c : cases)
    {
        clock.syncToHost (hostPosition (true, 4.0), 512);
        clock.advanceChunk (512);
        const double own = clock.getPpqPosition();

        clock.syncToHost (hostPosition (true, own + c.hostOffset, 7.5), 512);
        EXPECT_NEAR (clock.getPpqPosition() - own, c.expectedPosition, 1e-15) << c.hostOffset;
        EXPECT_NEAR (clock.getPpqJump(), c.expectedJump, 1e-12) << c.hostOffset;
        EXPECT_NEAR (clock.getPpqCorrection(), c.expectedCorrection, 1e-15) << c.hostOffset;
        EXPECT_EQ (clock.getTimeSeconds(), 7.5) << "the time follows the host while it plays";
        clock.advanceChunk (512);
    }
}

TEST_F (ClockFixture, RunsAtItsTempoWhileTheHostIsStopped)
{
    prepare (48000.0, 512);
    clock.syncToHost (hostPosition (false, 100.0, 50.0, 90.0), 512);
    EXPECT_FALSE (clock.isPlaying());
    EXPECT_EQ (clock.getTempo(), 90.0);
    EXPECT_EQ (clock.getPpqPosition(), 0.0) << "a stopped host's position is not taken";

    for (int block = 0; block < 3; ++block)
    {
        clock.syncToHost (hostPosition (false, 100.0, 50.0, 90.0), 512);
        clock.advanceChunk (512);
    }

    // 1,536 samples at 1.5 beats per second.
    EXPECT_NEAR (clock.getPpqPosition(), 1536 * 1.5 / 48000.0, 1e-12);
    EXPECT_NEAR (clock.getTimeSeconds(), 1536 / 48000.0, 1e-12);
    EXPECT_EQ (clock.getSampleCounter(), 1536);
}

TEST_F (ClockFixture, TempoWithoutHostInformationIs120OrTheLastReported)
{
    // No play head (or no position) on a fresh clock: 120, never the minimum of 1.
    clock.syncToHost ({}, 512);
    EXPECT_EQ (clock.getTempo(), 120.0);
    EXPECT_FALSE (clock.isPlaying());

    // After the host reported 90, a block without a position keeps 90.
    clock.syncToHost (hostPosition (true, 0.0, 0.0, 90.0), 512);
    EXPECT_EQ (clock.getTempo(), 90.0);
    clock.syncToHost ({}, 512);
    EXPECT_EQ (clock.getTempo(), 90.0);
    EXPECT_FALSE (clock.isPlaying());

    struct Case
    {
        std::optional<double> bpm;
        double expected;
    };
    const Case cases[] = {
        { std::nullopt, 120.0 }, // a position without tempo
        { 0.0, 1.0 },            // at least one beat per minute
        { 0.25, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 120.0 },
        { std::numeric_limits<double>::infinity(), 120.0 },
        { 174.5, 174.5 },
    };
    for (const auto& c : cases)
    {
        clock.syncToHost (hostPosition (false, 0.0, 0.0, c.bpm), 512);
        EXPECT_EQ (clock.getTempo(), c.expected) << (c.bpm.has_value() ? *c.bpm : -1.0);
    }
}

TEST_F (ClockFixture, FlStudioTempoFollowsTheTimeSignatureDenominator)
{
    auto position = hostPosition (true, 0.0, 0.0, 120.0);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature{ 6, 8 });

    clock.syncToHost (position, 512);
    EXPECT_EQ (clock.getTempo(), 120.0) << "other hosts report quarter notes already";

    clock.setTempoScaledByDenominator (true);
    clock.syncToHost (position, 512);
    EXPECT_EQ (clock.getTempo(), 240.0);

    position.setTimeSignature (juce::AudioPlayHead::TimeSignature{ 3, 2 });
    clock.syncToHost (position, 512);
    EXPECT_EQ (clock.getTempo(), 60.0);
}

TEST_F (ClockFixture, HistoryHoldsTheBlockItsForecastAndThePast)
{
    prepare (48000.0, 512);
    const double bps = 2.0 / 48000.0; // 120 beats per minute
    const double sps = 1.0 / 48000.0;

    clock.syncToHost (hostPosition (true, 16.0, 8.0), 512);
    const auto& ppq = clock.getPpqHistory();
    const auto& time = clock.getTimeHistory();

    // The host just started: the past looks as if the clock had run at its tempo for the
    // look-ahead span, ceil(48,000 x 0.0694) + 16 = 3,348 samples.
    const int past = 3348;
    for (int k : { 0, 1, 100, past })
    {
        EXPECT_NEAR (ppq.at (-k), 16.0 - k * bps, 1e-12) << k;
        EXPECT_NEAR (time.at (-k), 8.0 - k * sps, 1e-12) << k;
    }

    // The block and a forecast of one more block.
    for (int k : { 1, 511, 512, 1023 })
    {
        EXPECT_NEAR (ppq.at (k), 16.0 + k * bps, 1e-12) << k;
        EXPECT_NEAR (time.at (k), 8.0 + k * sps, 1e-12) << k;
    }
    EXPECT_EQ (ppq.writeIndex, 512);

    // A chunk moves the read position and the clock together.
    clock.advanceChunk (200);
    EXPECT_NEAR (ppq.at (0), clock.getPpqPosition(), 1e-12);
    EXPECT_NEAR (clock.getPpqPosition(), 16.0 + 200 * bps, 1e-12);
    EXPECT_NEAR (time.at (0), clock.getTimeSeconds(), 1e-12);

    // Advancing a whole block and taking it back leaves the clock as it was, counter included.
    clock.advance (512);
    clock.rewind (512);
    EXPECT_NEAR (clock.getPpqPosition(), 16.0 + 200 * bps, 1e-12);
    EXPECT_NEAR (ppq.at (0), 16.0 + 200 * bps, 1e-12);
    EXPECT_EQ (clock.getSampleCounter(), 200);
}

// The ring's end lies inside a block's forecast: the entries on both sides of it are the position and time of
// their samples, to the bit.
TEST_F (ClockFixture, HistoryWritesTheBlockAndForecastAcrossTheEndOfTheRing)
{
    prepare (48000.0, 512);
    const auto& ppq = clock.getPpqHistory();
    const auto& time = clock.getTimeHistory();
    const int block = 500;
    const double step = beatsPerSample();
    const double secondsStep = 1.0 / 48000.0;

    // Blocks that follow the host until the next block and its forecast reach past the ring's end.
    clock.syncToHost (hostPosition (true, 0.0, 0.0), block);
    clock.advanceChunk (block);
    while (ppq.writeIndex + 2 * block <= ppq.size())
    {
        clock.syncToHost (hostPosition (true, clock.getPpqPosition(), clock.getTimeSeconds()), block);
        clock.advanceChunk (block);
    }
    ASSERT_GT (ppq.writeIndex + 2 * block, ppq.size());

    clock.syncToHost (hostPosition (true, clock.getPpqPosition(), clock.getTimeSeconds()), block);
    const double start = clock.getPpqPosition();
    const double seconds = clock.getTimeSeconds();
    for (int k = 0; k < 2 * block; ++k)
    {
        ASSERT_EQ (ppq.at (k), start + k * step) << k;
        ASSERT_EQ (time.at (k), seconds + k * secondsStep) << k;
    }
    EXPECT_EQ (ppq.writeIndex, (ppq.readIndex + block) & ppq.mask);
}

TEST_F (ClockFixture, TransportInputsReadThePastFromTheHistory)
{
    prepare (48000.0, 512);
    clock.syncToHost (hostPosition (true, 3.0, 0.0, 150.0), 512);
    clock.advanceChunk (64);

    TransportInputs inputs;
    clock.fillTransportInputs (inputs);
    EXPECT_EQ (inputs.sampleRate, 48000.0);
    EXPECT_EQ (inputs.tempo, 150.0);
    EXPECT_EQ (inputs.quarterNotes, clock.getPpqPosition());

    // 150 beats per minute at 48 kHz: 2.5 / 48,000 quarter notes per sample.
    const double bps = 2.5 / 48000.0;
    EXPECT_NEAR (inputs.quarterNotesBefore (0), 3.0 + 64 * bps, 1e-12);
    EXPECT_NEAR (inputs.quarterNotesBefore (64), 3.0, 1e-12);
    EXPECT_NEAR (inputs.quarterNotesBefore (1000), 3.0 - 936 * bps, 1e-12) << "the past before the start";
}

TEST_F (ClockFixture, EmptyBlockWritesThePositionWithoutMoving)
{
    prepare (48000.0, 512);
    clock.syncToHost (hostPosition (true, 2.0), 512);
    clock.advanceChunk (512);
    const double position = clock.getPpqPosition();
    const auto read = clock.getPpqHistory().readIndex;
    const auto write = clock.getPpqHistory().writeIndex;

    clock.syncToHost (hostPosition (true, position), 0);

    EXPECT_EQ (clock.getPpqPosition(), position);
    EXPECT_EQ (clock.getPpqHistory().readIndex, read);
    EXPECT_EQ (clock.getPpqHistory().writeIndex, write);
    EXPECT_EQ (clock.getPpqHistory().values[static_cast<std::size_t> (write)], position);
}

TEST_F (ClockFixture, ResetGoesBackToZeroWithAPastBeforeIt)
{
    prepare (48000.0, 512);
    clock.syncToHost (hostPosition (true, 33.0, 12.0), 512);
    clock.advanceChunk (512);
    ASSERT_TRUE (clock.isPlaying());

    clock.resetTransport();

    EXPECT_FALSE (clock.isPlaying());
    EXPECT_EQ (clock.getPpqPosition(), 0.0);
    EXPECT_EQ (clock.getTimeSeconds(), 0.0);
    EXPECT_EQ (clock.getPpqJump(), 0.0);
    EXPECT_EQ (clock.getPpqHistory().readIndex, 0);
    EXPECT_EQ (clock.getPpqHistory().writeIndex, 0);
    EXPECT_NEAR (clock.getPpqHistory().at (-1000), -1000 * 2.0 / 48000.0, 1e-12);
    EXPECT_NEAR (clock.getTimeHistory().at (-1000), -1000 / 48000.0, 1e-12);
}

TEST (AudioMathRings, ListenersMayLeaveDuringTheBroadcast)
{
    ServiceProvider services;
    AudioMath clock (services);
    RateListener first;
    auto second = std::make_unique<RateListener>();
    RateListener third;
    clock.addSampleRateListener (first);
    clock.addSampleRateListener (*second);
    clock.addSampleRateListener (third);

    first.onChange = [&] { second.reset(); };
    clock.setSampleRate (512, 96000.0);

    EXPECT_EQ (first.rates.back(), 96000.0);
    EXPECT_EQ (third.rates.back(), 96000.0) << "the pass goes on after a listener is destroyed";
    EXPECT_EQ (clock.getNumListeners(), 2);
}

TEST (AudioMathRings, RefusesUnusableRates)
{
    ServiceProvider services;
    AudioMath clock (services);
    clock.setSampleRate (512, 48000.0);
#if ! JUCE_DEBUG
    clock.setSampleRate (512, 0.0);
    clock.setSampleRate (512, std::numeric_limits<double>::quiet_NaN());
#endif
    EXPECT_EQ (clock.getSampleRate(), 48000.0);
}

TEST (AudioMathSampleRateFollowers, ALatencyDelayFollowsTheClocksRateAndLeavesWhenItGoes)
{
    ServiceProvider services;
    auto clock = std::make_unique<AudioMath> (services);
    clock->setSampleRate (512, 44100.0);
    auto* clockPointer = clock.get();
    services.addService<AudioMath> (ServiceDomain::shared, std::move (clock));
    AudioNode root{ services };

    {
        // The processor's look-ahead paths: 0.0694 s plus 16 samples. At 44.1 kHz ceil(3,060.54) + 16 = 3,077
        // samples need a ring of 4,096; at 96 kHz 6,663 + 16 = 6,679 need 8,192.
        LatencyCompensationDelay delay (&root, {}, 16, 0.0694, 8000.0);
        EXPECT_EQ (delay.getCapacity(), 4096) << "takes the clock's rate at once";
        clockPointer->setSampleRate (512, 96000.0);
        EXPECT_EQ (delay.getCapacity(), 8192);
    }
    // The delay is gone: a rate change must not reach it.
    clockPointer->setSampleRate (512, 48000.0);
    SUCCEED();
}

TEST (AudioMathStartUp, MantissaTablePolyphonyAndRandomGenerators)
{
    const auto& table = AudioMath::getMantissaTable();
    ASSERT_EQ (table.size(), 65536u);
    EXPECT_EQ (table[0], static_cast<std::uint32_t> (std::floor ((std::exp2 (0.5 / 65536.0) - 1.0) * 8388608.0)));
    EXPECT_EQ (table[32767],
               static_cast<std::uint32_t> (std::floor ((std::exp2 (32767.5 / 65536.0) - 1.0) * 8388608.0)));
    EXPECT_EQ (table.back(),
               static_cast<std::uint32_t> (std::floor ((std::exp2 (65535.5 / 65536.0) - 1.0) * 8388608.0)));
    EXPECT_LE (table.back(), 8388607u) << "23 bits";
    EXPECT_TRUE (std::is_sorted (table.begin(), table.end()));

    ServiceProvider services;
    AudioMath clock{ services };
    EXPECT_EQ (clock.getPolyphony(), 32);
    clock.setPolyphonyFromPreference ("");
    EXPECT_EQ (clock.getPolyphony(), 32) << "an empty preference keeps the built-in value";
    clock.setPolyphonyFromPreference ("8");
    EXPECT_EQ (clock.getPolyphony(), 8);

    // x = x * 48,271 mod (2^31 - 1), seeded with the time and advanced once; a time of 0 counts as 1.
    clock.seedRandom (0);
    EXPECT_EQ (clock.getRandomState(), 48271u);
    EXPECT_EQ (clock.nextRandom(), static_cast<std::uint32_t> ((48271ull * 48271ull) % 2147483647ull));
    clock.seedRandom (2147483647u + 5u);
    EXPECT_EQ (clock.getRandomState(), 5u * 48271u);
}

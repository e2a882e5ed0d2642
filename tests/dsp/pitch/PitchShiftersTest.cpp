#include "core/CpuFeatures.h"
#include "dsp/pitch/PitchShifterCyclic.h"
#include "dsp/pitch/PitchShifterPsola.h"
#include "dsp/pitch/PitchShifterWsola.h"
#include "dsp/pitch/PitchSincReader.h"
#include "model/LfoEnums.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

#include "../DspTestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace
{
/** The inputs every engine reads, owned by the test. */
struct EngineInputs
{
    StereoPort band;
    MonoPort pitch;
    MonoPort formant;
    MonoPort grain;
    BoolState linkFormant{ true };
    FloatState fillGaps{ 1.0f };
    EnumState<WsolaGrainSize> grainSize{ WsolaGrainSize::Short };
    IntState<3> transition{ 0 };
    PitchTransientQueue transients;

    EngineInputs()
    {
        pitch.setConstant (1.0f);
        formant.setConstant (1.0f);
        grain.setConstant (0.5f);
    }
};

/** Makes a 15-tap ring hold `blocks` blocks of seeded noise on its first channel and, when it has a second, a slow
    sine there. */
void fillSincTestRing (RingBuffer& ring, int blocks, int seed)
{
    ring.taps = 15;
    ring.gain = RingBuffer::computeGain (15);
    StereoPort block;
    juce::Random random (seed);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            block.getChannel (0)[i] = random.nextFloat() - 0.5f;
            block.getChannel (1)[i] = std::sin (0.1f * (float) (b * 512 + i));
        }
        block.setVarying (true);
        ring.write (block, 512);
    }
}

/** Runs an engine over a signal in blocks of `block` samples; `ratio` gives the pitch ratio per sample. */
std::vector<float> run (AudioClient& engine,
                        EngineInputs& in,
                        const std::vector<float>& input,
                        int block,
                        const std::function<float (int)>& ratio = {})
{
    std::vector<float> output;
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
        for (int i = 0; i < n; ++i)
        {
            in.band.getChannel (0)[i] = input[start + (size_t) i];
            in.band.getChannel (1)[i] = -input[start + (size_t) i];
            if (ratio)
                in.pitch[i] = ratio ((int) start + i);
        }
        in.band.setVarying (true);
        if (ratio)
            in.pitch.setVarying (true);
        engine.process (n);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (in.band.getChannel (1)[i], -in.band.getChannel (0)[i]) << "both channels alike";
            output.push_back (in.band.getChannel (0)[i]);
        }
    }
    return output;
}

/** Runs an engine over a signal in blocks of `block` samples (the last one as long as what is left), at the ratio
    `ratio` gives per sample, each onset of `onsets` reported on time; `beforeBlock` gets each block's start before
    the block is processed. */
std::vector<float> runAtRatios (AudioClient& engine,
                                EngineInputs& in,
                                const std::vector<float>& input,
                                int block,
                                const std::function<float (int)>& ratio,
                                const std::vector<int>& onsets,
                                const std::function<void (int)>& beforeBlock = {})
{
    std::vector<float> output;
    for (int start = 0; start < (int) input.size(); start += block)
    {
        const int n = std::min (block, (int) input.size() - start);
        in.transients.clear();
        for (const int t : onsets)
            if (t >= start && t < start + n)
                in.transients.push (t - start);
        for (int i = 0; i < n; ++i)
        {
            in.band.getChannel (0)[i] = input[(size_t) (start + i)];
            in.band.getChannel (1)[i] = -input[(size_t) (start + i)];
            in.pitch[i] = ratio (start + i);
        }
        in.band.setVarying (true);
        in.pitch.setVarying (true);
        if (beforeBlock)
            beforeBlock (start);
        engine.process (n);
        output.insert (output.end(), in.band.getChannel (0), in.band.getChannel (0) + n);
    }
    return output;
}

std::vector<float> testSignal (int length, int silentStart = 0)
{
    std::vector<float> x ((size_t) length, 0.0f);
    juce::Random random (3);
    for (int t = silentStart; t < length; ++t)
        x[(size_t) t] = 0.3f * std::sin (0.05f * (float) t) + 0.1f * (random.nextFloat() - 0.5f);
    return x;
}

std::unique_ptr<PitchShifterWsola> makeWsola (EngineInputs& in, double rate, int lookAhead)
{
    PitchShifterWsola::Inputs inputs{ &in.band, &in.pitch, &in.grainSize, &in.transition, &in.transients };
    auto engine = std::make_unique<PitchShifterWsola> (testRoot(), inputs, rate, 0.01);
    engine->setLookAhead (lookAhead);
    engine->reset();
    return engine;
}

std::unique_ptr<PitchShifterPsola> makePsola (EngineInputs& in, double rate, int lookAhead)
{
    PitchShifterPsola::Inputs inputs{ &in.band, &in.pitch, &in.formant, &in.linkFormant, &in.fillGaps, &in.transients };
    auto engine = std::make_unique<PitchShifterPsola> (testRoot(), inputs, rate);
    engine->getDetector().settings = { 1.0f, 1.0f, 0.0f, 0.01f };
    engine->setLookAhead (lookAhead);
    engine->reset();
    return engine;
}
} // namespace

TEST (PitchShifterWsola, LengthsAndLatencyFollowTheRateAndLookAhead)
{
    EngineInputs in;
    auto at44 = makeWsola (in, 44100.0, 441);
    // L1 = 1675, L2 = 176, H = 882: D = 441 + max(837, 1764 - 837) + 7 = 1375.
    EXPECT_EQ (at44->getAnalysisDelay(), 1375);
    EXPECT_EQ (at44->getLatency(), 1551);
    EXPECT_EQ (at44->getMaxLatency(), (int) std::ceil (0.035 * 44100.0) + 7);
    EXPECT_TRUE (at44->setLookAhead (0));
    EXPECT_EQ (at44->getLatency(), 837 + 7 + 176) << "without look-ahead D = L1 / 2 + 7";
    EXPECT_FALSE (at44->setLookAhead (0));

    auto at48 = makeWsola (in, 48000.0, 480);
    EXPECT_EQ (at48->grainLengthFor (2), 1824);
    EXPECT_EQ (at48->searchRangeFor (1824), 1368) << "min(1824 - 192, 1368)";
    EXPECT_EQ (at48->grainLengthFor (7), at48->grainLengthFor (0)) << "an unknown grain size counts as 0";
}

TEST (PitchShifterWsola, SimilaritySearchPicksTheCandidateWithTheSmallestCost)
{
    // The search's cost by its definition, in double: the larger over the channels of the summed squared
    // differences between the low-passed history after the current voice and after a candidate.
    struct Case
    {
        const char* name;
        std::function<float (int, int)> signal; // (channel, sample)
        int range;
    };
    juce::Random random (17);
    std::vector<float> noise (2 * 8192);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;
    const Case cases[] = {
        { "noise", [&noise] (int c, int t) { return noise[(size_t) (c * 8192 + t)]; }, 936 },
        { "noise, small range", [&noise] (int c, int t) { return noise[(size_t) (c * 8192 + t)]; }, 40 },
        { "harmonic tone, many near-equal matches",
          [] (int c, int t)
          { return (float) (std::sin (0.0287 * t) + 0.3 * std::sin (0.0574 * t + c) + 1.0e-3 * std::sin (0.9 * t)); },
          936 },
        { "silence", [] (int, int) { return 0.0f; }, 936 },
        { "one channel silent", [&noise] (int c, int t) { return c == 0 ? noise[(size_t) t] : 0.0f; }, 900 },
    };

    const double rate = 48000.0;
    const int written = 8192, position = 1200, oldest = 3000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineInputs in;
        auto engine = makeWsola (in, rate, 0);
        const float gain = PitchShifterMath::onePoleGain (200.0, rate);
        std::vector<float> lowpassed[2] = { std::vector<float> ((size_t) written),
                                            std::vector<float> ((size_t) written) };
        float state[2] = {};
        for (int start = 0; start < written; start += 512)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float x = c.signal (ch, start + i);
                    in.band.getChannel (ch)[i] = x;
                    const float v = (x - state[ch]) * gain;
                    lowpassed[ch][(size_t) (start + i)] = state[ch] + v;
                    state[ch] = lowpassed[ch][(size_t) (start + i)] + v;
                }
            in.band.setVarying (true);
            engine->process (512);
        }

        const int L2 = engine->getFadeLength();
        const auto costOf = [&] (int w)
        {
            double worst = 0.0;
            for (const auto& channel : lowpassed)
            {
                double sum = 0.0;
                for (int j = 0; j < L2; ++j)
                {
                    const double d = (double) channel[(size_t) (written - position + j)]
                                     - channel[(size_t) (written - oldest + w + j)];
                    sum += d * d;
                }
                worst = std::max (worst, sum);
            }
            return worst;
        };
        double smallest = std::numeric_limits<double>::max();
        int first = -1;
        for (int w = 0; w < c.range; ++w)
            if (const double cost = costOf (w); cost < smallest)
            {
                smallest = cost;
                first = w;
            }

        // A longer search first: what it leaves in the search buffers must not matter.
        engine->searchBestDelay (0, 700.0f, oldest, 1300);
        const int delay = engine->searchBestDelay (0, (float) position + 0.5f, oldest, c.range);
        ASSERT_LE (delay, oldest);
        ASSERT_GT (delay, oldest - c.range);
        EXPECT_LE (costOf (oldest - delay), smallest * (1.0 + 1.0e-5) + 1.0e-12);
        if (smallest == 0.0)
            EXPECT_EQ (delay, oldest - first) << "among equals the candidate nearest the oldest delay wins";
    }
}

TEST (PitchShifterWsola, RatioOneIsACleanDelayAfterTheStartUpSilence)
{
    for (float ratio : { 1.0f, 1.000005f })
    {
        SCOPED_TRACE (ratio);
        EngineInputs in;
        auto engine = makeWsola (in, 44100.0, 441);
        const int latency = engine->getLatency();
        const auto input = testSignal (20000);
        const auto output = run (*engine, in, input, 317, [ratio] (int) { return ratio; });
        for (int t = 0; t < latency; ++t)
            ASSERT_EQ (output[(size_t) t], 0.0f) << t;
        for (size_t t = (size_t) latency; t < output.size(); ++t)
            ASSERT_EQ (output[t], input[t - (size_t) latency]) << t;
    }
}

TEST (PitchShifterWsola, ReturnsToTheCleanDelayOnceTheRatioSettlesAtOne)
{
    EngineInputs in;
    auto engine = makeWsola (in, 44100.0, 441);
    const int latency = engine->getLatency();
    const auto input = testSignal (40000);
    // An octave up for a while, then back at 1: a 10 ms fade into the delayed input.
    const auto output = run (*engine, in, input, 512, [] (int t) { return t < 12000 ? 2.0f : 1.0f; });
    EXPECT_EQ (engine->getNumVoices(), 1);
    for (size_t t = 30000; t < output.size(); ++t)
        ASSERT_NEAR (output[t], input[t - (size_t) latency], 1.0e-6f) << t;
}

TEST (PitchShifterWsola, SettledStretchesPlayTheSameAtAnyBlockSize)
{
    // While settled (one voice at the latency, ratio 1) the engine plays whole runs at once, dropping the onsets they
    // pass and moving its counters by the run's length. Runs as long as a block must leave the engine as runs of one
    // sample do: the same delayed input while settled, and the same voices once the ratio leaves 1 with onsets
    // still pending and others met afterwards.
    const auto input = testSignal (40000);
    constexpr int switchAt = 15000;
    const auto ratio = [] (int t) { return t < switchAt ? 1.0f : 1.5f; };
    const std::vector<int> onsets{ 3000, 3001, 9000, 14990, 15700, 16000, 16400, 16410, 22000, 30000 };
    int latency = 0;
    std::vector<std::vector<float>> outputs;
    for (const int block : { 1, 317, 512 })
    {
        SCOPED_TRACE (block);
        EngineInputs in;
        auto engine = makeWsola (in, 44100.0, 441);
        latency = engine->getLatency();
        outputs.push_back (runAtRatios (*engine, in, input, block, ratio, onsets));
    }

    // Settled until the first shifted sample has travelled through the latency, then shifted.
    const auto& first = outputs[0];
    for (int t = latency; t < switchAt + latency; ++t)
        ASSERT_EQ (first[(size_t) t], input[(size_t) (t - latency)]) << t;
    int departures = 0;
    for (int t = switchAt + latency; t < (int) input.size(); ++t)
        departures += std::abs (first[(size_t) t] - input[(size_t) (t - latency)]) > 1.0e-3f ? 1 : 0;
    EXPECT_GT (departures, 1000);
    for (size_t b = 1; b < outputs.size(); ++b)
        for (size_t t = 0; t < input.size(); ++t)
            ASSERT_EQ (outputs[b][t], first[t]) << "block size " << (b == 1 ? 317 : 512) << ", sample " << t;
}

TEST (PitchShifterPsola, BothRatiosOneBecomeTheDelayedInputAfterTheFirstOnset)
{
    for (float ratio : { 1.0f, 1.00005f })
    {
        SCOPED_TRACE (ratio);
        EngineInputs in;
        auto engine = makePsola (in, 44100.0, 441);
        const int R = engine->getLatency();
        EXPECT_EQ (R, 2628);
        const int P = engine->getOnsetLead();
        EXPECT_EQ (P, 132);
        const int start = 1000;
        const auto input = testSignal (20000, start);
        const auto output = run (*engine, in, input, 512, [ratio] (int) { return ratio; });
        // The signal's start reaches R - P samples of delay, and the onset grain then ages P samples.
        for (size_t t = (size_t) (start + R); t < output.size(); ++t)
            ASSERT_EQ (output[t], input[t - (size_t) R]) << t;
    }
}

TEST (PitchShifterPsola, LatencyDependsOnLookAheadAndRate)
{
    EngineInputs in;
    auto engine = makePsola (in, 44100.0, 0);
    // w = 2048, default period 1024, P = 132: R = max(2048, 2048 + 132 + 7).
    EXPECT_EQ (engine->getLatency(), 2187);
    EXPECT_EQ (engine->getAnalysis().getReadOffset(), 2187 - 1365);
    EXPECT_TRUE (engine->setLookAhead (441));
    EXPECT_EQ (engine->getLatency(), 2628);
    EXPECT_EQ (engine->getMaxLatency(), (int) std::ceil (44100.0 * 0.05943990929705216) + 7);
    engine->sampleRateChanged (48000.0);
    // w = ceil(512 x 48000 / 11025) = 2230, P = 144, b = 441 as set.
    EXPECT_EQ (engine->getLatency(), 441 + 2230 + 144 + 7);
}

TEST (PitchShifterCyclic, RatioOneWeightsTwoEqualTapsThatSumToOne)
{
    for (float t : { 0.0f, 0.1f, 0.25f, 0.4f })
        EXPECT_NEAR (PitchShifterCyclic::weightAt (t) + PitchShifterCyclic::weightAt (t + 0.5f), 1.0f, 1.0e-6f) << t;

    EngineInputs in;
    PitchShifterCyclic engine (testRoot(), in.band, in.pitch, in.grain, 44100.0);
    EXPECT_EQ (engine.getLatency(), 0);
    EXPECT_FALSE (engine.hasLatency());
    // Read position 0: the first head has no weight, the second (half a window back) plays alone.
    in.grain.setConstant (0.0f); // window 1 ms = 44.1 samples
    const auto input = testSignal (4000);
    const auto output = run (engine, in, input, 256);
    EXPECT_FLOAT_EQ (engine.getWindow(), 0.001f * 44100.0f);
    const float e = engine.getWindow() / 2.0f + 7.0f;
    const int whole = (int) e;
    const float fraction = e - (float) whole;
    for (size_t t = 200; t < output.size(); ++t)
    {
        const float expected = (1.0f - fraction) * input[t - (size_t) whole] + fraction * input[t - (size_t) whole - 1];
        ASSERT_NEAR (output[t], expected, 0.02f) << t;
    }
}

TEST (PitchShifterCyclic, WindowMovesOneSamplePerSampleTowardsItsTarget)
{
    EngineInputs in;
    PitchShifterCyclic engine (testRoot(), in.band, in.pitch, in.grain, 44100.0);
    in.grain.setConstant (0.0f);
    run (engine, in, testSignal (64), 64);
    EXPECT_FLOAT_EQ (engine.getWindow(), 44.1f);
    in.grain.setConstant (1.0f);
    run (engine, in, testSignal (100), 100);
    EXPECT_NEAR (engine.getWindow(), 144.1f, 1.0e-3f);
    EXPECT_GE (engine.getHistorySize(), 2 * 4410 + 6);
}

TEST (PitchSincReader, SteadyRatesReadAsTheRingDoesAndShareOneTable)
{
    RingBuffer ring (4096, 2);
    fillSincTestRing (ring, 8, 9);
    for (double rate : { 0.5, 1.5, 2.0, 4.0 })
    {
        SCOPED_TRACE (rate);
        PitchSincReader reader;
        for (int read = 0; read < 200; ++read)
        {
            const double delay = 9.0 + 0.37 * read;
            const auto expected = ring.readResampled (3, delay, rate);
            const auto actual = reader.read (ring, 3, delay, rate);
            ASSERT_NEAR (actual.left, expected.left, 2.0e-4f) << read;
            ASSERT_NEAR (actual.right, expected.right, 2.0e-4f) << read;
        }
        EXPECT_EQ (reader.getTabulatedCutoff(), RingBuffer::cutoffFor (rate)) << "a steady rate is tabulated";
        // Close to the write position the ring's own read serves.
        const auto near = ring.readResampled (0, 3.25, rate);
        EXPECT_EQ (reader.read (ring, 0, 3.25, rate).left, near.left);
    }
}

TEST (PitchSincReader, FrameReadsMatchSingleReadsDownToTheWritePosition)
{
    RingBuffer ring (4096, 1);
    fillSincTestRing (ring, 4, 4);
    // A frame read at a quarter of the rate whose last delays come within the taps of the write position: those go
    // through the ring's own read, the rest through the table once it holds the rate.
    const double divisor = 4.35374149659864;
    const double rate = 1.0 / divisor;
    constexpr int count = 512;
    PitchSincReader frameReader;
    PitchSincReader singleReader;
    std::vector<float> frame ((size_t) count);
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE (pass);
        frameReader.readLeft (ring, 5, 117.0, divisor, rate, frame.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (frame[(size_t) i], singleReader.read (ring, 5, 117.0 - i / divisor, rate).left) << i;
    }
    EXPECT_EQ (frameReader.getTabulatedCutoff(), RingBuffer::cutoffFor (rate));
}

TEST (PitchShifterMath, AddOnesGivesTheSumOfSingleAdditions)
{
    // Values from mark positions up to and beyond 2^24, where adding 1 stops changing a float; each is checked
    // against single additions at several counts, crossing binades on the way.
    for (const float start : { 1.0f, 2500.123f, 4095.7f, 8388607.5f, 16777000.25f, 16777218.0f, 3.0e7f })
    {
        SCOPED_TRACE (start);
        float single = start;
        std::uint64_t added = 0;
        for (const std::uint64_t count : { 0ull, 1ull, 7ull, 1000ull, 100003ull, 5000000ull, 17000000ull })
        {
            for (; added < count; ++added)
                single += 1.0f;
            ASSERT_EQ (PitchShifterMath::addOnes (start, count), single) << count;
        }
    }
}

TEST (PitchShifterCyclic, ArmedFadeInRaisesTheInputOverTwoMilliseconds)
{
    EngineInputs in;
    PitchShifterCyclic engine (testRoot(), in.band, in.pitch, in.grain, 44100.0);
    in.grain.setConstant (0.0f); // a 1 ms window: the output is the input 22.05 + 7 samples late
    engine.armFadeIn();
    const std::vector<float> ones (400, 1.0f);
    const auto output = run (engine, in, ones, 64);
    // 2 ms = 88 samples of smoothstep fade on the input, seen through the engine's delay of about 29 samples.
    const int delay = 29;
    EXPECT_NEAR (output[(size_t) delay], 0.0f, 0.01f);
    EXPECT_NEAR (output[(size_t) (delay + 44)], 0.5f, 0.05f) << "half-way through the fade";
    EXPECT_NEAR (output[(size_t) (delay + 100)], 1.0f, 1.0e-3f) << "the fade is over";
    for (size_t t = (size_t) delay + 1; t < (size_t) delay + 88; ++t)
        EXPECT_GE (output[t] + 1.0e-3f, output[t - 1]) << t;
}

namespace
{
/** The lag (with parabolic refinement) in minLag..maxLag at which `window` samples from `start` best match
    themselves, by their normalised squared difference; 0 when no lag is a local minimum. */
double bestLag (const std::vector<float>& x, size_t start, int window, int minLag, int maxLag)
{
    std::vector<double> d ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double difference = 0.0, energy = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double a = x[start + (size_t) i], b = x[start + (size_t) (i + lag)];
            difference += (a - b) * (a - b);
            energy += a * a + b * b;
        }
        d[(size_t) lag] = difference / std::max (1.0e-12, energy);
    }
    int best = -1;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (d[(size_t) lag] <= d[(size_t) lag - 1] && d[(size_t) lag] <= d[(size_t) lag + 1]
            && (best < 0 || d[(size_t) lag] < d[(size_t) best]))
            best = lag;
    if (best < 0)
        return 0.0;
    const double a = d[(size_t) best - 1], b = d[(size_t) best], c = d[(size_t) best + 1];
    return best + (a - 2.0 * b + c != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0);
}
} // namespace

// A sung line shifted a fifth up must follow the voice's own pitch movement: the period estimate is refreshed while
// the pitch moves, so vibrato, a glide and a note change come out a fifth up, the change within a few windows.
TEST (PitchShifterPsola, MovingVoicePitchComesOutAFifthUp)
{
    constexpr double rate = 48000.0;
    struct Voice
    {
        const char* name;
        double (*f0) (double seconds);
        double meanCents, worstCents;
        int windowsOff;
    };
    const Voice voices[] = {
        { "vibrato",
          [] (double t) { return 200.0 * std::pow (2.0, 0.5 / 12.0 * std::sin (2.0 * M_PI * 5.5 * t)); },
          3.0,
          8.0,
          0 },
        { "glide",
          [] (double t) {
              return 150.0
                     * std::pow (2.0, t / 3.0 * std::log2 (400.0 / 150.0) + 0.3 / 12.0 * std::sin (12.0 * M_PI * t));
          },
          3.0,
          8.0,
          0 },
        { "note change", [] (double t) { return t < 1.5 ? 200.0 : 250.0; }, 10.0, 1200.0, 3 },
    };
    const double fifth = std::pow (2.0, 7.0 / 12.0);
    for (const auto& voice : voices)
        for (const bool linked : { false, true })
        {
            SCOPED_TRACE (std::string (voice.name) + (linked ? ", formant linked" : ", formant held"));
            EngineInputs in;
            in.linkFormant.set (linked);
            in.pitch.setConstant ((float) fifth);
            PitchShifterPsola::Inputs inputs{ &in.band,        &in.pitch,    &in.formant,
                                              &in.linkFormant, &in.fillGaps, &in.transients };
            PitchShifterPsola engine (testRoot(), inputs, rate);
            engine.setLookAhead (480);
            engine.setTransientHandling (false);
            engine.setFormantBoundGrainRate (true);
            engine.reset();

            // Twelve harmonics with a raised third and fourth, as a vowel has.
            std::vector<float> input ((size_t) (3.0 * rate));
            double phase = 0.0;
            for (size_t t = 0; t < input.size(); ++t)
            {
                phase += voice.f0 ((double) t / rate) / rate;
                double sum = 0.0;
                for (int h = 1; h <= 12; ++h)
                    sum += std::sin (2.0 * M_PI * h * phase) / h * (h == 3 || h == 4 ? 1.6 : 1.0);
                input[t] = (float) (0.2 * sum);
            }
            const auto output = run (engine, in, input, 512);

            const int R = engine.getLatency();
            double total = 0.0, worst = 0.0;
            int windows = 0, off = 0;
            for (size_t s = (size_t) R + 9600; s + 2048 + 400 < output.size(); s += 480)
            {
                const double expected = voice.f0 ((double) (s + 512 - (size_t) R) / rate) * fifth;
                const int nominal = (int) (rate / expected);
                const double lag = bestLag (output, s, 1024, nominal * 3 / 4, nominal * 4 / 3);
                ++windows;
                if (lag <= 0.0) // no period near the expected one
                {
                    ++off;
                    continue;
                }
                const double cents = std::abs (1200.0 * std::log2 (rate / lag / expected));
                total += cents;
                worst = std::max (worst, cents);
                off += cents > 20.0 ? 1 : 0;
            }
            EXPECT_LT (total / (windows - off), voice.meanCents);
            EXPECT_LT (worst, voice.worstCents);
            EXPECT_LE (off, voice.windowsOff) << "10 ms windows more than 20 cents off";
        }
}

TEST (PitchShifterPsola, RatiosHeldOverBlocksPlayTheSameAtAnyBlockSize)
{
    // A ratio that has held one value over every delayed sample of a block is read once for the block; the steps
    // (inside blocks and at their edges, pitch and formant apart) must come out as the per-sample reads give them.
    const auto input = testSignal (30000);
    const auto pitch = [] (int t) { return t < 6000 ? 1.5f : t < 12000 ? 1.2f : t < 18200 ? 1.0f : 1.5f; };
    const auto formant = [] (int t) { return t < 9000 ? 1.0f : t < 20000 ? 0.8f : 1.25f; };
    std::vector<std::vector<float>> outputs;
    for (const int block : { 1, 317, 512 })
    {
        SCOPED_TRACE (block);
        EngineInputs in;
        in.linkFormant.set (false);
        auto engine = makePsola (in, 44100.0, 441);
        std::vector<float> output;
        for (int start = 0; start < (int) input.size(); start += block)
        {
            const int n = std::min (block, (int) input.size() - start);
            for (int i = 0; i < n; ++i)
            {
                in.band.getChannel (0)[i] = input[(size_t) (start + i)];
                in.band.getChannel (1)[i] = -input[(size_t) (start + i)];
            }
            in.band.setVarying (true);
            // Uniform blocks come as constant ports, as the modulation delivers settled lanes.
            for (auto [port, ratio] : { std::pair{ &in.pitch, std::function<float (int)> (pitch) },
                                        std::pair{ &in.formant, std::function<float (int)> (formant) } })
            {
                if (ratio (start) == ratio (start + n - 1))
                    port->setConstant (ratio (start));
                else
                {
                    for (int i = 0; i < n; ++i)
                        (*port)[i] = ratio (start + i);
                    port->setVarying (true);
                }
            }
            engine->process (n);
            for (int i = 0; i < n; ++i)
                output.push_back (in.band.getChannel (0)[i]);
        }
        outputs.push_back (std::move (output));
    }
    for (size_t b = 1; b < outputs.size(); ++b)
        for (size_t t = 0; t < input.size(); ++t)
            ASSERT_EQ (outputs[b][t], outputs[0][t]) << "block set " << b << ", sample " << t;
    EXPECT_GT (*std::max_element (outputs[0].begin(), outputs[0].end()), 0.1f);
}

namespace
{
/** A PSOLA set-up that takes every grain form: the formant linked or held, the formant-bound grain rate, the
    fill-gaps repeat. */
struct PsolaSetting
{
    const char* name;
    bool linked;
    bool formantBound;
    float fillGaps;
};

/** Which of the PSOLA engine's same-bits fast paths may run. */
struct PsolaPaths
{
    bool grainVectors;
    bool locateInFours;
    bool readsInEightLanes;
};

/** Both channels of the PSOLA engine's output, interleaved, for a signal with silence, clicks reported as onsets
    and the return of sound after silence (whose onset grains cover older grains), pitch above and below the
    formant (two octaves above it, with the formant held, six or more grains sound at once), and moving ratios. */
std::vector<float> psolaFastPathRun (const PsolaSetting& setting, const PsolaPaths& paths)
{
    std::vector<float> input = testSignal (40000, 700);
    std::fill (input.begin() + 15000, input.begin() + 19000, 0.0f); // silence, then sound returns
    for (int t = 5000; t < 40000; t += 3100)
        input[(size_t) t] += 0.8f; // clicks
    const auto pitch = [] (int t) { return t < 10000 ? 1.5f : t < 20000 ? 3.5f : 0.75f + 0.5f * (float) t / 40000.0f; };
    const auto formant = [] (int t) { return t < 25000 ? 1.2f : 0.9f; };

    EngineInputs in;
    in.linkFormant.set (setting.linked);
    in.fillGaps.set (setting.fillGaps);
    auto engine = makePsola (in, 44100.0, 441);
    engine->setTransientHandling (true);
    engine->setFormantBoundGrainRate (setting.formantBound);
    engine->setGrainSumInVectors (paths.grainVectors);
    engine->setLocateInFours (paths.locateInFours);
    engine->setReadsInEightLanes (paths.readsInEightLanes);
    std::vector<float> output;
    for (int start = 0; start < (int) input.size(); start += 400)
    {
        const int n = std::min (400, (int) input.size() - start);
        in.transients.clear();
        for (int i = 0; i < n; ++i)
        {
            in.band.getChannel (0)[i] = input[(size_t) (start + i)];
            in.band.getChannel (1)[i] = 0.5f * input[(size_t) (start + i)];
            in.pitch[i] = pitch (start + i);
            in.formant[i] = formant (start + i);
            if ((start + i) % 3100 == 5000 % 3100 && start + i >= 5000)
                in.transients.push (i);
        }
        in.band.setVarying (true);
        in.pitch.setVarying (true);
        in.formant.setVarying (true);
        engine->process (n);
        for (int i = 0; i < n; ++i)
        {
            output.push_back (in.band.getChannel (0)[i]);
            output.push_back (in.band.getChannel (1)[i]);
        }
    }
    return output;
}

const PsolaSetting psolaSettings[] = {
    { "linked", true, false, 1.0f },
    { "formant held, no fill", false, true, 0.0f },
    { "formant held, filled", false, false, 0.6f },
};
} // namespace

TEST (PitchShifterPsola, GrainSumFourAtATimeGivesTheSamplesOfOneAtATime)
{
    // The four-grain step must give the bits of the one-grain step in every case it takes.
    for (const auto& setting : psolaSettings)
    {
        SCOPED_TRACE (setting.name);
        const auto general = psolaFastPathRun (setting, { false, false, false });
        const auto vectors = psolaFastPathRun (setting, { true, false, false });
        for (size_t t = 0; t < general.size(); ++t)
            ASSERT_EQ (vectors[t], general[t]) << "sample " << t / 2 << ", channel " << t % 2;
        EXPECT_GT (*std::max_element (general.begin(), general.end()), 0.1f);
    }
}

TEST (PitchShifterPsola, TableReadsLocatedFourAtATimeAndMadeInEightLanesGiveTheSamplesOfOneAtATime)
{
    // Table reads may be located four at a time, and made in eight-float registers where the processor has them;
    // each must give the bits of the one-at-a-time, four-float reads, with grains one at a time and four at a time.
    struct Reads
    {
        const char* name;
        bool locateInFours;
        bool readsInEightLanes;
    };
    const Reads forms[] = { { "located in fours", true, false },
                            { "made in eight lanes", false, true },
                            { "both", true, true } };
    for (const auto& setting : psolaSettings)
    {
        SCOPED_TRACE (setting.name);
        for (const bool grainVectors : { false, true })
        {
            SCOPED_TRACE (grainVectors ? "grains four at a time" : "grains one at a time");
            const auto general = psolaFastPathRun (setting, { grainVectors, false, false });
            EXPECT_GT (*std::max_element (general.begin(), general.end()), 0.1f);
            for (const auto& form : forms)
            {
                SCOPED_TRACE (form.name);
                if (form.readsInEightLanes && ! CpuFeatures::hasAvx())
                    continue; // this processor has no eight-float registers: the engine keeps four
                const auto fast =
                    psolaFastPathRun (setting, { grainVectors, form.locateInFours, form.readsInEightLanes });
                for (size_t t = 0; t < general.size(); ++t)
                    ASSERT_EQ (fast[t], general[t]) << "sample " << t / 2 << ", channel " << t % 2;
            }
        }
    }
}

TEST (PitchPendingOnsets, AgeingMovesEveryOnsetByTheSamplesGone)
{
    PitchPendingOnsets pending;
    pending.push (10);
    pending.age (5);
    pending.push (3);
    pending.age();
    EXPECT_EQ (pending.oldest(), 16);
    EXPECT_EQ (pending.at (1), 4);

    // Long stretches are folded into the entries without changing them.
    for (int block = 0; block < 5000; ++block)
        pending.age (512);
    EXPECT_EQ (pending.oldest(), 16 + 5000 * 512);
    EXPECT_EQ (pending.at (1), 4 + 5000 * 512);
    pending.push (-7);
    EXPECT_EQ (pending.at (2), -7);

    // Emptied, a queue starts afresh; full, it drops its oldest entry.
    pending.popOldest();
    pending.popOldest();
    pending.popOldest();
    EXPECT_TRUE (pending.empty());
    // Entry i is pushed as 2i and aged 130 - i times: the 128 kept (i = 2..129) hold 130 + i.
    constexpr int pushes = PitchPendingOnsets::capacity + 2;
    for (int i = 0; i < pushes; ++i)
    {
        pending.push (2 * i);
        pending.age();
    }
    EXPECT_EQ (pending.size(), PitchPendingOnsets::capacity);
    EXPECT_EQ (pending.oldest(), pushes + 2);
    EXPECT_EQ (pending.at (PitchPendingOnsets::capacity - 1), pushes + pushes - 1);
}

namespace
{
/** Runs an engine over a signal in blocks of 256 at a ratio of 1 that turns to 1.5 at `shiftAt`, reporting each onset
    position (in input samples from the start) in the block `reportedIn` gives for it, at its offset from that
    block's start (negative when the block comes after it). */
std::vector<float> runWithOnsets (AudioClient& engine,
                                  EngineInputs& in,
                                  const std::vector<float>& input,
                                  int shiftAt,
                                  const std::vector<int>& onsets,
                                  const std::function<int (int onset)>& reportedIn)
{
    constexpr int block = 256;
    std::vector<float> output;
    for (int start = 0; start < (int) input.size(); start += block)
    {
        in.transients.clear();
        for (int onset : onsets)
            if (reportedIn (onset) == start / block)
                in.transients.push (onset - start);
        for (int i = 0; i < block; ++i)
        {
            in.band.getChannel (0)[i] = input[(size_t) (start + i)];
            in.band.getChannel (1)[i] = -input[(size_t) (start + i)];
        }
        in.band.setVarying (true);
        in.pitch.setConstant (start >= shiftAt ? 1.5f : 1.0f);
        engine.process (block);
        output.insert (output.end(), in.band.getChannel (0), in.band.getChannel (0) + block);
    }
    return output;
}
} // namespace

// A detection that wakes from a rest reports the onsets of its first blocks late, as offsets before the block it
// reports them in. WSOLA plays them exactly as if reported on time, as long as they come before the shift reaches
// the played samples (the engine's latency after it); onsets from before the shift, reported later still, are
// dropped as a settled voice drops them.
TEST (PitchShifterWsola, OnsetsReportedLateBeforeTheShiftIsHeardPlayAsOnTime)
{
    const auto input = testSignal (40 * 1024);
    constexpr int block = 256;
    const int shiftAt = 40 * block;
    const std::vector<int> onsets{ shiftAt - 3000, shiftAt - 100, shiftAt + 90, shiftAt + 700, shiftAt + 2500 };
    const auto onTime = [] (int onset) { return onset / block; };
    std::vector<std::vector<float>> outputs;
    for (const auto& reportedIn :
         std::vector<std::function<int (int)>>{ onTime,
                                                // Every onset up to the shift's fourth block reported there (23 ms
                                                // after the shift, within the 35 ms latency), the rest on time.
                                                [&] (int onset)
                                                { return std::max (onset / block, shiftAt / block + 4); },
                                                [] (int) { return -1; } })
    {
        EngineInputs in;
        auto engine = makeWsola (in, 44100.0, 441);
        ASSERT_GT (engine->getLatency(), 5 * block);
        outputs.push_back (runWithOnsets (*engine, in, input, shiftAt, onsets, reportedIn));
    }
    ASSERT_EQ (outputs[1].size(), outputs[0].size());
    for (size_t t = 0; t < outputs[0].size(); ++t)
        ASSERT_EQ (outputs[1][t], outputs[0][t]) << t;
    EXPECT_NE (outputs[2], outputs[0]) << "the onsets change what is played";
}

// An onset reported too late for PSOLA to reach it at its mark is dropped: the onsets after it still start their
// grains where they would without it.
TEST (PitchShifterPsola, AnOnsetReportedTooLateIsDroppedAndLaterOnesStillPlay)
{
    const auto input = testSignal (40 * 1024);
    constexpr int block = 256;
    const int shiftAt = 20 * block;
    const int tooLate = shiftAt + 4000; // reported 20 blocks later, far beyond R - P
    const std::vector<int> later{ shiftAt + 7000, shiftAt + 12000 };
    std::vector<std::vector<float>> outputs;
    for (bool withLate : { false, true })
    {
        EngineInputs in;
        auto engine = makePsola (in, 44100.0, 441);
        engine->setTransientHandling (true);
        auto onsets = later;
        if (withLate)
            onsets.insert (onsets.begin(), tooLate);
        outputs.push_back (runWithOnsets (*engine,
                                          in,
                                          input,
                                          shiftAt,
                                          onsets,
                                          [&] (int onset) { return onset / block + (onset == tooLate ? 20 : 0); }));
    }
    for (size_t t = 0; t < outputs[0].size(); ++t)
        ASSERT_EQ (outputs[1][t], outputs[0][t]) << t;

    EngineInputs in;
    auto engine = makePsola (in, 44100.0, 441);
    engine->setTransientHandling (true);
    EXPECT_NE (runWithOnsets (*engine, in, input, shiftAt, {}, [] (int) { return 0; }), outputs[0])
        << "the later onsets change what is played";
}

// A restart zeroes the histories a slice per block, the engine silent meanwhile, so the silence lasts a number of
// blocks, not of samples. Histories nothing was written into since they were zeroed (a fresh engine, a module that
// joins a fresh or prepared instance) are left as they are: the engine plays at once, alike at every block size. After
// playing, a restart zeroes again, and `finishRestart` does all of it at once where no block plays (a preparation).
TEST (PitchShifterWsola, ARestartOfSilentHistoriesPlaysAtOnceAndOneAfterPlayingZeroesThemFirst)
{
    const auto input = testSignal (12000);
    for (const int block : { 32, 512 })
    {
        SCOPED_TRACE (block);
        EngineInputs in;
        auto engine = makeWsola (in, 48000.0, 441);
        const int latency = engine->getLatency();
        const auto expectCleanDelay = [&] (const std::vector<float>& output)
        {
            for (int t = 0; t < latency; ++t)
                ASSERT_EQ (output[(size_t) t], 0.0f) << t;
            for (size_t t = (size_t) latency; t < output.size(); ++t)
                ASSERT_EQ (output[t], input[t - (size_t) latency]) << t;
        };
        engine->restartSpread();
        EXPECT_FALSE (engine->isRestarting());
        expectCleanDelay (run (*engine, in, input, block));

        engine->restartSpread();
        EXPECT_TRUE (engine->isRestarting()) << "the histories hold what it played";
        engine->finishRestart();
        EXPECT_FALSE (engine->isRestarting());
        expectCleanDelay (run (*engine, in, input, block));
    }
}

TEST (PitchShifterPsola, ARestartOfSilentHistoriesPlaysAtOnceAndOneAfterPlayingZeroesThemFirst)
{
    EngineInputs in;
    auto engine = makePsola (in, 48000.0, 441);
    engine->restartSpread();
    EXPECT_FALSE (engine->isRestarting());
    run (*engine, in, testSignal (4096), 256);
    engine->restartSpread();
    EXPECT_TRUE (engine->isRestarting());
    engine->finishRestart();
    EXPECT_FALSE (engine->isRestarting());
    engine->restartSpread();
    EXPECT_FALSE (engine->isRestarting()) << "nothing written since";
}

TEST (PitchShifterCyclic, ARestartOfSilentHistoriesPlaysAtOnceAndOneAfterPlayingZeroesThemFirst)
{
    EngineInputs in;
    PitchShifterCyclic engine (testRoot(), in.band, in.pitch, in.grain, 48000.0);
    engine.restartSpread();
    EXPECT_FALSE (engine.isRestarting());
    run (engine, in, testSignal (4096), 256);
    engine.restartSpread();
    EXPECT_TRUE (engine.isRestarting());
    engine.finishRestart();
    EXPECT_FALSE (engine.isRestarting());
    engine.restartSpread();
    EXPECT_FALSE (engine.isRestarting()) << "nothing written since";
}

namespace
{
/** A glide an octave down each second from 0.8: even in octaves, as a lane moving straight plays it. */
float glideAt (int t)
{
    return 0.8f * std::exp2 (-(float) t / 48000.0f);
}

/** WSOLA at 48 kHz over the signal in blocks of `block`, at the ratio `ratio` gives per sample, with one onset
    reported on time; from the block at `takeAt` (when not negative) the ratios in flight are taken from that block, as
    a document switch does. */
std::vector<float>
runSwitched (const std::vector<float>& input, int block, const std::function<float (int)>& ratio, int onset, int takeAt)
{
    EngineInputs in;
    auto engine = makeWsola (in, 48000.0, 480);
    return runAtRatios (*engine,
                        in,
                        input,
                        block,
                        ratio,
                        { onset },
                        [&] (int start)
                        {
                            if (start == takeAt)
                                engine->takeRatiosFromNextBlock();
                        });
}
} // namespace

// A switch into a glide: the ratios in flight (read a latency late) become the glide's own, carried back at the take
// block's slope, not its first ratio held. An engine that played a fifth up until the switch then meets an onset
// while those ratios are still in flight: its onset voice, placed at the ratio a latency back, and every voice after
// it play what an engine that glided all along plays, once the onset voice has faded in. At a small and a large
// block; with the first ratio held, the two part at the onset voice.
TEST (PitchShifterWsola, ASwitchIntoAGlideCarriesTheGlideBackOverTheRatiosInFlight)
{
    const auto input = testSignal (48000);
    for (const int block : { 64, 512 })
    {
        constexpr int takeAt = 24576;
        const int onset = takeAt + 100;
        const auto own = runSwitched (input, block, glideAt, onset, -1);
        const auto switched = runSwitched (
            input,
            block,
            [] (int t) { return t < takeAt ? 1.5f : glideAt (t); },
            onset,
            takeAt);
        // The onset reaches the analysis point D - b after it was reported, and its voice fades in over L2.
        EngineInputs in;
        const auto engine = makeWsola (in, 48000.0, 480);
        const int placed = onset + engine->getAnalysisDelay() - engine->getLookAhead();
        ASSERT_LT (placed - engine->getLatency(), takeAt) << "the onset voice reads a ratio from before the take";
        const int joined = placed + engine->getFadeLength() + 1;
        float largest = 0.0f;
        int at = -1;
        for (size_t t = (size_t) joined; t < own.size(); ++t)
            if (std::abs (switched[t] - own[t]) > largest)
            {
                largest = std::abs (switched[t] - own[t]);
                at = (int) t;
            }
        EXPECT_LT (largest, 1.0e-4f) << "blocks of " << block << ": " << largest << " apart at " << at - takeAt
                                     << " samples after the take";
    }
}

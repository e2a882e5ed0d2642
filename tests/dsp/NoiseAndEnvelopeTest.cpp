#include "dsp/GaussianNoiseGenerator.h"
#include "dsp/LookaheadEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

TEST (GaussianNoise, SameSeedSameBlockAndTheStatedDistribution)
{
    GaussianNoiseGenerator a, b;
    a.fill (12345u);
    b.fill (12345u);
    EXPECT_EQ (a.getValues(), b.getValues());
    EXPECT_EQ (a.getState(), b.getState());
    EXPECT_GE (a.getLastDraws(), 8);

    GaussianNoiseGenerator fresh;
    EXPECT_NE (fresh.getValues(), a.getValues());

    double sum = 0.0, squares = 0.0;
    const int count = 400000;
    for (int i = 0; i < count; ++i)
    {
        const double x = a.next();
        sum += x;
        squares += x * x;
    }
    const double mean = sum / count;
    const double sd = std::sqrt (squares / count - mean * mean);
    EXPECT_NEAR (mean, 0.0, 5.0e-4);
    EXPECT_NEAR (sd, 0.0496, 0.0005);
}

TEST (SlidingMaximum, KeepsTheMaximumOfTheLastSamples)
{
    SlidingMaximum maximum;
    maximum.setSize (5);
    EXPECT_EQ (maximum.getCapacity(), 8);
    for (float x : { 3.0f, -2.0f, 7.0f, 1.0f })
        maximum.push (x);
    EXPECT_EQ (maximum.getMaximum (2), 7.0f);
    EXPECT_EQ (maximum.getMaximum (4), 7.0f);
    EXPECT_EQ (maximum.getMaximum (1), 1.0f);
    EXPECT_EQ (maximum.getMaximum (0), 0.0f);
    EXPECT_EQ (maximum.getMaximum (-1), -std::numeric_limits<float>::infinity());

    // Against a plain scan, over many wraps and every window length.
    SlidingMaximum big;
    big.setSize (16);
    std::vector<float> history;
    unsigned seed = 5;
    for (int i = 0; i < 300; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float x = (float) (seed >> 16) / 65536.0f - 0.3f;
        big.push (x);
        history.push_back (std::max (x, 0.0f));
        for (int count = 1; count <= 16 && count <= (int) history.size(); ++count)
        {
            float expected = 0.0f;
            for (int k = 0; k < count; ++k)
                expected = std::max (expected, history[history.size() - 1 - (std::size_t) k]);
            ASSERT_EQ (big.getMaximum (count), expected) << "push " << i << " count " << count;
        }
    }
}

// The window as its owners use it: one count queried after every push for long stretches (a limiter's look-ahead),
// or a count that changes between blocks (a follower's hold), over falling runs as long as the window, ties of +0 and
// -0 (the newest one's value is returned), and a clear or a smaller size in the middle. Checked bit for bit against a
// plain scan of the pushes, the zeros before the first one included.
TEST (SlidingMaximum, EveryCountMatchesAPlainScanOverLongFallsTiesAndAClear)
{
    struct Case
    {
        const char* name;
        int size;
        bool countEveryPush;
        int clearAt;
        int shrinkTo;
        bool fallOnly = false;
    };
    const Case cases[] = {
        { "one count", 1000, false, -1, 0 },        { "a new count every push", 300, true, -1, 0 },
        { "a clear midway", 1000, false, 2500, 0 }, { "a smaller size midway", 1000, false, 2500, 100 },
        { "a window of one", 1, true, -1, 0 },      { "a fall longer than the window", 256, false, -1, 0, true },
    };
    const auto bitsOf = [] (float value)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlidingMaximum maximum;
        maximum.setSize (c.size);
        std::vector<float> history;
        unsigned seed = 11;
        float level = 1.0f;
        int count = std::max (1, maximum.getCapacity() * 3 / 4);
        for (int i = 0; i < 6000; ++i)
        {
            if (i == c.clearAt)
            {
                if (c.shrinkTo > 0)
                    maximum.setSize (c.shrinkTo);
                else
                    maximum.clear();
                history.clear();
                count = std::min (count, maximum.getCapacity());
            }
            seed = seed * 1664525u + 1013904223u;
            // Mostly a slow fall (a queue as long as the window), with zeros of either sign, negatives and new peaks.
            float x = level;
            switch (c.fallOnly ? 7 : (seed >> 8) % 8)
            {
                case 0:
                    x = 0.0f;
                    break;
                case 1:
                    x = -0.0f;
                    break;
                case 2:
                    x = -0.25f;
                    break;
                case 3:
                    level = (float) ((seed >> 12) % 1000) / 1000.0f;
                    break;
                default:
                    level *= 0.999f;
                    break;
            }
            maximum.push (x);
            history.push_back (x < 0.0f ? 0.0f : x);
            if (c.countEveryPush || (seed >> 20) % 700 == 0)
                count = 1 + (int) ((seed >> 4) % (unsigned) maximum.getCapacity());
            // The plain scan; before the first push every value is +0, and of equal values the newest one counts.
            const int window = std::min (count, maximum.getCapacity());
            float expected = 0.0f;
            bool found = false;
            for (int k = 0; k < window && k < (int) history.size(); ++k)
            {
                const auto value = history[history.size() - 1 - (std::size_t) k];
                if (! found || value > expected)
                    expected = value;
                found = true;
            }
            ASSERT_EQ (bitsOf (maximum.getMaximum (count)), bitsOf (expected))
                << "push " << i << " count " << count << ": " << maximum.getMaximum (count) << " for " << expected;
        }
    }
}

TEST (MovingAverage, ExactRunningMeans)
{
    MovingAverage average;
    average.setLength (3, 0.0f);
    float out = 0.0f;
    for (int i = 0; i < 4; ++i)
        out = average.push (1.0f);
    EXPECT_EQ (out, 1.0f);
    EXPECT_EQ (average.push (0.0f), 0.75f);

    MovingAverage negative;
    negative.setLength (5, -1.0f);
    EXPECT_EQ (negative.push (-1.0f), -1.0f);
    for (int i = 0; i < 6; ++i)
        out = negative.push (0.0f);
    EXPECT_EQ (out, 0.0f);

    // No drift over a long run.
    MovingAverage longRun;
    longRun.setLength (7, 0.0f);
    for (int i = 0; i < 1000000; ++i)
        longRun.push ((float) (((std::int64_t) i * 7919) % 1000) / 1000.0f);
    for (int i = 0; i < 8; ++i)
        out = longRun.push (0.25f);
    EXPECT_EQ (out, 0.25f);
}

TEST (LookaheadEnvelope, WindowsAndStepResponse)
{
    LookaheadEnvelope envelope;
    envelope.setWindow (8);
    EXPECT_EQ (envelope.getAverage (0).getLength(), 4);
    EXPECT_EQ (envelope.getAverage (1).getLength(), 2);
    EXPECT_EQ (envelope.getAverage (2).getLength(), 2);

    // A step reaches 1 after the averages' spans (5 + 3 + 3 - 3 = 8 samples) and holds while a 1 is in the window.
    float y = 0.0f;
    int reached = -1;
    for (int i = 0; i < 20; ++i)
    {
        y = envelope.process (1.0f);
        if (reached < 0 && y == 1.0f)
            reached = i;
    }
    EXPECT_EQ (reached, 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (envelope.process (0.0f), 1.0f);
    EXPECT_LT (envelope.process (0.0f), 1.0f);
}

TEST (LookaheadEnvelope, LookaheadDelaysAreWholeMultiplesOfFour)
{
    EXPECT_EQ (lookaheadDelaySamples (0.5 * 0.006, 48000.0), 144);
    EXPECT_EQ (lookaheadDelaySamples (0.0002, 48000.0), 12);
    EXPECT_EQ (lookaheadDelaySamples (0.0, 48000.0), 1);
    EXPECT_EQ (lookaheadDelaySamples (0.006, 44100.0), 268); // 264.6 -> 265 -> 268
}

TEST (GaussianNoise, TakingManyValuesGivesTheSameAsOneAtATimeAndThePolarMethodsValues)
{
    // Values taken in runs of any length (whole blocks are made straight into the output) continue the same sequence
    // as next () one by one.
    GaussianNoiseGenerator bulk, single;
    bulk.fill (777u);
    single.fill (777u);
    std::vector<float> taken, oneByOne;
    for (int count : { 3, 8, 1, 0, 517, 16, 5, 1024, 7, 9 })
    {
        std::vector<float> run ((size_t) count + 1, -1.0f);
        bulk.take (run.data(), count);
        EXPECT_EQ (run[(size_t) count], -1.0f) << "nothing written past the run";
        taken.insert (taken.end(), run.begin(), run.begin() + count);
        for (int i = 0; i < count; ++i)
            oneByOne.push_back (single.next());
    }
    EXPECT_EQ (taken, oneByOne);
    EXPECT_EQ (bulk.next(), single.next());

    // Each pair is the polar method's on the generator's draws: accepted pairs (u, v) inside the unit circle scaled
    // by sqrt (-2 ln q / q) and the standard deviation, where u, v and q are the floats the generator forms.
    std::uint32_t t = 777u;
    const auto uniform = [&t]
    {
        t = 214013u * t + 2531011u;
        return (float) (std::int32_t) t * 4.656612873077393e-10f;
    };
    for (size_t k = 0; k + 1 < oneByOne.size(); k += 2)
    {
        float u = 0.0f, v = 0.0f, q = 0.0f;
        do
        {
            u = uniform();
            v = uniform();
            q = u * u + v * v;
        } while (q >= 1.0f || q == 0.0f);
        const double m = std::sqrt (-2.0 * std::log ((double) q) / q) * 0.049606278;
        ASSERT_NEAR (oneByOne[k], u * m, 1.0e-6 * std::abs (u * m)) << "value " << k;
        ASSERT_NEAR (oneByOne[k + 1], v * m, 1.0e-6 * std::abs (v * m)) << "value " << k + 1;
    }
}

#include "dsp/Phaser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

TEST (PhaserAllpassChain, WithoutCoefficientOrFeedbackEveryStageIsAOneSampleDelay)
{
    for (int stages : { 4, 8, 12, 16 })
    {
        PhaserAllpassChain chain;
        std::vector<float> output;
        for (int i = 0; i < 20; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            switch (stages)
            {
                case 4:
                    output.push_back (Phaser::processChain4 (chain, x, 0.0f, 0.0f));
                    break;
                case 8:
                    output.push_back (Phaser::processChain8 (chain, x, 0.0f, 0.0f));
                    break;
                case 12:
                    output.push_back (Phaser::processChain12 (chain, x, 0.0f, 0.0f));
                    break;
                default:
                    output.push_back (Phaser::processChain16 (chain, x, 0.0f, 0.0f));
                    break;
            }
        }
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (output[(std::size_t) i], i == stages ? 1.0f : 0.0f) << stages << " stages, sample " << i;
    }
}

TEST (PhaserAllpassChain, WithoutFeedbackTheChainKeepsTheEnergyOfAnImpulse)
{
    PhaserAllpassChain chain;
    double energy = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const float y = Phaser::processChain8 (chain, i == 0 ? 1.0f : 0.0f, -0.6f, 0.0f);
        energy += (double) y * y;
    }
    EXPECT_NEAR (energy, 1.0, 1.0e-4);
}

TEST (PhaserAllpassChain, FeedbackSaturatesBeyondItsKnee)
{
    // f (v) = 0.5 sign (v) + 0.5 v beyond |v| = 3: the gain is f (v) / v.
    EXPECT_FLOAT_EQ (Phaser::feedbackGain (4.0f), (0.5f + 2.0f) / 4.0f);
    EXPECT_FLOAT_EQ (Phaser::feedbackGain (-6.0f), (-0.5f - 3.0f) / -6.0f);
    EXPECT_FLOAT_EQ (FilterLaws::halfSoftClip (1.0f), 0.5f * (28.0f / 36.0f) + 0.5f);
    EXPECT_FLOAT_EQ (FilterLaws::halfSoftClip (10.0f), 5.5f);
}

namespace
{
/** The chain tick step by step as its definition reads (Horner sum of the states, two secant gains, each a
    division), in double: the reference that the chain's own single-precision arithmetic is held to. */
struct ReferenceChain
{
    double states[16]{};
    double previousOutput = 0.0;

    static double gain (double v)
    {
        if (v == 0.0)
            return 1.0;
        const double c = std::clamp (v, -3.0, 3.0);
        const double t = std::clamp (c * (27.0 + c * c) / (27.0 + 9.0 * c * c), -1.0, 1.0);
        return (0.5 * t + 0.5 * v) / v;
    }

    double tick (int stages, double x, double a, double k)
    {
        const double g = std::pow (a, stages);
        double s = 0.0;
        for (int i = 0; i < stages; ++i)
            s = s * a + states[i];
        const double p = s + g * x;
        const double y1 = p / (1.0 + gain (k * previousOutput) * g * k);
        const double g2 = gain (k * y1);
        const double y = p / (1.0 + g * k * g2);
        previousOutput = y;
        double u = x - k * g2 * y;
        for (int i = 0; i < stages; ++i)
        {
            const double out = a * u + states[i];
            states[i] = u - a * out;
            u = out;
        }
        return y;
    }
};
} // namespace

// A loud signal with strong feedback drives the feedback path past its knee (|k y| > 3) on many samples: the chain's
// output follows the definition to single-precision accuracy on both sides of the knee, for every length.
TEST (PhaserAllpassChain, FeedbackSolveFollowsTheDefinitionOnBothSidesOfTheKnee)
{
    for (int stages : { 4, 8, 12, 16 })
        for (float a : { -0.95f, -0.3f, 0.6f })
        {
            SCOPED_TRACE (testing::Message() << stages << " stages, coefficient " << a);
            const float k = 0.99f;
            PhaserAllpassChain chain;
            ReferenceChain reference;
            std::uint32_t seed = 7;
            int beyondKnee = 0;
            double largestError = 0.0;
            for (int i = 0; i < 4000; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const float x = 12.0f * ((float) (seed >> 8) / 16777216.0f - 0.5f);
                if (std::abs (k * chain.previousOutput) > 3.0f)
                    ++beyondKnee;
                float y = 0.0f;
                switch (stages)
                {
                    case 4:
                        y = Phaser::processChain4 (chain, x, a, k);
                        break;
                    case 8:
                        y = Phaser::processChain8 (chain, x, a, k);
                        break;
                    case 12:
                        y = Phaser::processChain12 (chain, x, a, k);
                        break;
                    default:
                        y = Phaser::processChain16 (chain, x, a, k);
                        break;
                }
                const double expected = reference.tick (stages, (double) x, (double) a, (double) k);
                largestError = std::max (largestError, std::abs ((double) y - expected));
            }
            EXPECT_GT (beyondKnee, 400);
            // Single-precision rounding of signals of a few units, carried through the chain and its feedback, stays
            // near 1e-5; a wrong gain on either side of the knee moves the output by far more.
            EXPECT_LT (largestError, 1.0e-4);
        }
}

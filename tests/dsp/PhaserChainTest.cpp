#include "dsp/Phaser.h"

#include <gtest/gtest.h>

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

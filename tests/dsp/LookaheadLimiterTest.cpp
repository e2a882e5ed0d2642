#include "dsp/LookaheadLimiter.h"
#include "DspTestRoot.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct LimiterRig
{
    StereoPort audio;
    MonoPort threshold, gain;
    FloatState lookahead{ 0.5f }, release{ 0.46416f }, transientAttack{ 0.0f };
    BoolState autoRelease{ false };
    IntState<3> transientBoost{ 0 };
    std::unique_ptr<LookaheadLimiter> limiter;

    explicit LimiterRig (float lookaheadValue = 0.5f, int boost = 0)
    {
        lookahead.set (lookaheadValue);
        transientBoost.set (boost);
        threshold.setConstant (0.5f);
        LookaheadLimiter::Ports ports{ &threshold,      &lookahead,       &release, &autoRelease,
                                       &transientBoost, &transientAttack, &gain };
        limiter = std::make_unique<LookaheadLimiter> (testRoot(), AudioClient::Ports{ &audio }, ports, 48000.0);
    }

    std::vector<float> run (const std::vector<float>& input, std::vector<float>* gains = nullptr)
    {
        std::vector<float> out (input.size());
        for (std::size_t start = 0; start < input.size(); start += 512)
        {
            const int n = (int) std::min<std::size_t> (512, input.size() - start);
            for (int i = 0; i < n; ++i)
                audio.getChannel (0)[i] = audio.getChannel (1)[i] = input[start + (std::size_t) i];
            audio.setVarying (true);
            limiter->process (n);
            for (int i = 0; i < n; ++i)
            {
                out[start + (std::size_t) i] = audio.getChannel (0)[i];
                if (gains != nullptr)
                    gains->push_back (gain[i]);
            }
        }
        return out;
    }
};
} // namespace

TEST (LookaheadLimiter, LookaheadDelaysFollowTheLookaheadAndRate)
{
    EXPECT_EQ (LimiterRig (0.5f).limiter->getMainDelay(), 144);
    EXPECT_EQ (LimiterRig (0.5f).limiter->getShortDelay(), 12);
    EXPECT_EQ (LimiterRig (0.0f).limiter->getMainDelay(), 1);
    EXPECT_FLOAT_EQ (LookaheadLimiter::timeCoefficient (0.0, 48000.0), 1.0f);
    EXPECT_NEAR (LookaheadLimiter::fastPow2 (3.0f), 8.0f, 0.01f);
    EXPECT_NEAR (LookaheadLimiter::fastPow2 (-2.5f), std::exp2 (-2.5f), 0.001f);
}

TEST (LookaheadLimiter, QuietSignalPassesDelayedAndSpikesAreHeldAtTheThreshold)
{
    LimiterRig rig;
    std::vector<float> quiet (2000);
    for (std::size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = 0.3f * std::sin ((float) i * 0.05f);
    const auto out = rig.run (quiet);
    for (std::size_t i = 0; i < quiet.size(); ++i)
        ASSERT_NEAR (out[i], i < 144 ? 0.0f : quiet[i - 144], 1.0e-6f) << i;

    for (int boost : { 0, 1, 2 })
    {
        LimiterRig spiky (0.5f, boost);
        std::vector<float> spike (2000, 0.0f);
        spike[600] = 1.0f; // twice the threshold of 0.5
        std::vector<float> gains;
        const auto limited = spiky.run (spike, &gains);
        const std::size_t arrival = 600 + 144 + (boost == 1 ? 12 : 0);
        for (std::size_t i = 0; i < spike.size(); ++i)
            ASSERT_LE (std::abs (limited[i]), 0.5f + 1.0e-6f) << "boost " << boost << " sample " << i;
        EXPECT_GT (limited[arrival], 0.1f) << boost;
        for (std::size_t i = 0; i < arrival; ++i)
            ASSERT_EQ (limited[i], 0.0f) << boost;
        // The gain starts falling before the spike leaves the delay.
        EXPECT_LT (gains[arrival - 10], 1.0f) << boost;
    }
}

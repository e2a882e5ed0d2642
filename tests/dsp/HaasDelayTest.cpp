#include "dsp/HaasDelay.h"
#include "DspTestRoot.h"
#include "dsp/TransportInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct HaasRig
{
    TransportInputs transport;
    StereoPort band;
    MonoPort position, amount;
    std::unique_ptr<HaasEffect> effect;

    HaasRig (float pos, float amt)
    {
        transport.sampleRate = 48000.0;
        position.setConstant (pos);
        amount.setConstant (amt);
        effect = std::make_unique<HaasEffect> (testRoot(), AudioClient::Ports{ &band }, position, amount, transport);
    }

    /** Runs a left and a right signal in chunks of 512; returns both outputs. */
    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& left,
                                                           const std::vector<float>& right)
    {
        std::vector<float> outL (left.size()), outR (left.size());
        for (std::size_t start = 0; start < left.size(); start += 512)
        {
            const int n = (int) std::min<std::size_t> (512, left.size() - start);
            for (int i = 0; i < n; ++i)
            {
                band.getChannel (0)[i] = left[start + (std::size_t) i];
                band.getChannel (1)[i] = right[start + (std::size_t) i];
            }
            band.setVarying (true);
            effect->process (n);
            for (int i = 0; i < n; ++i)
            {
                outL[start + (std::size_t) i] = band.getChannel (0)[band.isVarying() ? i : 0];
                outR[start + (std::size_t) i] = band.getChannel (1)[band.isVarying() ? i : 0];
            }
        }
        return { outL, outR };
    }
};

std::vector<float> haasNoise (std::size_t n, unsigned seed)
{
    std::vector<float> x (n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (float) (seed >> 9) / 4194304.0f - 1.0f;
    }
    return x;
}
} // namespace

TEST (HaasDelay, DelayTimeLawAndRingSizes)
{
    EXPECT_EQ (HaasEffect::haasDelayTime (0.0f), 0.0f);
    EXPECT_NEAR (HaasEffect::haasDelayTime (0.25f), 0.000875f, 1.0e-9f);
    EXPECT_NEAR (HaasEffect::haasDelayTime (0.5f), 0.005f, 1.0e-9f);
    EXPECT_NEAR (HaasEffect::haasDelayTime (1.0f), 0.040f, 1.0e-9f);

    EXPECT_EQ (HaasDelay::ringSizeFor (44100.0), 4096);
    EXPECT_EQ (HaasDelay::ringSizeFor (48000.0), 4096);
    EXPECT_EQ (HaasDelay::ringSizeFor (96000.0), 8192);
    EXPECT_EQ (HaasDelay::ringSizeFor (192000.0), 8192);

    HaasRig rig (0.5f, 1.0f);
    EXPECT_EQ (rig.effect->getDelay().getRingSize(), 4096);
    rig.effect->sampleRateChanged (96000.0);
    EXPECT_EQ (rig.effect->getDelay().getRingSize(), 8192);
}

TEST (HaasEffect, PositionPlacesTheDelayAndAmountMixesIt)
{
    const auto left = haasNoise (6000, 1), right = haasNoise (6000, 2);
    {
        // Centre: nothing is delayed, whatever the amount.
        HaasRig rig (0.5f, 0.7f);
        const auto [l, r] = rig.run (left, right);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR (l[i], left[i], 1.0e-6f);
            ASSERT_NEAR (r[i], right[i], 1.0e-6f);
        }
    }
    {
        // Fully right: the left channel is 40 ms (1,920 samples) late, the right passes.
        HaasRig rig (1.0f, 1.0f);
        const auto [l, r] = rig.run (left, right);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (r[i], right[i]);
            ASSERT_EQ (l[i], i < 1920 ? 0.0f : left[i - 1920]) << i;
        }
    }
    {
        // Amount 0 leaves the band as it is.
        HaasRig rig (0.0f, 0.0f);
        const auto [l, r] = rig.run (left, right);
        EXPECT_EQ (l, left);
        EXPECT_EQ (r, right);
    }
}

TEST (HaasEffect, MovingPositionInterpolatesAndConstantBlocksPassThrough)
{
    HaasRig rig (0.0f, 1.0f);
    for (int i = 0; i < maxBlockSize; ++i)
        rig.position[i] = 0.0f; // the right channel 40 ms late, read through the interpolating path
    rig.position.setVarying (true);
    std::vector<float> ramp (4096);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;
    const auto right = rig.run (ramp, ramp).second;
    for (std::size_t i = 2000; i < ramp.size(); ++i)
        ASSERT_NEAR (right[i], (float) i - 1920.0f, 1.0e-2f) << i;

    // A constant block is spelled out for the ring: half the dry constant plus half the (still silent) delayed copy.
    HaasRig constant (1.0f, 0.5f);
    constant.band.setConstant (0.8f);
    constant.effect->process (64);
    ASSERT_TRUE (constant.band.isVarying());
    EXPECT_FLOAT_EQ (constant.band.getChannel (0)[63], 0.4f);
    EXPECT_FLOAT_EQ (constant.band.getChannel (1)[63], 0.8f);
}

TEST (HaasDelay, TimesOutsideZeroToFortyMillisecondsAreClamped)
{
    // A unit impulse through the delay: its position in the output is the delay used. 0.1 s stands for 40 ms (1,920
    // samples at 48 kHz), a negative time for none, whether the time port is constant or moving.
    struct Case
    {
        float seconds;
        bool moving;
        int expectedDelay;
    };
    const Case cases[] = { { 0.1f, false, 1920 }, { 0.1f, true, 1920 }, { -0.01f, false, 0 }, { -0.01f, true, 0 } };
    for (const auto& c : cases)
    {
        TransportInputs transport;
        transport.sampleRate = 48000.0;
        StereoPort port;
        MonoPort left, right;
        left.setConstant (c.seconds);
        right.setConstant (c.seconds);
        if (c.moving)
        {
            left.expand (maxBlockSize);
            right.expand (maxBlockSize);
        }
        HaasDelay delay (testRoot(), AudioClient::Ports{ &port }, left, right, transport);
        int found[2] = { -1, -1 };
        for (int block = 0; block < 8; ++block)
        {
            for (int c2 = 0; c2 < 2; ++c2)
                for (int i = 0; i < 512; ++i)
                    port.getChannel (c2)[i] = block == 0 && i == 0 ? 1.0f : 0.0f;
            port.setVarying (true);
            delay.process (512);
            for (int c2 = 0; c2 < 2; ++c2)
                for (int i = 0; i < 512; ++i)
                    if (std::abs (port.getChannel (c2)[i] - 1.0f) < 1.0e-6f)
                        found[c2] = block * 512 + i;
        }
        EXPECT_EQ (found[0], c.expectedDelay) << c.seconds << (c.moving ? " moving" : " still");
        EXPECT_EQ (found[1], c.expectedDelay) << c.seconds << (c.moving ? " moving" : " still");
    }
}

#include "dsp/analysis/AudioTriggerLevelIndependent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
/** A stereo test signal: tone bursts with clicks, a noisy stretch, stereo differences and silent gaps. */
std::array<std::vector<float>, 2> testSignal (double rate, int length)
{
    std::array<std::vector<float>, 2> signal;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        signal[(size_t) c].resize ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        const double part = std::fmod (t, 0.3);
        for (int c = 0; c < 2; ++c)
        {
            float v = 0.0f;
            if (part < 0.2)
                v = (float) (0.4 * std::sin (2.0 * 3.141592653589793 * (150.0 + 200.0 * c) * t));
            if (part < 0.002)
                v += 0.7f;
            if (part > 0.12 && part < 0.16)
                v += noise (random) * (c == 0 ? 1.0f : 0.3f);
            signal[(size_t) c][(size_t) i] = v;
        }
    }
    return signal;
}

/** The flux of the signal processed in blocks whose sizes cycle through `blocks`. */
std::vector<float> fluxInBlocks (const std::array<std::vector<float>, 2>& signal,
                                 double rate,
                                 const std::vector<int>& blocks)
{
    auto envelope = std::make_unique<AudioTriggerFluxEnvelopeLevelIndepentent>();
    envelope->sampleRateChanged (rate);
    envelope->reset();
    auto input = std::make_unique<StereoPort>();
    auto flux = std::make_unique<MonoPort>();
    const int length = (int) signal[0].size();
    std::vector<float> result;
    size_t next = 0;
    for (int start = 0; start < length;)
    {
        const int n = std::min (blocks[next++ % blocks.size()], length - start);
        for (int c = 0; c < 2; ++c)
            std::copy_n (signal[(size_t) c].begin() + start, n, input->getChannel (c));
        input->setVarying (true);
        envelope->process (*input, *flux, n);
        result.insert (result.end(), flux->getChannel (0), flux->getChannel (0) + n);
        start += n;
    }
    return result;
}

/** The flux by its definition, one sample at a time: the 5 kHz split per channel, the louder channel's levels in
    the log domain, then the sixteen followers in their table order. */
std::vector<float> referenceFlux (const std::array<std::vector<float>, 2>& signal, double rate)
{
    const auto rationalTan = [] (float x)
    {
        const float x2 = x * x, x4 = x2 * x2, x6 = x4 * x2;
        return x * (x6 - 378.0f * x4 + 17325.0f * x2 - 135135.0f)
               / (28.0f * x6 - 3150.0f * x4 + 62370.0f * x2 - 135135.0f);
    };
    const auto coefficient = [rate] (double seconds) { return (float) (1.0 - std::exp (-1.0 / (seconds * rate))); };
    const float g = rationalTan ((float) (3.141592653589793 * std::min (5000.0 / rate, 0.5)));
    const float k = 2.0f / 1.4142135f;
    const float c5 = coefficient (0.005), c10 = coefficient (0.010), c25 = coefficient (0.0025);
    const auto follow = [] (float& y, float x, float rise, float fall)
    {
        const float d = x - y;
        y += std::max (d, 0.0f) * rise + std::min (d, 0.0f) * fall;
    };

    float s[2][2] = {};
    float low[4], high[4], lowFloor[4], highFloor[4];
    for (auto* chain : { low, high, lowFloor, highFloor })
        std::fill_n (chain, 4, -90.0f);
    std::vector<float> result;
    for (size_t i = 0; i < signal[0].size(); ++i)
    {
        float hi = 0.0f, lo = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            const float hp = (signal[(size_t) c][i] - (k + g) * s[c][0] - s[c][1]) / (1.0f + k * g + g * g);
            const float bp = g * hp + s[c][0];
            const float lp = g * bp + s[c][1];
            s[c][0] = g * hp + bp;
            s[c][1] = g * bp + lp;
            hi = std::max (hi, std::abs (hp));
            lo = std::max (lo, std::abs (lp));
        }
        const float A = 6.0f * std::log2 (std::max (lo + 0.05f * hi, std::exp2 (-15.0f)));
        const float C = 6.0f * std::log2 (std::max (hi + 0.05f * lo, std::exp2 (-15.0f)));
        follow (low[0], A, c25, c10);
        follow (high[0], C, c25, c5);
        for (int j = 1; j < 4; ++j)
        {
            follow (low[j], low[j - 1], 1.0f, c10);
            follow (high[j], high[j - 1], 1.0f, c5);
        }
        follow (lowFloor[0], low[3], c10, 1.0f);
        follow (highFloor[0], high[3], c5, 1.0f);
        for (int j = 1; j < 4; ++j)
        {
            follow (lowFloor[j], lowFloor[j - 1], c10, 1.0f);
            follow (highFloor[j], highFloor[j - 1], c5, 1.0f);
        }
        result.push_back (((low[3] - lowFloor[3]) + (high[3] - highFloor[3])) / 15.0f);
    }
    return result;
}
} // namespace

// The followers run several samples apart within a block, so the block edges are where a fault would show: the flux
// must follow its per-sample definition, and must not depend on how the signal is split into blocks.
TEST (AudioTriggerFluxEnvelopeLevelIndepentent, FollowsItsDefinitionWhateverTheBlockSplit)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const auto signal = testSignal (rate, (int) (0.7 * rate));
        const auto reference = referenceFlux (signal, rate);
        const auto whole = fluxInBlocks (signal, rate, { 512 });
        ASSERT_EQ (whole.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_NEAR (whole[i], reference[i], 1.0e-4f) << "sample " << i << " at " << rate;
        EXPECT_GT (*std::max_element (whole.begin(), whole.end()), 1.0f) << "the bursts stand out";

        const std::vector<std::vector<int>> splits{ { 1 }, { 3 }, { 7 }, { 8 }, { 5, 512, 2, 100, 6, 333 } };
        for (const auto& split : splits)
        {
            const auto flux = fluxInBlocks (signal, rate, split);
            // Each sample's flux depends on the signal up to it only: the split changes no bit.
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ (flux[i], whole[i]) << "sample " << i << ", blocks starting " << split.front();
        }
    }
}

TEST (AudioTriggerFluxEnvelopeLevelIndepentent, ConstantInputCountsAsEqualSamples)
{
    constexpr double rate = 48000.0;
    auto varying = std::make_unique<AudioTriggerFluxEnvelopeLevelIndepentent>();
    auto constant = std::make_unique<AudioTriggerFluxEnvelopeLevelIndepentent>();
    for (auto* envelope : { varying.get(), constant.get() })
    {
        envelope->sampleRateChanged (rate);
        envelope->reset();
    }
    auto input = std::make_unique<StereoPort>();
    auto a = std::make_unique<MonoPort>();
    auto b = std::make_unique<MonoPort>();
    for (const float level : { 0.0f, 0.5f, -0.25f, 0.0f })
    {
        for (const int n : { 5, 300 })
        {
            std::fill_n (input->getChannel (0), n, level);
            std::fill_n (input->getChannel (1), n, -level);
            input->setVarying (true);
            varying->process (*input, *a, n);
            input->setVarying (false);
            input->getChannel (0)[1] = 9.0f; // only element 0 of a constant port counts
            constant->process (*input, *b, n);
            EXPECT_TRUE (b->isVarying());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ ((*a)[i], (*b)[i]) << "level " << level << ", sample " << i;
        }
    }
}

#include "engine/BypassProcessor.h"
#include "dsp/AudioNode.h"
#include "engine/AudioMath.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** The cross-fade gain as the product defines it: 6t^5 - 15t^4 + 10t^3. */
float law (float t)
{
    return 6.0f * std::pow (t, 5.0f) - 15.0f * std::pow (t, 4.0f) + 10.0f * std::pow (t, 3.0f);
}

/** A bypass processor at a sample rate, and a way to run chunks through it as the block loop
    does: capture the input, "process" it into a known signal, mix. */
struct BypassFixture : public ::testing::Test
{
    ServiceProvider services;
    AudioNode root{ services };
    AudioMath audioMath{ services };
    /** The plug-in's latency as its block applies it. */
    std::atomic<int> pluginLatency{ 0 };
    BypassProcessor bypass{ &root, audioMath };
    juce::int64 inputCounter = 0;

    void prepare (double rate, int latency)
    {
        audioMath.addSampleRateListener (bypass);
        audioMath.setSampleRate (512, rate);
        pluginLatency = latency;
        bypass.setLatencySource (&pluginLatency);
    }

    /** One chunk whose input is the running sample index (so a delay shows as an offset) and
        whose processed signal is `processed`; returns the left output. */
    std::vector<float> runChunk (int length, float processed, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, length);
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, static_cast<float> (inputCounter + i));
        inputCounter += length;

        bypass.captureDry (buffer, 0, length);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), processed, length);
        bypass.mixChunk (buffer, 0, length);

        if (numChannels > 1)
        {
            for (int i = 0; i < length; ++i)
                EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "both channels mix alike";
        }

        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
    }

    /** The processed weight of an output sample, given the dry value mixed into it. */
    static float gainOf (float out, float processed, float dry) { return (out - dry) / (processed - dry); }
};
} // namespace

TEST (BypassProcessorLaw, SmootherstepGain)
{
    EXPECT_EQ (BypassProcessor::smootherstep (0.0f), 0.0f);
    EXPECT_EQ (BypassProcessor::smootherstep (0.5f), 0.5f);
    EXPECT_EQ (BypassProcessor::smootherstep (1.0f), 1.0f);
    // 0.25^3 x (6 x 0.0625 - 15 x 0.25 + 10) = 0.015625 x 6.625
    EXPECT_FLOAT_EQ (BypassProcessor::smootherstep (0.25f), 0.103515625f);
    EXPECT_FLOAT_EQ (BypassProcessor::smootherstep (0.75f), 1.0f - 0.103515625f);
}

TEST_F (BypassFixture, SizesFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int maxDelay;    // ceil(0.0694 x rate) + 16
        int historySize; // smallest power of two above maxDelay + 511
        int fadeSteps;   // integer part of 0.002 x rate
    };
    const Case cases[] = {
        { 48000.0, 3348, 4096, 96 },
        { 44100.0, 3077, 4096, 88 },
        { 96000.0, 6679, 8192, 192 },
        { 192000.0, 13341, 16384, 384 },
    };

    for (const auto& c : cases)
    {
        prepare (c.rate, 0);
        EXPECT_EQ (bypass.getMaxDelay(), c.maxDelay) << c.rate;
        EXPECT_EQ (bypass.getFadeHistorySize(), c.historySize) << c.rate;
        EXPECT_EQ (bypass.getFadeSteps(), c.fadeSteps) << c.rate;
        EXPECT_EQ (bypass.getGain(), 1.0f);
        EXPECT_EQ (bypass.getFadePosition(), 1.0f);
    }
}

TEST_F (BypassFixture, FadeFollowsSmootherstepOverTwoMilliseconds)
{
    prepare (48000.0, 0);
    runChunk (256, 1000.0f); // settled at the processed end
    EXPECT_EQ (runChunk (64, 1000.0f), std::vector<float> (64, 1000.0f));

    bypass.setBypassed (true);
    const auto start = inputCounter;
    const auto out = runChunk (200, 1000.0f);

    // With no latency the gain follows the position on the same sample: s(1 - (i + 1) / 96).
    for (int i = 0; i < 96; ++i)
    {
        const float dry = static_cast<float> (start + i);
        const float expected = law (1.0f - static_cast<float> (i + 1) / 96.0f);
        EXPECT_NEAR (gainOf (out[static_cast<std::size_t> (i)], 1000.0f, dry), expected, 2e-5f) << i;
    }
    // From then on the output is the dry input.
    for (int i = 97; i < 200; ++i)
        EXPECT_EQ (out[static_cast<std::size_t> (i)], static_cast<float> (start + i)) << i;

    EXPECT_EQ (bypass.getGain(), 0.0f) << "full bypass: the block loop may skip processing";
    EXPECT_EQ (bypass.getFadePosition(), 0.0f);

    // And back: the processed signal returns over the same 96 samples.
    bypass.setBypassed (false);
    const auto back = runChunk (200, 1000.0f);
    const auto backStart = inputCounter - 200;
    for (int i = 0; i < 96; ++i)
    {
        const float dry = static_cast<float> (backStart + i);
        const float expected = law (static_cast<float> (i + 1) / 96.0f);
        EXPECT_NEAR (gainOf (back[static_cast<std::size_t> (i)], 1000.0f, dry), expected, 2e-5f) << i;
    }
    for (int i = 97; i < 200; ++i)
        EXPECT_EQ (back[static_cast<std::size_t> (i)], 1000.0f) << i;
}

TEST_F (BypassFixture, LatencyDelaysTheDryPathAndTheFade)
{
    const int latency = 100;
    prepare (48000.0, latency);
    for (int i = 0; i < 4; ++i)
        runChunk (512, -1.0f);

    bypass.setBypassed (true);
    const auto start = inputCounter;
    std::vector<float> out;
    for (int i = 0; i < 10; ++i)
    {
        const auto chunk = runChunk (512, -1.0f);
        out.insert (out.end(), chunk.begin(), chunk.end());
    }

    // For the first `latency` samples the processed signal is untouched.
    for (int i = 0; i < latency; ++i)
        EXPECT_EQ (out[static_cast<std::size_t> (i)], -1.0f) << i;

    // Then the fade runs over 96 samples against the dry input delayed by the latency.
    for (int j = 0; j < 96; ++j)
    {
        const int i = latency + j;
        const float dry = static_cast<float> (start + i - latency);
        const float expected = law (1.0f - static_cast<float> (j + 1) / 96.0f);
        EXPECT_NEAR (gainOf (out[static_cast<std::size_t> (i)], -1.0f, dry), expected, 2e-4f) << i;
    }

    // After it, and once settled, the output is exactly the input of `latency` samples earlier.
    for (std::size_t i = latency + 97; i < out.size(); ++i)
        EXPECT_EQ (out[i], static_cast<float> (start + static_cast<juce::int64> (i) - latency)) << i;
    EXPECT_EQ (bypass.getGain(), 0.0f);
}

TEST_F (BypassFixture, ToggleMidFadeReversesWithoutAJump)
{
    prepare (48000.0, 0);
    runChunk (128, 1000.0f);

    bypass.setBypassed (true);
    std::vector<float> gains;
    auto collect = [&] (int length)
    {
        const auto start = inputCounter;
        const auto out = runChunk (length, 1000.0f);
        for (int i = 0; i < length; ++i)
            gains.push_back (gainOf (out[static_cast<std::size_t> (i)], 1000.0f, static_cast<float> (start + i)));
    };
    collect (48); // half way: position 0.5
    EXPECT_NEAR (bypass.getFadePosition(), 0.5f, 1e-5f);

    bypass.setBypassed (false);
    collect (96);

    // The largest step of the law over one sample is 1.875 / 96; a reversal adds no jump.
    for (std::size_t i = 1; i < gains.size(); ++i)
        EXPECT_LE (std::abs (gains[i] - gains[i - 1]), 1.875f / 96.0f + 1e-3f) << i;
    EXPECT_NEAR (gains[47], 0.5f, 1e-4f);
    EXPECT_NEAR (gains[48], law (0.5f + 1.0f / 96.0f), 1e-4f);
    EXPECT_EQ (bypass.getFadePosition(), 1.0f) << "back at the processed end 48 samples later";
}

TEST_F (BypassFixture, FadesWithoutHistoryBeforeAnyRateIsKnown)
{
    // The rate is known to the clock but the bypass processor was never told: no history, no
    // delay, and the fade still runs over 2 ms.
    audioMath.setSampleRate (512, 48000.0);
    EXPECT_EQ (bypass.getMaxDelay(), 0);
    EXPECT_EQ (runChunk (32, 1000.0f), std::vector<float> (32, 1000.0f));

    bypass.setBypassed (true);
    const auto start = inputCounter;
    const auto out = runChunk (128, 1000.0f);
    for (int i = 0; i < 96; ++i)
    {
        const float expected = law (1.0f - static_cast<float> (i + 1) / 96.0f);
        EXPECT_NEAR (gainOf (out[static_cast<std::size_t> (i)], 1000.0f, static_cast<float> (start + i)),
                     expected,
                     2e-5f)
            << i;
    }
    EXPECT_EQ (bypass.getGain(), 0.0f);

    // Settled at gain 0: the next chunk is the dry input as it is.
    const auto next = runChunk (16, 1000.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (next[static_cast<std::size_t> (i)], static_cast<float> (inputCounter - 16 + i));
}

TEST_F (BypassFixture, ResetPutsTheFadeAtTheEndOfTheCurrentState)
{
    prepare (48000.0, 8);
    runChunk (512, 5.0f);

    bypass.setBypassed (true);
    bypass.resetFade();
    EXPECT_EQ (bypass.getGain(), 0.0f);
    EXPECT_EQ (bypass.getFadePosition(), 0.0f);

    // Fully dry at once; the cleared delay line gives zeros for the latency.
    const auto start = inputCounter;
    const auto out = runChunk (64, 5.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (out[static_cast<std::size_t> (i)], 0.0f) << i;
    for (int i = 8; i < 64; ++i)
        EXPECT_EQ (out[static_cast<std::size_t> (i)], static_cast<float> (start + i - 8)) << i;

    bypass.setBypassed (false);
    bypass.resetFade();
    EXPECT_EQ (bypass.getGain(), 1.0f);
    EXPECT_EQ (runChunk (64, 5.0f), std::vector<float> (64, 5.0f));
}

TEST_F (BypassFixture, DryPathRecordsWhileUndelayed)
{
    // Fully dry with no latency: the output is the input itself, but the delay line still
    // records it, so a latency that appears later is filled with the real past input.
    prepare (48000.0, 0);
    bypass.setBypassed (true);
    bypass.resetFade();
    runChunk (300, 7.0f);
    const auto out = runChunk (300, 7.0f);
    const auto start = inputCounter - 300;
    EXPECT_EQ (out[0], static_cast<float> (start));

    pluginLatency = 10;
    const auto later = runChunk (300, 7.0f);
    const auto laterStart = inputCounter - 300;
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (later[static_cast<std::size_t> (i)], static_cast<float> (laterStart + i - 10)) << i;
}

TEST_F (BypassFixture, MonoBufferMixesItsOneChannel)
{
    prepare (44100.0, 0);
    bypass.setBypassed (true);
    const auto start = inputCounter;
    const auto out = runChunk (200, 1000.0f, 1);
    EXPECT_NEAR (gainOf (out[43], 1000.0f, static_cast<float> (start + 43)), 0.5f, 1e-5f); // 44 of 88 steps
    EXPECT_EQ (out[150], static_cast<float> (start + 150));
}

#include "../DspTestRoot.h"
#include "dsp/analysis/AudioTriggerFluxEnvelope.h"
#include "dsp/analysis/AudioTriggerGraphData.h"
#include "dsp/analysis/AudioTriggerOnsetDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double rate48k = 48000.0;

/** The envelope and the detector over one stereo signal, chunk by chunk; returns the samples at which a trigger
    value comes out, with their values. */
struct TriggerRun
{
    struct Hit
    {
        int sample;
        float value;
    };

    TriggerRun (int algorithm, double sampleRate = rate48k)
        : envelope (testRoot(), { &input, &output }, sampleRate)
        , detector (testRoot(), sampleRate, algorithm)
        , m_algorithm (algorithm)
        , m_sampleRate (sampleRate)
    {
    }

    std::vector<Hit> run (const std::vector<float>& signal, float detail, float threshold, float delay = 0.5f)
    {
        std::vector<Hit> hits;
        const auto context = AudioTriggerOnsetDetector::makeContext (m_sampleRate, delay, detail, threshold);
        for (int start = 0; start < (int) signal.size(); start += 512)
        {
            const int n = std::min (512, (int) signal.size() - start);
            for (int i = 0; i < n; ++i)
                input.getChannel (0)[i] = input.getChannel (1)[i] = signal[(size_t) (start + i)];
            input.setVarying (true);
            envelope.process (n, m_algorithm);
            for (int i = 0; i < n; ++i)
            {
                peakEnvelope = std::max (peakEnvelope, output[i]);
                detector.processSample (context, output[i], input.getChannel (0)[i], input.getChannel (1)[i]);
                if (output[i] != 0.0f)
                    hits.push_back ({ start + i, output[i] });
            }
        }
        return hits;
    }

    StereoPort input;
    MonoPort output;
    AudioTriggerFluxEnvelope envelope;
    AudioTriggerOnsetDetector detector;
    float peakEnvelope = 0.0f;

private:
    int m_algorithm;
    double m_sampleRate;
};

/** Silence with a short full-scale burst (a decaying 3 kHz click of 2 ms) at each position. */
std::vector<float> clickTrain (const std::vector<int>& positions, int length, float level = 0.9f)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    for (const auto p : positions)
        for (int i = 0; i < 96 && p + i < length; ++i)
            signal[(size_t) (p + i)] = level * std::exp ((float) -i / 24.0f)
                                       * std::sin (2.0f * 3.14159265f * 3000.0f * (float) i / 48000.0f + 1.0f);
    return signal;
}
} // namespace

TEST (AudioTriggerOnsetDetection, WindowsHoldAndRingFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int algorithm, window, hold, ring;
    };
    for (const auto& c : { Case{ 48000.0, 0, 480, 240, 1344 },
                           Case{ 48000.0, 1, 480, 240, 1344 },
                           Case{ 48000.0, 2, 960, 240, 1344 },
                           Case{ 44100.0, 1, 441, 221, 1234 },
                           Case{ 44100.0, 2, 882, 221, 1234 } })
    {
        AudioTriggerOnsetDetector detector (testRoot(), c.rate, c.algorithm);
        EXPECT_EQ (detector.getWindow(), c.window) << c.rate << " " << c.algorithm;
        EXPECT_EQ (detector.getHold(), c.hold) << c.rate;
        EXPECT_EQ (detector.getRingLength(), c.ring) << c.rate;
    }

    // An algorithm change only moves the window.
    AudioTriggerOnsetDetector detector (testRoot(), rate48k, 0);
    detector.setAlgorithm (2);
    EXPECT_EQ (detector.getWindow(), 960);
    EXPECT_EQ (detector.getRingLength(), 1344);
}

TEST (AudioTriggerOnsetDetection, BandEdgesSpanTenOctavesInEqualSteps)
{
    const float general[] = { 20.6f, 207.7f, 2093.0f, 20000.0f };
    for (int k = 0; k < 3; ++k)
    {
        const auto edges = AudioTriggerFluxEnvelope::getBandEdges (3, k);
        EXPECT_NEAR (edges[0], general[k], 0.1f) << k;
        EXPECT_NEAR (edges[1], general[k + 1], 0.1f) << k;
    }
    const float complex[] = { 20.6f, 49.0f, 116.5f, 277.2f, 659.3f, 1568.0f, 3729.3f, 8869.8f, 20000.0f };
    for (int k = 0; k < 8; ++k)
    {
        const auto edges = AudioTriggerFluxEnvelope::getBandEdges (8, k);
        EXPECT_NEAR (edges[0], complex[k], 0.1f) << k;
        EXPECT_NEAR (edges[1], complex[k + 1], 0.1f) << k;
    }
}

TEST (AudioTriggerOnsetDetection, DetailSetsTheSensitivity)
{
    EXPECT_NEAR (AudioTriggerOnsetDetector::sensitivityOf (0.0f), 1.0f, 1.0e-5f);
    EXPECT_NEAR (AudioTriggerOnsetDetector::sensitivityOf (0.5f), 0.0909f, 1.0e-4f);
    EXPECT_NEAR (AudioTriggerOnsetDetector::sensitivityOf (1.0f), 0.001f, 1.0e-7f);
    EXPECT_EQ (AudioTriggerOnsetDetector::makeContext (rate48k, 0.5f, 0.5f, 0.1f).delaySamples, 192);
    EXPECT_EQ (AudioTriggerOnsetDetector::makeContext (rate48k, 1.0f, 0.5f, 0.1f).delaySamples, 384);
}

TEST (AudioTriggerOnsetDetection, FastPowerOfTwoStaysCloseToTheExactOne)
{
    for (float y = -30.0f; y <= 10.0f; y += 0.37f)
        EXPECT_NEAR (AudioTriggerFluxEnvelope::fastExp2 (y) / std::exp2 (y), 1.0f, 2.0e-4f) << y;
    EXPECT_EQ (AudioTriggerFluxEnvelope::fastExp2 (-1000.0f), 0.0f);
}

TEST (AudioTriggerOnsetDetection, AStepDecidedOnTheHoldPathIsOutputWindowPlusDelayMinusOneLater)
{
    // An envelope step to 2.0 at sample 1000 that then holds: the peak stays put, so after W2 samples the detector
    // disarms and schedules the trigger; its largest rise lay at the step.
    AudioTriggerOnsetDetector detector (testRoot(), rate48k, 1);
    const auto context = AudioTriggerOnsetDetector::makeContext (rate48k, 0.5f, 0.5f, 0.1f);
    std::vector<int> hits;
    for (int i = 0; i < 4000; ++i)
    {
        float envelope = i >= 1000 ? 2.0f : 0.0f;
        detector.processSample (context, envelope, 0.5f, -0.5f);
        if (envelope != 0.0f)
        {
            hits.push_back (i);
            EXPECT_FLOAT_EQ (envelope, 0.5f);
        }
    }
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0], 1000 + 480 + 192 - 1);
}

TEST (AudioTriggerOnsetDetection, ClickTrainTriggersOncePerClickNextToItsRise)
{
    const std::vector<int> clicks = { 3000, 12000, 21000, 30500 };
    const auto signal = clickTrain (clicks, 40000);
    for (const int algorithm : { 0, 1, 2 })
        for (const float detail : { 0.5f, 1.0f })
        {
            TriggerRun run (algorithm);
            const auto hits = run.run (signal, detail, 0.1f);
            ASSERT_EQ (hits.size(), clicks.size()) << algorithm << " " << detail;
            const auto window = run.detector.getWindow();
            for (size_t k = 0; k < clicks.size(); ++k)
            {
                // Output W + delay - 1 after the largest normalised rise, which follows the click's start closely.
                const auto earliest = clicks[k] + window + 192 - 1;
                EXPECT_GE (hits[k].sample, earliest) << algorithm << " " << detail << " click " << k;
                EXPECT_LE (hits[k].sample, earliest + 24) << algorithm << " " << detail << " click " << k;
                // The value is the click's peak magnitude.
                EXPECT_GT (hits[k].value, 0.5f);
                EXPECT_LE (hits[k].value, 0.9f);
            }
        }
}

TEST (AudioTriggerOnsetDetection, WithDetailZeroAWeakOnsetNeverTriggers)
{
    // Detail 0 asks for an envelope peak of 1.0; a quiet click stays far below.
    const auto signal = clickTrain ({ 3000, 12000 }, 20000, 0.05f);
    for (const int algorithm : { 0, 1, 2 })
    {
        TriggerRun run (algorithm);
        EXPECT_TRUE (run.run (signal, 0.0f, 0.0f).empty()) << algorithm;
        EXPECT_LT (run.peakEnvelope, 1.0f);
    }
}

TEST (AudioTriggerOnsetDetection, ResetArmsTheDetectorAndDropsScheduledTriggers)
{
    AudioTriggerOnsetDetector detector (testRoot(), rate48k, 1);
    const auto context = AudioTriggerOnsetDetector::makeContext (rate48k, 0.5f, 1.0f, 0.0f);
    float envelope = 0.0f;
    for (int i = 0; i < 300; ++i)
        detector.processSample (context, envelope = 0.0f, 0.0f, 0.0f); // disarms after the hold
    EXPECT_FALSE (detector.isArmed());
    for (int i = 0; i < 300; ++i)
        detector.processSample (context, envelope = (i < 10 ? 1.0f : 0.0f), 0.5f, 0.5f); // schedules a trigger
    detector.reset();
    EXPECT_TRUE (detector.isArmed());
    for (int i = 0; i < 2000; ++i)
    {
        envelope = 0.0f;
        detector.processSample (context, envelope, 0.0f, 0.0f);
        ASSERT_EQ (envelope, 0.0f) << i;
    }
}

TEST (AudioTriggerGraphs, RunsFoldIntoOneElementAndAFullStreamDropsTheRest)
{
    AudioTriggerGraphData stream;
    AudioTriggerGraphAggregator aggregator (stream, 3);
    // A fired trigger wins over sub-threshold onsets; otherwise the most negative value stands.
    aggregator.push ({ 0.2f, -0.05f });
    aggregator.push ({ 0.5f, 0.3f });
    aggregator.push ({ 0.1f, -0.2f });
    aggregator.push ({ 0.0f, -0.05f });
    aggregator.push ({ 0.0f, -0.2f });
    aggregator.push ({ 0.4f, 0.0f });
    AudioTriggerGraphData::Element out[4];
    ASSERT_EQ (stream.read (out, 4), 2);
    EXPECT_FLOAT_EQ (out[0].level, 0.5f);
    EXPECT_FLOAT_EQ (out[0].value, 0.3f);
    EXPECT_FLOAT_EQ (out[1].level, 0.4f);
    EXPECT_FLOAT_EQ (out[1].value, -0.2f);

    // One slot stays free: 1,023 elements wait at most.
    std::vector<AudioTriggerGraphData::Element> many (1100, { 1.0f, 0.0f });
    EXPECT_EQ (stream.write (many.data(), (int) many.size()), 1023);
    EXPECT_EQ (stream.write (many.data(), 1), 0);
    std::vector<AudioTriggerGraphData::Element> taken (1100);
    EXPECT_EQ (stream.read (taken.data(), 1100), 1023);
    EXPECT_EQ (stream.read (taken.data(), 1), 0);
}

TEST (AudioTriggerGraphs, StreamKeepsOrderAcrossTheWrapAndIgnoresEmptyRequests)
{
    AudioTriggerGraphData stream;
    AudioTriggerGraphData::Element one{ 1.0f, 1.0f };
    EXPECT_EQ (stream.write (&one, 0), 0);
    EXPECT_EQ (stream.write (&one, -3), 0);
    EXPECT_EQ (stream.read (&one, 0), 0);
    EXPECT_EQ (one.level, 1.0f);

    // Fill to 1,023, take one, and the stream takes exactly one more; everything comes out in order.
    int next = 0, expected = 0;
    const auto push = [&stream, &next]
    {
        const AudioTriggerGraphData::Element e{ (float) next, 0.0f };
        const auto stored = stream.write (&e, 1);
        next += stored;
        return stored;
    };
    for (int i = 0; i < 1023; ++i)
        ASSERT_EQ (push(), 1);
    EXPECT_EQ (push(), 0);
    for (int round = 0; round < 1500; ++round)
    {
        AudioTriggerGraphData::Element out;
        ASSERT_EQ (stream.read (&out, 1), 1);
        ASSERT_EQ (out.level, (float) expected++) << round;
        ASSERT_EQ (push(), 1);
        ASSERT_EQ (push(), 0);
    }
}

TEST (AudioTriggerGraphs, WindowsFoldLevelsAndOnsetsAsTheGraphsRead)
{
    struct Case
    {
        std::vector<AudioTriggerGraphData::Element> window;
        float level, value;
    };
    const std::vector<Case> cases{
        { { { 0.1f, -0.2f } }, 0.1f, -0.2f },
        { { { 0.1f, -0.2f }, { 0.7f, 0.0f }, { 0.4f, -0.5f } }, 0.7f, -0.5f },
        { { { 0.0f, -0.5f }, { 0.0f, 0.3f }, { 0.0f, 0.1f } }, 0.0f, 0.3f },
        { { { 0.0f, 0.0f }, { 0.0f, 0.0f } }, 0.0f, 0.0f },
        // A period of 1 passes elements through, except that a negative level becomes 0.
        { { { -0.3f, -0.25f } }, 0.0f, -0.25f },
    };
    for (const auto& c : cases)
    {
        AudioTriggerGraphData stream;
        AudioTriggerGraphAggregator aggregator (stream, (int) c.window.size());
        for (const auto& e : c.window)
            aggregator.push (e);
        // The next window starts from zero again.
        for (size_t i = 0; i < c.window.size(); ++i)
            aggregator.push ({ 0.0f, 0.0f });
        AudioTriggerGraphData::Element out[3];
        ASSERT_EQ (stream.read (out, 3), 2);
        EXPECT_FLOAT_EQ (out[0].level, c.level);
        EXPECT_FLOAT_EQ (out[0].value, c.value);
        EXPECT_EQ (out[1].level, 0.0f);
        EXPECT_EQ (out[1].value, 0.0f);
    }
}

TEST (AudioTriggerGraphs, ARunLongerThanANewPeriodIsWrittenWithItsNextElement)
{
    AudioTriggerGraphData stream;
    AudioTriggerGraphAggregator aggregator (stream, 336);
    for (int i = 0; i < 320; ++i)
        aggregator.push ({ i == 10 ? 0.9f : 0.1f, 0.0f });
    aggregator.setCount (308);
    AudioTriggerGraphData::Element out;
    EXPECT_EQ (stream.read (&out, 1), 0);
    aggregator.push ({ 0.2f, 0.0f });
    ASSERT_EQ (stream.read (&out, 1), 1);
    EXPECT_FLOAT_EQ (out.level, 0.9f);
    // From then on every 308 elements make one.
    for (int i = 0; i < 307; ++i)
        aggregator.push ({ 0.1f, 0.0f });
    EXPECT_EQ (stream.read (&out, 1), 0);
    aggregator.push ({ 0.1f, 0.0f });
    EXPECT_EQ (stream.read (&out, 1), 1);
}

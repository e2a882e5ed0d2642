#include "dsp/pitch/PitchPeriodAnalysis.h"
#include "dsp/RingBuffer.h"
#include "dsp/analysis/PitchDetector.h"
#include "dsp/pitch/PitchSincReader.h"

#include "../DspTestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace
{
/** A detector at a rate with the analysis on it, its history filled with `seconds` of a signal. */
struct AnalysisRig
{
    AnalysisRig (double rate, float voicing, float peakThreshold)
        : detector (testRoot(), nullptr, rate)
        , analysis (detector)
    {
        detector.settings = { 1.0f, 1.0f, voicing, peakThreshold };
        // As in the PSOLA engine for mode 2 at this rate: R - int(2/3 of the window).
        const int window = detector.getHostFrameLength();
        analysis.setReadOffset (2 * window / 3);
    }

    void feed (const std::function<float (int)>& signal, int samples)
    {
        StereoPort block;
        for (int start = 0; start < samples; start += 512)
        {
            for (int i = 0; i < 512; ++i)
                block.getChannel (0)[i] = signal (start + i);
            block.setVarying (true);
            detector.getHistory()->write (block, 512);
        }
    }

    PitchDetector detector;
    PitchPeriodAnalysis analysis;
};
} // namespace

TEST (PitchPeriodAnalysis, FindsThePeriodOfHarmonicTones)
{
    struct Case
    {
        double rate;
        double frequency;
    };
    for (auto c : { Case{ 44100.0, 110.0 },
                    Case{ 44100.0, 220.0 },
                    Case{ 44100.0, 440.0 },
                    Case{ 48000.0, 110.0 },
                    Case{ 48000.0, 220.0 },
                    Case{ 96000.0, 440.0 } })
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz at " + juce::String (c.rate));
        for (auto voicing : { 0.5f, 0.0f })
        {
            AnalysisRig rig (c.rate, voicing, voicing > 0.0f ? 0.0f : 0.01f);
            // A tone with a few harmonics, as a voice or an instrument has them.
            const double w = 2.0 * 3.141592653589793 * c.frequency / c.rate;
            rig.feed (
                [w] (int t) {
                    return (float) (0.5 * std::sin (w * t) + 0.25 * std::sin (2 * w * t + 0.3)
                                    + 0.12 * std::sin (3 * w * t + 1.1));
                },
                (int) c.rate / 2);
            for (int frame = 0; frame < 3; ++frame)
            {
                const auto result = rig.analysis.analyse (1, 0);
                ASSERT_TRUE (result.valid);
                EXPECT_NEAR (result.period, c.rate / c.frequency, 0.01 * c.rate / c.frequency);
            }
            EXPECT_EQ (rig.analysis.getTracker().frameCount, 3) << "each voiced frame is counted";
        }
    }
}

TEST (PitchPeriodAnalysis, SilenceAndUnvoicedNoiseGiveNoPeriod)
{
    AnalysisRig silent (44100.0, 0.0f, 0.01f);
    silent.feed ([] (int) { return 0.0f; }, 22050);
    EXPECT_FALSE (silent.analysis.analyse (1, 0).valid) << "silence is never voiced";
    EXPECT_EQ (silent.analysis.getTracker().frameCount, 0);

    // Noise has no autocorrelation peak near 0.5: the vocal setting calls it unvoiced, the drum setting takes any.
    juce::Random random (11);
    std::vector<float> noise (22050);
    for (auto& x : noise)
        x = random.nextFloat() - 0.5f;
    AnalysisRig vocal (44100.0, 0.5f, 0.0f);
    vocal.feed ([&] (int t) { return noise[(size_t) t % noise.size()]; }, 22050);
    EXPECT_FALSE (vocal.analysis.analyse (1, 0).valid);
    AnalysisRig drums (44100.0, 0.0f, 0.01f);
    drums.feed ([&] (int t) { return noise[(size_t) t % noise.size()]; }, 22050);
    EXPECT_TRUE (drums.analysis.analyse (1, 0).valid);
}

TEST (PitchPeriodAnalysis, RestartForgetsThePreviousPitch)
{
    AnalysisRig rig (44100.0, 0.5f, 0.0f);
    const double w = 2.0 * 3.141592653589793 * 220.0 / 44100.0;
    rig.feed ([w] (int t) { return (float) (0.5 * std::sin (w * t)); }, 22050);
    rig.analysis.analyse (1, 0);
    EXPECT_NEAR (rig.analysis.getTracker().lastFrequency, 220.0, 2.0);
    rig.analysis.restartTracking();
    EXPECT_EQ (rig.analysis.getTracker().frameCount, 0);
    EXPECT_EQ (rig.analysis.getTracker().lastFrequency, 0.0);
    EXPECT_EQ (rig.analysis.getTracker().confidence, 1.0);
}

TEST (PitchPeriodAnalysis, FramesAreTheSincReadersReadsOfTheHistory)
{
    // The analysis reads its frames with its own loop once the sinc reader has tabulated the frame's rate; every
    // frame must hold what the reader itself reads, bit for bit: at every rate, at the frame's newest end (the
    // ring's own read), and where the frame straddles the end of the ring.
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        AnalysisRig rig (rate, 0.5f, 0.01f);
        PitchSincReader reference;
        std::vector<float> expected (PitchPeriodAnalysis::frameLength);
        const double a = rig.detector.getRateRatio();
        const auto span = (double) (int) (PitchPeriodAnalysis::frameLength / a);
        juce::Random random (5);
        const int size = rig.detector.getHistory()->getSize();
        int mismatches = 0;
        for (int written = 0; written < 3 * size; written += 512)
        {
            rig.feed ([&random] (int) { return random.nextFloat() - 0.5f; }, 512);
            for (auto [k, offset] : { std::pair{ 512, 0 }, std::pair{ 100, -50 }, std::pair{ 1, -100000 } })
            {
                rig.analysis.analyse (k, offset);
                const int delay = k + std::max (7, offset + rig.analysis.getReadOffset());
                reference.readLeft (
                    *rig.detector.getHistory(), delay, span, a, 1.0 / a, expected.data(), (int) expected.size());
                if (std::memcmp (expected.data(), rig.detector.getFrame().data(), expected.size() * sizeof (float))
                    != 0)
                    ++mismatches;
            }
        }
        EXPECT_EQ (mismatches, 0);
        EXPECT_GE (reference.getTabulatedCutoff(), 0.0f) << "the frames after the first are read from the table";
    }
}

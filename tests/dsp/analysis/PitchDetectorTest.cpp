#include "dsp/analysis/PitchDetector.h"
#include "../DspTestRoot.h"
#include "dsp/FftPffft.h"
#include "dsp/RingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>

TEST (PitchDetector, SizesFollowTheHostRate)
{
    struct Case
    {
        double rate;
        int frame, history;
        double nyquistFactor, binFactor;
    };
    for (const auto& c : { Case{ 44100.0, 2048, 16384, 8.0, 1024.0 },
                           Case{ 48000.0, 2230, 16384, 48000.0 / 5512.5, 48000.0 / 43.06640625 },
                           Case{ 192000.0, 8917, 32768, 192000.0 / 5512.5, 192000.0 / 43.06640625 } })
    {
        MonoPort input;
        PitchDetector detector (testRoot(), &input, c.rate);
        EXPECT_EQ (detector.getHostFrameLength(), c.frame) << c.rate;
        ASSERT_NE (detector.getHistory(), nullptr);
        EXPECT_EQ (detector.getHistory()->getSize(), c.history) << c.rate;
        EXPECT_EQ (detector.getHistory()->taps, 15);
        EXPECT_FLOAT_EQ (detector.getHistory()->gain, RingBuffer::computeGain (15));
        EXPECT_EQ (detector.getHistory()->silentCount, (std::uint32_t) c.history);
        EXPECT_NEAR (detector.getNyquistFactor(), c.nyquistFactor, 1.0e-9);
        EXPECT_NEAR (detector.getBinFactor(), c.binFactor, 1.0e-9);
        EXPECT_DOUBLE_EQ (detector.getBinSpacing(), 43.06640625);
        EXPECT_EQ (detector.getAnalysisRateInt(), 11025);
        EXPECT_EQ (detector.getFft (false)->getSize(), 512);
        EXPECT_EQ (detector.getFft (true)->getSize(), 1024);
        EXPECT_GE (detector.getCandidates().capacity(), 32u);
    }
}

TEST (PitchDetector, TheWindowIsAHannWindowSummingToTheFrameLength)
{
    MonoPort input;
    PitchDetector detector (testRoot(), &input, 48000.0);
    const auto& window = detector.getWindow();
    ASSERT_EQ (window.size(), 512u);
    EXPECT_NEAR (std::accumulate (window.begin(), window.end(), 0.0), 512.0, 1.0e-3);
    EXPECT_FLOAT_EQ (window.front(), 0.0f);
    EXPECT_FLOAT_EQ (window.back(), window.front());
    EXPECT_NEAR (window[255], window[256], 1.0e-6f);
    EXPECT_NEAR (window[255], 512.0f / 255.5f, 1.0e-4f); // the Hann peak (almost 1) scaled by 512 / 255.5
}

#include "modules/pitch/PitchShifterTransientDetector.h"
#include "../dsp/DspTestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct Detection
{
    std::vector<float> onsetValues; // the onset output, sample by sample
    std::vector<int> onsets;        // the queued onsets, as sample positions from the start
};

/** Drum-like hits (a click and a decaying tone) every 0.25 s in a quiet noise floor, through a detector at 48 kHz in
    blocks whose sizes cycle through `blocks`. */
Detection detect (const std::vector<int>& blocks)
{
    constexpr double rate = 48000.0;
    constexpr int length = 36000;
    PitchTransientQueue queue;
    PitchFlexerSettings::OnsetSettings settings;
    auto detector = std::make_unique<PitchShifterTransientDetector> (testRoot(), queue, settings, rate);
    auto input = std::make_unique<StereoPort>();
    Detection result;
    unsigned noise = 1;
    size_t next = 0;
    for (int start = 0; start < length;)
    {
        const int n = std::min (blocks[next++ % blocks.size()], length - start);
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (start + i) / rate;
            const double sinceHit = std::fmod (t, 0.25);
            noise = noise * 1664525u + 1013904223u;
            const float floor = 0.001f * ((float) (noise >> 8) / 16777216.0f - 0.5f);
            const float hit = (float) (std::exp (-sinceHit * 40.0) * std::sin (2.0 * 3.141592653589793 * 180.0 * t))
                              + (sinceHit < 0.001 ? 0.5f : 0.0f);
            input->getChannel (0)[i] = hit + floor;
            input->getChannel (1)[i] = 0.7f * hit - floor;
        }
        input->setVarying (true);
        detector->process (*input, n);
        const auto& values = detector->getOnsetOutput();
        result.onsetValues.insert (result.onsetValues.end(), values.getChannel (0), values.getChannel (0) + n);
        for (int k = 0; k < queue.count; ++k)
            result.onsets.push_back (start + queue.at (k));
        start += n;
    }
    return result;
}
} // namespace

// The high-pass and the flux work several samples apart within a block: whatever the block split, the same onsets
// come out at the same samples with the same values.
TEST (PitchShifterTransientDetector, OnsetsDoNotDependOnTheBlockSplit)
{
    const auto whole = detect ({ 512 });
    // Hits at 0, 12,000 and 24,000: one onset each, a little after the hit (the detector's look-ahead window).
    ASSERT_EQ (whole.onsets.size(), 3u);
    for (size_t k = 0; k < whole.onsets.size(); ++k)
    {
        EXPECT_GE (whole.onsets[k], 12000 * (int) k);
        EXPECT_LE (whole.onsets[k], 12000 * (int) k + 2000);
    }

    const std::vector<std::vector<int>> splits{ { 1 }, { 2 }, { 3 }, { 100, 7, 333, 4 } };
    for (const auto& split : splits)
    {
        const auto other = detect (split);
        EXPECT_EQ (other.onsets, whole.onsets) << "blocks starting " << split.front();
        ASSERT_EQ (other.onsetValues.size(), whole.onsetValues.size());
        for (size_t i = 0; i < whole.onsetValues.size(); ++i)
            ASSERT_EQ (other.onsetValues[i], whole.onsetValues[i]) << "sample " << i << ", blocks starting " << split.front();
    }
}

#include "modules/pitch/PitchShifterTransientDetector.h"
#include "../dsp/DspTestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
            ASSERT_EQ (other.onsetValues[i], whole.onsetValues[i])
                << "sample " << i << ", blocks starting " << split.front();
    }
}

namespace
{
constexpr double restRate = 48000.0;

/** Sample t of a test sound (left and right). */
using Sound = std::function<std::pair<float, float> (int t)>;

float noiseAt (int t)
{
    unsigned x = (unsigned) t * 2654435761u + 12345u;
    x ^= x >> 13;
    x *= 1274126177u;
    x ^= x >> 16;
    return (float) (x & 0xffffff) / 16777216.0f - 0.5f;
}

/** Drum hits every 0.25 s (a click and a decaying 180 Hz tone) at a level, over a quiet noise floor. */
Sound drums (float level)
{
    return [level] (int t)
    {
        const double s = (double) t / restRate;
        const double since = std::fmod (s, 0.25);
        const float hit = level
                          * ((float) (std::exp (-since * 40.0) * std::sin (2.0 * 3.141592653589793 * 180.0 * s))
                             + (since < 0.001 ? 0.5f : 0.0f));
        return std::pair{ hit + 0.001f * noiseAt (t), 0.7f * hit - 0.001f * noiseAt (t + 7) };
    };
}

/** A plucked bass: a 55 Hz sawtooth-like tone with a 2 ms attack and a slow decay, a new note every 0.4 s at levels
    that change from note to note. */
Sound bass()
{
    return [] (int t)
    {
        const double s = (double) t / restRate;
        const int note = (int) (s / 0.4);
        const double since = s - 0.4 * note;
        const double level = 0.2 + 0.6 * ((note * 7) % 5) / 4.0;
        const double attack = std::min (1.0, since / 0.002);
        double tone = 0.0;
        for (int h = 1; h <= 8; ++h)
            tone += std::sin (2.0 * 3.141592653589793 * 55.0 * h * s) / h;
        const auto x = (float) (level * attack * std::exp (-since * 6.0) * 0.5 * tone);
        return std::pair{ x, x };
    };
}

/** Speech-like: syllables of 80 to 200 ms (a 120 Hz pulse tone and noise under a raised-cosine envelope) with gaps. */
Sound speech()
{
    return [] (int t)
    {
        const double s = (double) t / restRate;
        const double period = 0.3;
        const int syllable = (int) (s / period);
        const double since = s - period * syllable;
        const double length = 0.08 + 0.03 * (syllable % 5);
        double envelope = 0.0;
        if (since < length)
            envelope = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * since / length);
        const double pulse = std::fmod (s * 120.0, 1.0) < 0.1 ? 1.0 : -0.11;
        const auto x = (float) (envelope * (0.3 * pulse + 0.2 * noiseAt (t)) + 0.0005 * noiseAt (t + 3));
        return std::pair{ x, x };
    };
}

/** Noise bursts of 40 ms every 0.3 s over a quiet tone, and slow swells (100 ms fade-ins) in between. */
Sound burstsAndSwells()
{
    return [] (int t)
    {
        const double s = (double) t / restRate;
        const double since = std::fmod (s, 0.3);
        const float burst = since < 0.04 ? 0.6f * noiseAt (t) : 0.0f;
        const double swellSince = std::fmod (s + 0.15, 0.3);
        const double swell = std::min (1.0, swellSince / 0.1) * std::exp (-swellSince * 10.0);
        const auto x = burst + (float) (0.3 * swell * std::sin (0.05 * t)) + 0.02f * (float) std::sin (0.011 * t);
        return std::pair{ x, -x };
    };
}

struct Run
{
    std::vector<int> onsets;        // queued onsets, as positions from the start
    std::vector<float> onsetValues; // the onset output, sample by sample
};

/** A sound through a detector in blocks of `block`, resting over blocks [restFrom, restTo). */
Run detectWithRest (const Sound& sound, int length, int block, int restFrom, int restTo)
{
    PitchTransientQueue queue;
    PitchFlexerSettings::OnsetSettings settings;
    auto detector = std::make_unique<PitchShifterTransientDetector> (testRoot(), queue, settings, restRate);
    auto input = std::make_unique<StereoPort>();
    Run run;
    for (int index = 0, start = 0; start < length; ++index)
    {
        const int n = std::min (block, length - start);
        for (int i = 0; i < n; ++i)
        {
            const auto [left, right] = sound (start + i);
            input->getChannel (0)[i] = left;
            input->getChannel (1)[i] = right;
        }
        input->setVarying (true);
        const bool resting = index >= restFrom && index < restTo;
        if (resting)
            detector->rest (*input, n);
        else
            detector->process (*input, n);
        EXPECT_EQ (detector->isResting(), resting);
        const auto& values = detector->getOnsetOutput();
        for (int i = 0; i < n; ++i)
            run.onsetValues.push_back (values.isVarying() ? values.getChannel (0)[i] : values.getChannel (0)[0]);
        if (resting)
            EXPECT_EQ (queue.count, 0) << "a resting detector reports nothing";
        for (int k = 0; k < queue.count; ++k)
            run.onsets.push_back (start + queue.at (k));
        start += n;
    }
    return run;
}

std::vector<int> onsetsFrom (const std::vector<int>& onsets, int from)
{
    std::vector<int> result;
    for (int onset : onsets)
        if (onset >= from)
            result.push_back (onset);
    return result;
}
} // namespace

// A detector that rested and woke again finds the onsets after it woke at the same samples as one that never rested:
// drums at two levels, a plucked bass, speech and noise bursts with swells, woken between hits and in the middle of
// them, in blocks of two sizes.
TEST (PitchShifterTransientDetector, OnsetsAfterARestLandWhereTheyWouldWithoutIt)
{
    struct SoundCase
    {
        const char* name;
        Sound sound;
    };
    const std::vector<SoundCase> sounds{ { "drums", drums (1.0f) },
                                         { "quiet drums", drums (0.03f) },
                                         { "bass", bass() },
                                         { "speech", speech() },
                                         { "bursts and swells", burstsAndSwells() } };
    constexpr int length = 96000;
    for (const auto& s : sounds)
        for (int block : { 512, 160 })
        {
            const auto continuous = detectWithRest (s.sound, length, block, -1, -1);
            int checked = 0;
            // Rests of several lengths ending at several places within the sounds' cycles.
            for (int restFrom : { 4, 30 })
                for (int wakeAt : { 0, 1, 2, 3, 5, 8, 13, 21, 40, 55 })
                {
                    const int restTo = restFrom + 10 + wakeAt * 48000 / (block * 50);
                    if (restTo * block >= length - 12000)
                        continue;
                    SCOPED_TRACE (std::string (s.name) + ", blocks of " + std::to_string (block) + ", rest over blocks "
                                  + std::to_string (restFrom) + " to " + std::to_string (restTo));
                    const auto rested = detectWithRest (s.sound, length, block, restFrom, restTo);
                    const auto expected = onsetsFrom (continuous.onsets, restTo * block);
                    EXPECT_EQ (onsetsFrom (rested.onsets, restTo * block), expected);
                    checked += (int) expected.size();
                }
            EXPECT_GT (checked, 10) << s.name << ": the sound has onsets after the rests";
        }
}

// A rest shorter than the warm-up, from the start or in the middle of the sound, changes nothing: the onsets from
// the wake on come out at the same samples (those found while catching up reported late, at negative offsets).
TEST (PitchShifterTransientDetector, ARestShorterThanTheWarmUpChangesNothing)
{
    const auto continuous = detectWithRest (drums (1.0f), 96000, 256, -1, -1);
    // 2304 and 4352 samples, under the 4800 of the warm-up.
    for (auto [restFrom, restTo] : { std::pair{ 0, 9 }, std::pair{ 100, 117 }, std::pair{ 140, 157 } })
    {
        SCOPED_TRACE (restFrom);
        const auto rested = detectWithRest (drums (1.0f), 96000, 256, restFrom, restTo);
        const auto expected = onsetsFrom (continuous.onsets, restTo * 256);
        EXPECT_EQ (onsetsFrom (rested.onsets, restTo * 256), expected);
        EXPECT_GE (expected.size(), 4u);
        // Every hit after the wake once the catch-up is over: the onset output is the same to the bit.
        for (size_t i = (size_t) (restTo + 10) * 256; i < continuous.onsetValues.size(); ++i)
            ASSERT_EQ (rested.onsetValues[i], continuous.onsetValues[i]) << "sample " << i;
    }
}

// A detector that wakes after a long rest does not run the whole warm-up in one block: per block it works through
// at most five blocks' worth, and it is done within a quarter of the warm-up's length of input (25 ms), before a
// band whose ratio left 1 as it woke plays a shifted sample.
TEST (PitchShifterTransientDetector, AWakingDetectorSpreadsItsWarmUpOverTheNextBlocks)
{
    for (int block : { 64, 512 })
    {
        SCOPED_TRACE (block);
        PitchTransientQueue queue;
        PitchFlexerSettings::OnsetSettings settings;
        auto detector = std::make_unique<PitchShifterTransientDetector> (testRoot(), queue, settings, restRate);
        auto input = std::make_unique<StereoPort>();
        const auto sound = drums (1.0f);
        int t = 0;
        const auto next = [&]
        {
            for (int i = 0; i < block; ++i)
            {
                const auto [left, right] = sound (t + i);
                input->getChannel (0)[i] = left;
                input->getChannel (1)[i] = right;
            }
            input->setVarying (true);
            t += block;
        };
        // The rest ends 2000 samples after a hit (every 12,000): the kept input holds its onset.
        for (int b = 0; b < 26000 / block; ++b)
        {
            next();
            detector->rest (*input, block);
        }
        const int warmUp = (int) std::ceil (PitchShifterTransientDetector::warmUpSeconds * restRate);
        EXPECT_EQ (detector->getBacklog(), warmUp) << "the last 100 ms are kept";

        int woken = 0;
        while (detector->getBacklog() > 0)
        {
            const int before = detector->getBacklog();
            next();
            detector->process (*input, block);
            ++woken;
            EXPECT_EQ (detector->getBacklog(),
                       std::max (0, before - PitchShifterTransientDetector::catchUpBlocks * block));
            for (int k = 0; k < queue.count; ++k)
                EXPECT_GE (queue.at (k), -(woken - 1) * block) << "nothing from the rest is reported";
            ASSERT_LT (woken, 1000);
        }
        EXPECT_LE ((woken - 1) * block, warmUp / 4);
        EXPECT_GT (woken, 1) << "the warm-up is spread";
    }
}

#include "dsp/Delay.h"
#include "DspTestRoot.h"
#include "dsp/CrossoverFilter.h"
#include "dsp/DelaySincWeights.h"
#include "dsp/FilterLaws.h"
#include "dsp/InterpolationKernels.h"
#include "dsp/LookaheadLimiter.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "dsp/TransportInputs.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "tables/SharedConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
void fillDelayPort (
    StereoPort& port, const std::vector<float>& left, const std::vector<float>& right, std::size_t start, int n)
{
    for (int i = 0; i < n; ++i)
    {
        port.getChannel (0)[i] = start + (std::size_t) i < left.size() ? left[start + (std::size_t) i] : 0.0f;
        port.getChannel (1)[i] = start + (std::size_t) i < right.size() ? right[start + (std::size_t) i] : 0.0f;
    }
    port.setVarying (true);
}

/** A delay at 48 kHz on its own ring, with ports a test sets. */
struct DelayRig
{
    TransportInputs transport;
    StereoPort audio, scratch;
    MonoPort time;
    FloatState feedback{ 0.0f }, offsetLeft{ 0.0f }, offsetRight{ 0.0f };
    BoolState pingPong{ false };
    std::shared_ptr<RingBuffer> ring;
    std::unique_ptr<Delay> delay;

    explicit DelayRig (int ringSize = 1 << 16, AudioClient* feedbackClient = nullptr)
    {
        transport.sampleRate = 48000.0;
        ring = std::make_shared<RingBuffer> (ringSize);
        Delay::Ports ports{ &time, &feedback, &offsetLeft, &offsetRight, &pingPong, &scratch };
        delay =
            std::make_unique<Delay> (testRoot(), AudioClient::Ports{ &audio }, ports, transport, ring, feedbackClient);
    }

    /** Runs stereo input through in chunks; returns the left and right outputs. */
    std::pair<std::vector<float>, std::vector<float>>
    run (const std::vector<float>& left, const std::vector<float>& right, std::size_t length, int chunk = 512)
    {
        std::vector<float> outL (length), outR (length);
        for (std::size_t start = 0; start < length; start += (std::size_t) chunk)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) chunk, length - start);
            fillDelayPort (audio, left, right, start, n);
            delay->writeInput (n);
            delay->process (n);
            for (int i = 0; i < n; ++i)
            {
                outL[start + (std::size_t) i] = audio.getChannel (0)[i];
                outR[start + (std::size_t) i] = audio.getChannel (1)[i];
            }
        }
        return { outL, outR };
    }
};
} // namespace

TEST (InterpolationKernels, TablesHoldTheirStoredStepsAndEdgeValues)
{
    const auto& wide = InterpolationKernels::wide();
    const auto& narrow = InterpolationKernels::narrow();
    EXPECT_EQ (wide.step, InterpolationKernels::floatFromBits (0x3DCF585Au));
    EXPECT_FLOAT_EQ (wide.inverseStep, 9.877251625061035f);
    EXPECT_FLOAT_EQ (narrow.inverseStep, 18.108295440673828f);
    EXPECT_EQ (wide.entries[0], 1.0f);
    EXPECT_EQ (narrow.entries[0], 1.0f);
    const double x = 1024.0 * (double) wide.step;
    EXPECT_EQ (wide.entries[1024], (float) (std::sin (x) / x));
    EXPECT_NEAR (wide.entries[1024], 0.0f, 1.0e-6f);

    const auto& window = InterpolationKernels::halfWindow();
    EXPECT_NEAR (window.entries[0], 0.9999986f, 1.0e-6f);
    EXPECT_NEAR (window.entries[1023], 0.00006f, 1.0e-6f);
    EXPECT_EQ (window.atKernelPosition (0.0f), 0.0f);
    EXPECT_EQ (window.atKernelPosition (1.0f), 0.0f);
}

TEST (InterpolationKernels, TheBlocksUseTheSharedNumericConstantsBitForBit)
{
    // The DSP layer keeps its own named copies of the shared constants; they must not drift apart.
    EXPECT_EQ (CrossoverFilter::lowestFrequency, SharedConstants::lowestScaleFrequency);
    EXPECT_EQ (FilterLaws::baseFrequency, SharedConstants::lowestScaleFrequency);
    EXPECT_EQ (SegmentedImpulseResponse::silenceThreshold, SharedConstants::silenceThreshold);
    EXPECT_EQ (LookaheadLimiter::levelFloor, SharedConstants::oneOver1024);
}

TEST (RingBuffer, ConstantBlocksAreStoredAsSilenceAndCounted)
{
    RingBuffer ring (1024);
    EXPECT_EQ (ring.silentCount, 1024u);
    StereoPort block;
    block.setConstant (0.7f);
    ring.write (block, 100);
    EXPECT_EQ (ring.silentCount, 1124u);
    EXPECT_EQ (ring.getLeft()[50], 0.0f);
    EXPECT_EQ (ring.writePosition, 100);

    fillDelayPort (block, { 1.0f, 2.0f }, { 3.0f, 4.0f }, 0, 2);
    ring.write (block, 2);
    EXPECT_EQ (ring.silentCount, 0u);
    EXPECT_EQ (ring.getLeft()[100], 1.0f);
    EXPECT_EQ (ring.getRight()[101], 4.0f);
    EXPECT_EQ (ring.writePosition, 102);
}

TEST (RingBuffer, ReadsAtWholeFractionalAndTinyDelays)
{
    RingBuffer ring (4096);
    StereoPort block;
    std::vector<float> ramp (512), negative (512);
    for (int i = 0; i < 512; ++i)
    {
        ramp[(std::size_t) i] = (float) i * 0.001f;
        negative[(std::size_t) i] = 0.5f;
    }
    for (int b = 0; b < 4; ++b)
    {
        fillDelayPort (block, ramp, negative, 0, 512);
        ring.write (block, 512);
    }

    // Offset 1 is the newest sample; a delay up to 1e-5 reads it directly.
    EXPECT_EQ (ring.readResampled (1, 0.0, 1.0).left, ramp[511]);
    EXPECT_EQ (ring.readResampled (1, 1.0e-6, 1.0).left, ramp[511]);
    EXPECT_EQ (ring.readDirect (11, 0.0).left, ramp[501]);

    // Catmull-Rom reproduces a straight line between samples.
    EXPECT_NEAR (ring.readCubic (100, 0.25).left, (412.0f - 0.25f) * 0.001f, 1.0e-6f);

    // The windowed sinc is normalised at cutoff 1: a constant signal reads back as the constant at whole delays (at
    // the cutoff of 0.9 a normal-rate read uses, within the kernel's ripple).
    EXPECT_NEAR (ring.readResampled (1, 200.0, 40.0).right, 0.5f, 1.0e-5f);
    EXPECT_NEAR (ring.readResampled (1, 200.0, 1.0).right, 0.5f, 1.0e-4f);
    // And close to it in between.
    EXPECT_NEAR (ring.readResampled (1, 200.5, 1.0).right, 0.5f, 2.0e-3f);
}

TEST (RingBuffer, SincCutoffFollowsTheReadRate)
{
    EXPECT_FLOAT_EQ (RingBuffer::cutoffFor (1.0), 0.9f);
    EXPECT_FLOAT_EQ (RingBuffer::cutoffFor (0.25), 0.9f);
    EXPECT_FLOAT_EQ (RingBuffer::cutoffFor (4.0), 0.225f);
    EXPECT_FLOAT_EQ (RingBuffer::cutoffFor (-4.0), 0.225f);
    EXPECT_FLOAT_EQ (RingBuffer::cutoffFor (40.0), 1.0f); // 0.0225 is below 1/32
}

TEST (Delay, ConstantTimeReadsWholeSamplesAndMovingTimeInterpolates)
{
    DelayRig rig;
    rig.time.setConstant (1.5f / 48000.0f);
    std::vector<float> impulse (1024, 0.0f);
    impulse[10] = 1.0f;
    const auto [left, right] = rig.run (impulse, impulse, 1024);
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_EQ (left[i], i == 11 ? 1.0f : 0.0f) << i;

    // A moving time reads a sine at the fractional delay.
    DelayRig moving;
    for (int i = 0; i < maxBlockSize; ++i)
        moving.time[i] = 20.25f / 48000.0f;
    moving.time.setVarying (true);
    std::vector<float> sine (4096);
    const double w = 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0;
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (w * (double) i);
    const auto out = moving.run (sine, sine, sine.size(), 256).first;
    for (std::size_t i = 1024; i < sine.size(); ++i)
        ASSERT_NEAR (out[i], std::sin (w * ((double) i - 20.25)), 5.0e-3) << i;
}

TEST (Delay, LongestDelayFollowsTheRingSize)
{
    // A ring of 4,096 serves up to 3,584 samples; beyond that a channel is silent.
    for (const auto& [samples, audible] : { std::pair{ 3584, true }, std::pair{ 3585, false } })
    {
        DelayRig rig (4096);
        rig.time.setConstant ((float) samples / 48000.0f + 1.0e-7f);
        std::vector<float> ones (8192, 1.0f);
        const auto out = rig.run (ones, ones, 8192).first;
        EXPECT_EQ (out[8000], audible ? 1.0f : 0.0f) << samples;
    }
}

TEST (Delay, PingPongEchoesAlternateAndHalve)
{
    DelayRig rig;
    rig.time.setConstant (100.0f / 48000.0f);
    rig.feedback.set (0.5f);
    rig.pingPong.set (true);
    std::vector<float> impulse (1024, 0.0f);
    impulse[0] = 1.0f;
    const auto [left, right] = rig.run (impulse, {}, 1024, 64);
    // The left impulse enters as its mono half on the right, then bounces.
    EXPECT_FLOAT_EQ (right[100], 0.5f);
    EXPECT_FLOAT_EQ (left[100], 0.0f);
    EXPECT_FLOAT_EQ (left[200], 0.25f);
    EXPECT_FLOAT_EQ (right[200], 0.0f);
    EXPECT_FLOAT_EQ (right[300], 0.125f);
    EXPECT_FLOAT_EQ (left[400], 0.0625f);
    EXPECT_TRUE (rig.delay->hasTail());
}

TEST (Delay, FeedbackClientRunsOnlyWithFeedback)
{
    struct CountingClient final : AudioClient
    {
        using AudioClient::AudioClient;
        int runs = 0;
        void process (int) noexcept override { ++runs; }
    };
    StereoPort loop;
    CountingClient client (testRoot(), AudioClient::Ports{ &loop });
    DelayRig rig (1 << 16, &client);
    rig.time.setConstant (10.0f / 48000.0f);
    std::vector<float> impulse (512, 0.0f);
    impulse[0] = 1.0f;
    rig.run (impulse, impulse, 512);
    EXPECT_EQ (client.runs, 0);

    rig.feedback.set (0.5f);
    const auto out = rig.run ({}, {}, 512).first;
    EXPECT_EQ (client.runs, 1);
    EXPECT_EQ (out[0], 0.0f);
}

TEST (Delay, OffsetsGiveEachChannelItsOwnDelay)
{
    // Constant time of 100 samples, left offset 0.5 (150 samples), right offset 0.25 (125 samples).
    DelayRig rig;
    rig.time.setConstant (100.0f / 48000.0f + 1.0e-7f);
    rig.offsetLeft.set (0.5f);
    rig.offsetRight.set (0.25f);
    std::vector<float> impulse (1024, 0.0f);
    impulse[5] = 1.0f;
    const auto [left, right] = rig.run (impulse, impulse, 1024, 200);
    for (std::size_t i = 0; i < 1024; ++i)
    {
        ASSERT_EQ (left[i], i == 155 ? 1.0f : 0.0f) << i;
        ASSERT_EQ (right[i], i == 130 ? 1.0f : 0.0f) << i;
    }
}

TEST (Delay, FeedbackClientShapesTheEchoesAndFeedsThemBack)
{
    // A client in the loop that halves its block: echoes of 0.5, then 0.5 x 0.5 (fed back) x 0.5 (client) ...
    struct HalvingClient final : AudioClient
    {
        using AudioClient::AudioClient;
        void process (int n) noexcept override
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    m_ports.audio->getChannel (c)[i] *= 0.5f;
        }
    };
    StereoPort loop;
    HalvingClient client (testRoot(), AudioClient::Ports{ &loop });
    DelayRig rig (1 << 16, &client);
    rig.time.setConstant (64.0f / 48000.0f + 1.0e-7f);
    rig.feedback.set (0.5f);
    std::vector<float> impulse (512, 0.0f);
    impulse[0] = 1.0f;
    const auto out = rig.run (impulse, impulse, 512, 64).first;
    EXPECT_FLOAT_EQ (out[64], 0.5f);
    EXPECT_FLOAT_EQ (out[128], 0.125f);
    EXPECT_FLOAT_EQ (out[192], 0.03125f);
}

TEST (RingBuffer, ARestartSilencesTheOldFramesWithoutTouchingThem)
{
    // A restarted ring reads as if it had been zeroed, in every kind of read, while what is written afterwards reads
    // normally; the old samples themselves stay in memory until they are overwritten.
    DelayRig rig (4096);
    rig.time.setConstant (100.0f / 48000.0f);
    std::vector<float> ones (2048, 1.0f);
    rig.run (ones, ones, 2048);
    auto& ring = *rig.ring;
    ring.restart();
    EXPECT_EQ (ring.writePosition, 0);
    EXPECT_EQ (ring.silentCount, (std::uint32_t) ring.getSize());
    EXPECT_EQ (ring.getLeft()[1000], 1.0f) << "nothing was swept";

    // 64 new frames of 0.5: delays within them read 0.5, older ones 0.
    StereoPort block;
    for (int i = 0; i < 64; ++i)
        block.getChannel (0)[i] = block.getChannel (1)[i] = 0.5f;
    block.setVarying (true);
    ring.write (block, 64);
    EXPECT_EQ (ring.readDirect (1, 10.0).left, 0.5f);
    EXPECT_EQ (ring.readDirect (1, 70.0).left, 0.0f);
    EXPECT_NEAR (ring.readCubic (1, 10.5).left, 0.5f, 1e-6f);
    EXPECT_EQ (ring.readCubic (1, 300.5).left, 0.0f);
    EXPECT_EQ (ring.readResampled (1, 500.5, 1.0).left, 0.0f);
    RingBufferReader reader;
    reader.ring = &ring;
    EXPECT_EQ (reader.readChannel (0, 1, 500.5, 1.0), 0.0f);
    // Near the boundary the sinc read sees a step from 0 to 0.5, not the old 1.0.
    const float edge = reader.readChannel (0, 1, 63.5, 1.0);
    EXPECT_GT (edge, 0.1f);
    EXPECT_LT (edge, 0.45f);

    // The delay line reads silence before the restart point, whole-sample and interpolated alike.
    rig.time.setConstant (1000.0f / 48000.0f);
    const auto whole = rig.run (std::vector<float> (512, 0.25f), std::vector<float> (512, 0.25f), 512).first;
    for (float v : whole)
        ASSERT_EQ (v, 0.0f);
}

TEST (Delay, WholeSampleTimesAreNotReadOneShortAndHugeTimesAreSilent)
{
    // 0.01 s at 44.1 kHz is 441 samples, though 0.01f x 44,100 is 440.99999 in double precision.
    DelayRig rig;
    rig.transport.sampleRate = 44100.0;
    rig.time.setConstant (0.01f);
    std::vector<float> impulse (1024, 0.0f);
    impulse[10] = 1.0f;
    const auto out = rig.run (impulse, impulse, 1024).first;
    EXPECT_EQ (out[451], 1.0f);

    // A time far beyond any ring (and beyond the integers) reads silence instead of wrapping around.
    for (float time : { 1.0e30f, std::numeric_limits<float>::infinity() })
    {
        DelayRig huge;
        huge.time.setConstant (time);
        const auto silent = huge.run (std::vector<float> (2048, 1.0f), std::vector<float> (2048, 1.0f), 2048).first;
        for (float v : silent)
            ASSERT_EQ (v, 0.0f) << time;
    }
}

// The Time module reads a cross-fade's samples again with `processRange`: those samples and the reader's last delays
// must be what a whole `process` of the chunk gives, the other samples untouched; with feedback the whole chunk runs.
TEST (Delay, ARangeReadsAsTheWholeChunkDoesAndLeavesTheRestAlone)
{
    struct Case
    {
        const char* name;
        float offsetLeft, offsetRight, feedback;
    };
    const Case cases[] = {
        { "one delay", 0.0f, 0.0f, 0.0f },
        { "offsets", 0.5f, 0.25f, 0.0f },
        { "feedback", 0.0f, 0.0f, 0.5f },
    };
    constexpr float untouched = 7.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A ring of 4,096 serves up to 3,584 samples: the swept times pass beyond it, where a sample leaves the last
        // delays as they are.
        DelayRig whole (4096), ranged (4096);
        for (auto* rig : { &whole, &ranged })
        {
            rig->offsetLeft.set (c.offsetLeft);
            rig->offsetRight.set (c.offsetRight);
            rig->feedback.set (c.feedback);
        }
        juce::Random random (11);
        std::vector<float> noise (20 * 512);
        for (auto& s : noise)
            s = random.nextFloat() - 0.5f;
        const int ranges[][2] = { { 0, 512 }, { 0, 193 }, { 100, 293 }, { 400, 512 }, { 250, 251 }, { 300, 300 } };
        std::size_t start = 0;
        for (int block = 0; block < 20; ++block, start += 512)
        {
            const int from = ranges[block % 6][0], to = ranges[block % 6][1];
            for (auto* rig : { &whole, &ranged })
            {
                for (int i = 0; i < 512; ++i)
                    rig->time[i] =
                        (float) ((1800.0 + 2100.0 * std::sin (0.0021 * (double) (start + (std::size_t) i))) / 48000.0);
                rig->time.setVarying (true);
                fillDelayPort (rig->audio, noise, noise, start, 512);
                rig->delay->writeInput (512);
            }
            whole.delay->process (512);
            for (int ch = 0; ch < 2; ++ch)
                std::fill_n (ranged.audio.getChannel (ch), 512, untouched);
            ranged.delay->processRange (512, from, to);

            const bool everySample = c.feedback != 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const bool inside = everySample || (i >= from && i < to);
                    ASSERT_EQ (ranged.audio.getChannel (ch)[i], inside ? whole.audio.getChannel (ch)[i] : untouched)
                        << "block " << block << " channel " << ch << " sample " << i;
                }
            ASSERT_EQ (ranged.delay->getReader().lastLeftDelay, whole.delay->getReader().lastLeftDelay) << block;
            ASSERT_EQ (ranged.delay->getReader().lastRightDelay, whole.delay->getReader().lastRightDelay) << block;
            // The next block goes on from the same output.
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (whole.audio.getChannel (ch), 512, ranged.audio.getChannel (ch));
        }
    }
}

// A moving time's reads are made in pairs where they can be (both channels of two samples summed side by side), and
// with kernels kept in one place (the Time module's bands) the kernels are made ahead, sixteen reads at a time: each
// output sample must be the bits the reader gives that read alone, whatever the chunk length, next to samples read
// whole (near the write position), laid out and beyond the ring, for the delay that makes the kernels and for
// another on the same times that finds them.
TEST (Delay, AMovingTimeReadsEachSampleAsTheReaderReadsItAlone)
{
    for (const bool keptKernels : { false, true })
        for (const int chunk : { 512, 511, 7, 1 })
        {
            SCOPED_TRACE (testing::Message() << "chunks of " << chunk << (keptKernels ? ", kernels kept" : ""));
            // A ring of 4,096 serves up to 3,584 samples; the sweep passes from 10 samples to beyond that.
            DelayRig rigs[2] = { DelayRig (4096), DelayRig (4096) };
            auto kept = std::make_unique<DelaySincWeights>();
            RingBufferReader alone[2];
            for (int r = 0; r < 2; ++r)
            {
                alone[r].ring = rigs[r].ring.get();
                if (keptKernels)
                    rigs[r].delay->getReader().sincWeights = kept.get();
            }
            juce::Random random (5);
            std::size_t start = 0;
            for (int block = 0; block < 24; ++block, start += (std::size_t) chunk)
                for (int r = 0; r < 2; ++r)
                {
                    auto& rig = rigs[r];
                    for (int i = 0; i < chunk; ++i)
                    {
                        rig.time[i] =
                            (float) ((1800.0 + 1790.0 * std::sin (0.0021 * (double) (start + (std::size_t) i)))
                                     / 48000.0);
                        rig.audio.getChannel (0)[i] = random.nextFloat() - 0.5f;
                        rig.audio.getChannel (1)[i] = random.nextFloat() - 0.5f;
                    }
                    rig.time.setVarying (true);
                    rig.audio.setVarying (true);
                    rig.delay->writeInput (chunk);
                    rig.delay->process (chunk);
                    for (int i = 0; i < chunk; ++i)
                    {
                        const double d = std::max (0.0, (double) rig.time[i] * 48000.0);
                        if (d > (double) Delay::maxDelayFor (*rig.ring))
                        {
                            ASSERT_EQ (rig.audio.getChannel (0)[i], 0.0f);
                            continue;
                        }
                        const auto expected = alone[r].readStereo (chunk - i, d, alone[r].lastLeftDelay + 1.0 - d);
                        ASSERT_EQ (rig.audio.getChannel (0)[i], expected.left)
                            << "delay " << r << " block " << block << " sample " << i;
                        ASSERT_EQ (rig.audio.getChannel (1)[i], expected.right)
                            << "delay " << r << " block " << block << " sample " << i;
                    }
                }
        }
}

// Delay lines sharing their kernels (the Time module's bands) plan a chunk's reads once: a line with the same ring
// position, last delay and times takes the plan of the line before it. A line on other times within the chunk (the
// same at its ends), or one that follows a line whose reads changed the kept kernels without a plan (feedback on),
// must read each sample as the reader reads it alone.
TEST (Delay, ALineTakesAKeptPlanOnlyForItsOwnTimesAndKernels)
{
    struct Step
    {
        int rig;
        /** Samples added to the times inside the chunk, none at its first and last sample. */
        double bump;
        float feedback;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "other times", { { 0, 0.0, 0.0f }, { 1, 120.0, 0.0f } } },
        { "kernels changed between", { { 0, 0.0, 0.0f }, { 2, 120.0, 0.5f }, { 1, 0.0, 0.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DelayRig rigs[3] = { DelayRig (4096), DelayRig (4096), DelayRig (4096) };
        auto kept = std::make_unique<DelaySincWeights>();
        RingBufferReader alone[3];
        for (int r = 0; r < 3; ++r)
        {
            alone[r].ring = rigs[r].ring.get();
            rigs[r].delay->getReader().sincWeights = kept.get();
        }
        juce::Random random (9);
        for (int block = 0; block < 6; ++block)
            for (const auto& step : c.steps)
            {
                auto& rig = rigs[step.rig];
                rig.feedback.set (step.feedback);
                for (int i = 0; i < 512; ++i)
                {
                    const double t = (double) (block * 512 + i);
                    const double bump =
                        i == 511 ? 0.0 : step.bump * std::sin (juce::MathConstants<double>::pi * i / 511.0);
                    rig.time[i] = (float) ((600.0 + 400.0 * std::sin (0.003 * t) + bump) / 48000.0);
                    rig.audio.getChannel (0)[i] = random.nextFloat() - 0.5f;
                    rig.audio.getChannel (1)[i] = random.nextFloat() - 0.5f;
                }
                rig.time.setVarying (true);
                rig.audio.setVarying (true);
                rig.delay->writeInput (512);
                rig.delay->process (512);
                if (step.feedback != 0.0f)
                    continue;
                auto& reader = alone[step.rig];
                for (int i = 0; i < 512; ++i)
                {
                    const double d = (double) rig.time[i] * 48000.0;
                    const auto expected = reader.readStereo (512 - i, d, reader.lastLeftDelay + 1.0 - d);
                    ASSERT_EQ (rig.audio.getChannel (0)[i], expected.left) << "block " << block << " sample " << i;
                    ASSERT_EQ (rig.audio.getChannel (1)[i], expected.right) << "block " << block << " sample " << i;
                }
            }
    }
}

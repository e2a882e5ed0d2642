#include <gtest/gtest.h>

#include "DspTestRoot.h"

#include "dsp/LfoSmoothingFilter.h"
#include "dsp/TriggerSmootherAudio.h"
#include "dsp/TriggerSmootherModulation.h"
#include "dsp/TriggerSmootherModulationCubic.h"
#include "dsp/WaveData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
TransportInputs at48k()
{
    TransportInputs t;
    t.sampleRate = 48000.0;
    return t;
}

void fill (MonoPort& port, const std::vector<float>& values)
{
    std::copy (values.begin(), values.end(), port.data());
    port.setVarying (true);
}
} // namespace

TEST (TriggerSmootherModulation, RetriggerCrossfadesLinearlyFromTheOldValueInOnePointFiveMilliseconds)
{
    const auto transport = at48k();
    MonoPort lane;
    TriggerSmootherModulation smoother (testRoot(), lane, transport);

    lane.setConstant (0.2f);
    smoother.process (512, true, 0);
    EXPECT_FALSE (lane.isVarying());

    // The retriggered LFO now starts at 0.8: 72 samples (1.5 ms) of crossfade.
    smoother.setTriggered();
    lane.setConstant (0.8f);
    smoother.process (512, true, 0);
    ASSERT_TRUE (lane.isVarying());
    for (int i = 0; i < 100; ++i)
    {
        const float fade = std::max (0.0f, 1.0f - (float) (i + 1) / 72.0f);
        ASSERT_NEAR (lane[i], 0.8f + (0.2f - 0.8f) * fade, 1e-5f) << i;
    }

    // A retrigger that does not move the lane starts nothing.
    smoother.setTriggered();
    lane.setConstant (0.8f);
    smoother.process (512, true, 0);
    EXPECT_FALSE (lane.isVarying());
    EXPECT_FALSE (smoother.isFading());
}

TEST (TriggerSmootherModulation, AutoSuspendNeitherRunsNorResetsAndSwitchingOffResets)
{
    const auto transport = at48k();
    MonoPort lane;
    TriggerSmootherModulation smoother (testRoot(), lane, transport);
    lane.setConstant (0.0f);
    smoother.process (64, true, 0);

    smoother.setTriggered();
    lane.setConstant (1.0f);
    smoother.process (64, true, 1); // suspended: untouched, the trigger stays pending
    EXPECT_FALSE (lane.isVarying());
    smoother.process (64, true, 0);
    EXPECT_TRUE (lane.isVarying());
    EXPECT_NEAR (lane[0], 1.0f - 71.0f / 72.0f, 1e-5f);

    smoother.process (64, false, 0); // switched off: back to the initial state
    smoother.setTriggered();
    lane.setConstant (-1.0f);
    smoother.process (64, false, 0);
    EXPECT_FALSE (lane.isVarying());
    smoother.process (64, true, 0); // the first run takes the lane as it is
    EXPECT_FALSE (lane.isVarying());
}

TEST (TriggerSmootherModulationCubic, BendsTheLaneOntoTheRestartedWaveWithoutAJump)
{
    const auto transport = at48k();
    MonoPort lane;
    TriggerSmootherModulationCubic smoother (testRoot(), lane, transport);
    const int n = smoother.getTransitionLength();
    EXPECT_EQ (n, 288); // 6 ms at 48 kHz

    lane.setConstant (0.2f);
    smoother.process (64, true, 0);

    // The look-ahead copy arrives n samples before the retrigger restarts the wave at
    // 0.8 rising by 0.001 per sample.
    const float h = 0.8f, s = 0.001f;
    smoother.trigger ({ h, s });
    std::vector<float> input (512);
    for (int i = 0; i < 512; ++i)
        input[static_cast<std::size_t> (i)] = i < n ? 0.2f : h + s * static_cast<float> (i - n);
    fill (lane, input);
    smoother.process (512, true, 0);

    float largestStep = 0.0f;
    for (int i = 1; i < 512; ++i)
    {
        ASSERT_GE (lane[i], lane[i - 1] - 1e-6f) << i; // monotone
        largestStep = std::max (largestStep, lane[i] - lane[i - 1]);
    }
    EXPECT_LT (largestStep, 0.01f); // instead of a jump of 0.6
    EXPECT_NEAR (lane[n - 1], h - s, 0.005f);
    for (int i = n; i < 512; ++i)
        ASSERT_EQ (lane[i], input[static_cast<std::size_t> (i)]) << i; // then the wave passes unchanged
}

TEST (TriggerSmootherModulationCubic, TargetIsTheWaveStartOnTheLaneScale)
{
    WaveData wave;
    wave.allocateTables();
    wave.rendered = true;
    wave.samples->data[0] = -1.0f;
    wave.samples->data[1] = -0.9f;
    const auto target = TriggerSmootherModulationCubic::targetAtWaveStart (wave, 10.0, 48000.0);
    EXPECT_NEAR (target.value, 0.0f, 1e-7f);
    EXPECT_NEAR (target.slope, 0.05 * 8192.0 / 4800.0, 1e-6); // a period of 4,800 samples

    wave.rendered = false;
    wave.constantValue = 0.6f;
    const auto constant = TriggerSmootherModulationCubic::targetAtWaveStart (wave, 10.0, 48000.0);
    EXPECT_NEAR (constant.value, 0.8f, 1e-7f);
    EXPECT_EQ (constant.slope, 0.0f);
}

namespace
{
/** A whole varying block of one value on both channels. */
void fillBlock (StereoPort& audio, float value)
{
    for (int c = 0; c < 2; ++c)
        std::fill_n (audio.getChannel (c), 512, value);
    audio.setVarying (true);
}
} // namespace

TEST (TriggerSmootherAudio, DeclicksAJumpAndLeavesSmoothAudioAlone)
{
    const auto transport = at48k();
    StereoPort audio;
    TriggerSmootherAudio smoother (testRoot(), audio, transport);

    const auto block = [&audio] (float value) { fillBlock (audio, value); };

    block (0.5f);
    smoother.process (512, true, 0);

    // The audio steps from 0.5 to -0.5 at the trigger: the change is the largest there is,
    // so the transition takes the full 1.5 ms (72 samples).
    smoother.setTriggered();
    block (-0.5f);
    smoother.process (512, true, 0);
    const float* out = audio.getChannel (0);
    EXPECT_NEAR (out[0], 0.5f, 0.01f);
    for (int i = 1; i < 72; ++i)
        ASSERT_LT (std::abs (out[i] - out[i - 1]), 0.1f) << i;
    for (int i = 72; i < 512; ++i)
        ASSERT_EQ (out[i], -0.5f) << i;
    EXPECT_FALSE (smoother.isActive());

    // A trigger while the audio runs on smoothly changes nothing.
    smoother.setTriggered();
    block (-0.5f);
    smoother.process (512, true, 0);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out[i], -0.5f) << i;

    // Suspended, it leaves the audio alone.
    smoother.setTriggered();
    block (0.9f);
    smoother.process (512, true, 1);
    EXPECT_EQ (out[0], 0.9f);
}

TEST (LfoSmoothingFilter, SmoothingZeroLeavesTheLaneUntouched)
{
    const auto transport = at48k();
    MonoPort lane;
    float smoothing = 0.0f;
    LfoSmoothingFilter filter (testRoot(), lane, smoothing, transport);
    std::vector<float> square (512);
    for (int i = 0; i < 512; ++i)
        square[static_cast<std::size_t> (i)] = (i / 64) % 2 ? 1.0f : -1.0f;
    fill (lane, square);
    filter.process (512, 0);
    EXPECT_TRUE (std::equal (square.begin(), square.end(), lane.data()));
}

TEST (LfoSmoothingFilter, MoreSmoothingFollowsAStepMoreSlowly)
{
    const auto transport = at48k();
    float previous = 1.0f;
    for (float smoothing : { 0.2f, 0.5f, 1.0f })
    {
        MonoPort lane;
        LfoSmoothingFilter filter (testRoot(), lane, smoothing, transport);
        lane.setConstant (0.0f);
        lane.expand (1);
        filter.process (1, 0); // the first value is taken as it is
        EXPECT_EQ (lane[0], 0.0f);

        lane.setConstant (1.0f);
        filter.process (512, 0);
        ASSERT_TRUE (lane.isVarying());
        for (int i = 1; i < 512; ++i)
            ASSERT_GE (lane[i], lane[i - 1]) << smoothing;
        EXPECT_LT (lane[511], previous) << smoothing;
        EXPECT_GT (lane[511], 0.0f) << smoothing;
        previous = lane[511];
    }
}

TEST (LfoSmoothingFilter, ControlRateFiltersOneValuePer32Samples)
{
    // While suspended the lane holds one value per 32 samples and the filter runs at
    // 32 times the rate per value: 16 values follow a step about as far as 512 samples do.
    const auto transport = at48k();
    float smoothing = 1.0f;
    MonoPort full, control;
    LfoSmoothingFilter fullRate (testRoot(), full, smoothing, transport);
    LfoSmoothingFilter controlRate (testRoot(), control, smoothing, transport);
    for (auto* lane : { &full, &control })
    {
        lane->setConstant (0.0f);
        lane->expand (1);
    }
    fullRate.process (1, 0);
    controlRate.process (1, 1);

    full.setConstant (1.0f);
    control.setConstant (1.0f);
    control[20] = 5.0f; // beyond the 16 control values: expanded, not filtered
    fullRate.process (512, 0);
    controlRate.process (512, 1);
    EXPECT_NEAR (control[15], full[511], 0.1f * full[511]); // without the rate factor: about 1/32 of that
    EXPECT_EQ (control[20], 1.0f);
}

TEST (TriggerSmootherModulation, ConstantLaneEqualToTheHeldValueKeepsTheCrossfadePending)
{
    const auto transport = at48k();
    MonoPort lane;
    TriggerSmootherModulation smoother (testRoot(), lane, transport);

    lane.setConstant (0.2f);
    smoother.process (64, true, 0);
    smoother.setTriggered();
    lane.setConstant (0.8f);
    smoother.process (1, true, 0); // the crossfade starts: 71/72 of it is left

    // Ranges in which the lane holds the held value leave the crossfade where it is...
    lane.setConstant (0.2f);
    smoother.process (512, true, 0);
    EXPECT_FALSE (lane.isVarying());
    EXPECT_TRUE (smoother.isFading());

    // ...so a later jump is still bridged from the held value.
    lane.setConstant (0.8f);
    smoother.process (4, true, 0);
    ASSERT_TRUE (lane.isVarying());
    EXPECT_NEAR (lane[0], 0.8f + (0.2f - 0.8f) * (70.0f / 72.0f), 1e-5f);
}

TEST (TriggerSmootherModulationCubic, GlideToAHigherStillTargetIsASmoothstep)
{
    const auto transport = at48k();
    MonoPort lane;
    TriggerSmootherModulationCubic smoother (testRoot(), lane, transport);
    const int n = smoother.getTransitionLength();

    lane.setConstant (0.0f);
    smoother.process (64, true, 0);

    // From 0 with no slope to 1 with no slope: p(u) = 3u^2 - 2u^3, blended into the live lane (0 here) by 1 - u.
    smoother.trigger ({ 1.0f, 0.0f });
    lane.setConstant (0.0f);
    smoother.process (512, true, 0);
    ASSERT_TRUE (lane.isVarying());
    for (int i = 0; i < n; ++i)
    {
        const double u = static_cast<double> (i) / n;
        ASSERT_NEAR (lane[i], (3.0 * u * u - 2.0 * u * u * u) * u, 1e-4) << i;
    }
    for (int i = n; i < 512; ++i)
        ASSERT_EQ (lane[i], 0.0f) << i;
}

TEST (TriggerSmootherAudio, SteadySignalGetsAOneSampleDeclickAfterItsCountdown)
{
    const auto transport = at48k();
    StereoPort audio;
    TriggerSmootherAudio smoother (testRoot(), audio, transport);
    const auto block = [&audio] (float value) { fillBlock (audio, value); };

    block (0.3f);
    smoother.process (512, true, 0); // the first range only takes the signal's start

    // Armed with a countdown of 600: the first 512-sample range counts it down to 88.
    smoother.setTriggered (600);
    block (0.3f);
    smoother.process (512, true, 0);
    EXPECT_TRUE (smoother.isArmed());
    EXPECT_EQ (smoother.getCountdown(), 88);

    // It starts at sample 88 of the next range; a steady signal (e = 0) gets one sample.
    block (0.3f);
    smoother.process (512, true, 0);
    EXPECT_FALSE (smoother.isArmed());
    EXPECT_DOUBLE_EQ (smoother.getDuration (0), 1.0);
    EXPECT_DOUBLE_EQ (smoother.getDuration (1), 1.0);
    EXPECT_FALSE (smoother.isActive());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (audio.getChannel (0)[i], 0.3f) << i;

    // Trigger smoothing off clears it, but a waiting countdown keeps its value.
    smoother.setTriggered (5);
    smoother.process (512, false, 0);
    EXPECT_FALSE (smoother.isArmed());
    EXPECT_EQ (smoother.getCountdown(), 5);
}

TEST (LfoSmoothingFilter, CutoffAndCoefficientFollowTheSmoothingSetting)
{
    struct Case
    {
        float smoothing;
        double sampleRate;
        double cutoff;
        float coefficient;
        float tolerance;
    };
    const Case cases[] = {
        { 1.0f, 48000.0, 2.5752, 0.000322f, 0.000001f }, { 0.5f, 48000.0, 233.08, 0.02883f, 0.00002f },
        { 0.0f, 44100.0, 21096.0, 1.0f, 0.0f },          { 0.0f, 48000.0, 21096.0, 1.0f, 0.0f },
        { 0.0f, 96000.0, 21096.0, 0.9087f, 0.0001f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.smoothing << " at " << c.sampleRate);
        EXPECT_NEAR (LfoSmoothingFilter::cutoffFor (c.smoothing), c.cutoff, c.cutoff * 1e-4);
        EXPECT_NEAR (LfoSmoothingFilter::coefficientFor (c.smoothing, c.sampleRate, 1), c.coefficient, c.tolerance);
    }

    // While about to suspend the lane holds one value per 32 samples: the same filter at 32 times the frequency.
    EXPECT_FLOAT_EQ (LfoSmoothingFilter::coefficientFor (1.0f, 48000.0, 32),
                     LfoSmoothingFilter::coefficientFor (1.0f, 48000.0 / 32.0, 1));
}

TEST (TriggerSmootherModulationCubic, StartSlopeIsTheLastRangesChangeAndTheGlidesEndIsKept)
{
    const auto transport = at48k();
    MonoPort lane;
    TriggerSmootherModulationCubic smoother (testRoot(), lane, transport);
    const int n = smoother.getTransitionLength();

    lane.setConstant (-0.012f);
    smoother.process (64, true, 0);

    // A range ramping by 0.001 per sample up to 0.5: its change, 0.512, is the glide's start slope m0.
    std::vector<float> ramp (512);
    for (int i = 0; i < 512; ++i)
        ramp[static_cast<std::size_t> (i)] = -0.012f + 0.001f * static_cast<float> (i + 1);
    fill (lane, ramp);
    smoother.process (512, true, 0);
    EXPECT_NEAR (smoother.getLastStep(), 0.512f, 1e-5f);

    // Towards 0.8 with no end slope: D = 0.3, A = (0.512 + 0.3) / 2 = 0.406 = s0; b = 3D - 2 s0 = 0.088.
    smoother.trigger ({ 0.8f, 0.0f });
    std::vector<float> next (512);
    for (int i = 0; i < 512; ++i)
        next[static_cast<std::size_t> (i)] = 0.5f + 0.001f * static_cast<float> (i + 1);
    fill (lane, next);
    smoother.process (512, true, 0);
    const auto coefficients = smoother.getCoefficients();
    EXPECT_NEAR (coefficients.c, 0.406f, 1e-5f);
    EXPECT_NEAR (coefficients.b, 0.088f, 1e-5f);
    EXPECT_NEAR (coefficients.a, 0.406f - 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ (coefficients.d, 0.5f);

    // After the glide the lane passes unchanged, and the smoother keeps the glide's final sample and change.
    for (int i = n; i < 512; ++i)
        ASSERT_EQ (lane[i], next[static_cast<std::size_t> (i)]) << i;
    EXPECT_FLOAT_EQ (smoother.getLastOutput(), lane[n - 1]);
    EXPECT_FLOAT_EQ (smoother.getLastStep(), lane[n - 1] - lane[n - 2]);
}

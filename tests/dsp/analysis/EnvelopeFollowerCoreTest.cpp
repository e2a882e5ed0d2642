#include "dsp/analysis/EnvelopeFollowerCore.h"
#include "../DspTestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** A core of type C with its settings and ports, run one block at a time on a constant stereo level. */
template <typename C>
struct CoreRig
{
    explicit CoreRig (double sampleRate = 48000.0, float attackSeconds = 0.01f, float releaseSeconds = 0.1f)
        : attack (attackSeconds)
        , release (releaseSeconds)
    {
        threshold.setConstant (0.0f);
        slope.setConstant (1.0f);
        EnvelopeFollowerCore::Ports ports;
        ports.input = &input;
        ports.output = &output;
        ports.attack = &attack;
        ports.hold = &hold;
        ports.release = &release;
        ports.threshold = &threshold;
        ports.slope = &slope;
        ports.autoRelease = &autoRelease;
        core = std::make_unique<C> (testRoot(), ports, sampleRate);
    }

    /** count samples of a constant level on both channels; returns the last output. */
    float run (float level, int count)
    {
        float last = 0.0f;
        while (count > 0)
        {
            const int n = std::min (512, count);
            std::fill_n (input.getChannel (0), n, level);
            std::fill_n (input.getChannel (1), n, -level);
            input.setVarying (true);
            core->process (n);
            last = output[n - 1];
            count -= n;
        }
        return last;
    }

    float attack, hold = 0.0f, release;
    bool autoRelease = false;
    StereoPort input;
    MonoPort output, threshold, slope;
    std::unique_ptr<C> core;
};
} // namespace

TEST (EnvelopeFollowerCore, CoefficientsLeaveTheirFractionAfterTheirTime)
{
    CoreRig<EnvelopeFollowerCoreAnalog> analog (48000.0, 0.01f, 0.1f);
    EXPECT_NEAR (analog.core->getAttackCoefficient(), 0.0022883f, 1.0e-6f);
    EXPECT_NEAR (analog.core->getLongReleaseCoefficient(), 3.2727e-5f, 1.0e-8f);
    // 2^(K / 6): a third remains after the release time.
    EXPECT_NEAR (std::pow (1.0f - analog.core->getReleaseCoefficient(), 4800.0f), 0.3333f, 1.0e-3f);

    CoreRig<EnvelopeFollowerCoreProportional> proportional (48000.0, 0.01f, 0.1f);
    using P = EnvelopeFollowerCoreProportional;
    EXPECT_NEAR (proportional.core->getCoefficient (P::fastAttack), 0.07993f, 1.0e-5f);
    EXPECT_NEAR (proportional.core->getCoefficient (P::smoothing), 0.0020805f, 1.0e-6f);
    // 2^(K / 3), about 0.135, remains after each time.
    EXPECT_NEAR (std::pow (1.0f - proportional.core->getCoefficient (P::attack), 480.0f), 0.1353f, 1.0e-3f);
    EXPECT_NEAR (std::pow (1.0f - proportional.core->getCoefficient (P::fastRelease), 1200.0f), 0.1353f, 1.0e-3f);
    EXPECT_NEAR (std::pow (1.0f - proportional.core->getCoefficient (P::slowRelease), 28800.0f), 0.1353f, 1.0e-3f);
}

TEST (EnvelopeFollowerCore, AZeroAttackTimeKeepsTheAnalogCoefficientAndJumpsTheProportionalOne)
{
    CoreRig<EnvelopeFollowerCoreAnalog> analog;
    const auto before = analog.core->getAttackCoefficient();
    analog.attack = 0.0f;
    analog.run (0.5f, 16);
    EXPECT_FLOAT_EQ (analog.core->getAttackCoefficient(), before);

    CoreRig<EnvelopeFollowerCoreProportional> proportional;
    proportional.attack = 0.0f;
    EXPECT_FLOAT_EQ (proportional.run (0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ (proportional.core->getCoefficient (EnvelopeFollowerCoreProportional::attack), 1.0f);
}

TEST (EnvelopeFollowerCore, ProportionalStepRisesHoldsAndReleasesOnItsTimes)
{
    // 10 ms attack, 50 ms hold, 100 ms release at 48 kHz on a step of 0.8.
    CoreRig<EnvelopeFollowerCoreProportional> rig (48000.0, 0.01f, 0.1f);
    rig.hold = 0.05f;
    const auto fraction = std::exp2 (EnvelopeFollowerCoreProportional::k / 3.0f);

    EXPECT_NEAR (rig.run (0.8f, 480), 0.8f * (1.0f - fraction), 2.0e-3f);
    const auto top = rig.run (0.8f, 48000 - 480);
    EXPECT_NEAR (top, 0.8f, 1.0e-4f);

    // During the hold the held maximum keeps the envelope at the top, apart from the release of equal values.
    ASSERT_NE (rig.core->getHoldWindow(), nullptr);
    EXPECT_GE (rig.core->getHoldWindow()->getCapacity(), static_cast<int> (0.51f * 48000.0f));
    const auto held = rig.run (0.0f, 2400);
    EXPECT_GT (held, 0.5f * top);
    // Then it falls by the release: 13.5 % after 100 ms.
    const auto start = rig.run (0.0f, 1);
    EXPECT_NEAR (rig.run (0.0f, 4800) / start, fraction, 2.0e-3f);
    EXPECT_FALSE (rig.core->isSilent());
    rig.run (0.0f, 48000);
    EXPECT_TRUE (rig.core->isSilent());
}

TEST (EnvelopeFollowerCore, AnalogStaysSilentBelowItsThresholdAndReducesAboveIt)
{
    CoreRig<EnvelopeFollowerCoreAnalog> rig (48000.0, 0.01f, 0.1f);
    rig.threshold.setConstant (-60.0f);
    rig.slope.setConstant (0.5f);
    EXPECT_NEAR (rig.run (0.0f, 4800), 0.0f, 1.0e-5f);
    EXPECT_TRUE (rig.core->isSilent());

    // A steady full-scale tone settles below the knee output, short of the level above the threshold.
    float last = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 480; ++i)
            rig.input.getChannel (0)[i] = rig.input.getChannel (1)[i] = std::sin (0.3f * (float) (block * 480 + i));
        rig.input.setVarying (true);
        rig.core->process (480);
        last = rig.output[479];
    }
    EXPECT_GT (last, 10.0f);
    EXPECT_LT (last, 30.0f);
    EXPECT_FALSE (rig.core->isSilent());

    // The sign follows the slope's.
    rig.slope.setConstant (-0.5f);
    EXPECT_LT (rig.run (0.5f, 16), 0.0f);
}

TEST (EnvelopeFollowerCore, SwitchingAutoReleaseOnDoesNotMoveTheAnalogOutput)
{
    CoreRig<EnvelopeFollowerCoreAnalog> rig (48000.0, 0.001f, 0.05f);
    rig.threshold.setConstant (-60.0f);
    const auto level = rig.run (0.5f, 9600);
    ASSERT_GT (level, 1.0f);
    rig.autoRelease = true;
    EXPECT_NEAR (rig.run (0.5f, 1), level, 0.05f * level);
}

TEST (EnvelopeFollowerCore, AHoldOfAQuarterSecondKeepsASpikeForItsLast11026Samples)
{
    // At 44.1 kHz a hold of 0.25 s takes the maximum over the last 11,026 values. With an instant attack the
    // envelope returns to the held spike after every release step, so pairs of outputs show the held value.
    CoreRig<EnvelopeFollowerCoreProportional> rig (44100.0, 0.0f, 0.1f);
    rig.hold = 0.25f;
    rig.run (1.0f, 1);
    float previous = 1.0f;
    int lastHeld = 0;
    for (int i = 1; i < 11100; ++i)
    {
        const auto out = rig.run (0.0f, 1);
        if (std::max (out, previous) == 1.0f)
            lastHeld = i;
        previous = out;
    }
    EXPECT_EQ (lastHeld, 11025);
}

TEST (EnvelopeFollowerCore, HoldBelowOneSampleUsesNoWindowAndClearTailStartsAnEmptyOne)
{
    CoreRig<EnvelopeFollowerCoreProportional> rig;
    rig.hold = 0.5f / 48000.0f;
    rig.run (0.5f, 100);
    EXPECT_EQ (rig.core->getHoldWindow(), nullptr);

    rig.hold = 0.1f;
    rig.attack = 0.0f;
    rig.run (1.0f, 100);
    ASSERT_NE (rig.core->getHoldWindow(), nullptr);
    rig.core->clearTail();
    EXPECT_EQ (rig.core->getHoldWindow(), nullptr);
    rig.core->reset();
    EXPECT_FLOAT_EQ (rig.run (0.25f, 1), 0.25f); // the old 1.0 is gone from the new window
}

TEST (EnvelopeFollowerCore, ProportionalReleaseCoefficientsComeFromTheReleaseItsQuarterAndHalfASecondMore)
{
    // Coefficient of a time t at 48 kHz: 1 - 2^((K / 3) / (t x 48000)), K = -8.653334.
    const auto coefficientOf = [] (float seconds)
    { return 1.0f - std::exp2 ((-8.653334f / 3.0f) / (seconds * 48000.0f)); };
    struct Case
    {
        float release, fast, slow;
    };
    using P = EnvelopeFollowerCoreProportional;
    for (const auto& c : { Case{ 0.002f, 0.001f, 0.502f }, Case{ 0.1f, 0.025f, 0.6f }, Case{ 1.0f, 0.25f, 1.5f } })
    {
        SCOPED_TRACE (c.release);
        CoreRig<P> rig (48000.0, 0.01f, c.release);
        EXPECT_NEAR (rig.core->getCoefficient (P::release), coefficientOf (c.release), 1.0e-6f);
        EXPECT_NEAR (rig.core->getCoefficient (P::fastRelease), coefficientOf (c.fast), 1.0e-6f);
        EXPECT_NEAR (rig.core->getCoefficient (P::slowRelease), coefficientOf (c.slow), 1.0e-6f);
    }
}

namespace
{
/** The analog detector's arithmetic sample by sample in double precision, from its definition: the fed-back input
    gain, the 2 Hz high-pass, the level above the threshold, the soft knee, the cube-law attack and the two
    releases. */
struct AnalogReference
{
    static double softClip (double u)
    {
        u = std::clamp (u, -3.0, 3.0);
        return u * (27.0 + u * u) / (27.0 + 9.0 * u * u);
    }

    double step (double e, double held, double fallCoefficient) const
    {
        const auto d = held - e;
        const auto w = std::max (0.0, std::clamp (softClip (0.002 * d * d * d), -1.0, 1.0));
        return e + attack * w * d - fallCoefficient * e;
    }

    double process (double left, double right, double threshold, double slope)
    {
        const auto gain = std::exp2 ((-0.02 * level - 90.0 - threshold) / 6.0);
        double peak = 0.0;
        const double in[2] = { left, right };
        for (int c = 0; c < 2; ++c)
        {
            const auto x = gain * in[c];
            const auto v = (x - s[c]) * b;
            const auto y = s[c] + v;
            s[c] = y + v;
            peak = std::max (peak, std::abs (x - y));
        }
        const auto above = 6.0 * std::log2 (std::max (1.0 / 32768.0, peak)) + 90.0;
        const auto a = above * std::abs (slope) + 1.0e-7;
        const auto knee = a - 0.5 * std::clamp (softClip (2.0 * a), -1.0, 1.0);
        envelope1 = step (envelope1, knee, release);
        if (autoRelease)
        {
            envelope2 = step (envelope2, knee, longRelease);
            level = 0.5 * (envelope1 + envelope2);
        }
        else
        {
            level = envelope1;
        }
        return std::copysign (std::abs (level), slope);
    }

    double b = 0.0, attack = 0.0, release = 0.0, longRelease = 0.0;
    bool autoRelease = false;
    double level = 0.0, envelope1 = 0.0, envelope2 = 0.0, s[2]{};
};
} // namespace

TEST (EnvelopeFollowerCore, AnalogFollowsItsArithmeticFromSilenceToFarAboveFullScale)
{
    // Bursts from silence to +30 dB above full scale, under constant and per-sample thresholds and slopes, in
    // blocks of uneven length, with and without auto release: every output sample stays within a thousandth of a
    // decibel of the detector's arithmetic carried out in double precision. The shortest attack moves the level by
    // tens of decibels within a sample, where the detector cannot take its level from the sample before.
    struct Setting
    {
        float attackSeconds;
        bool autoRelease;
    };
    for (const auto [attackSeconds, autoRelease] :
         { Setting{ 0.002f, false }, Setting{ 0.002f, true }, Setting{ 0.00001f, false }, Setting{ 0.00001f, true } })
    {
        SCOPED_TRACE (autoRelease ? "auto release" : "plain release");
        SCOPED_TRACE (attackSeconds);
        CoreRig<EnvelopeFollowerCoreAnalog> rig (48000.0, attackSeconds, 0.05f);
        rig.autoRelease = autoRelease;
        AnalogReference reference;
        const auto k = std::tan (3.14159265358979 * 2.0 / 48000.0);
        reference.b = k / (1.0 + k);
        reference.autoRelease = autoRelease;

        juce::Random random (3);
        double worst = 0.0;
        float loudest = 0.0f;
        int position = 0;
        for (int block = 0; block < 240; ++block)
        {
            const int n = 1 + (block * 173) % 512;
            const float amplitudes[] = { 0.0f, 0.01f, 0.5f, 1.0f, 30.0f };
            const auto amplitude = amplitudes[(block / 12) % 5];
            const bool varyingPorts = block % 3 == 1;
            for (int i = 0; i < n; ++i)
            {
                const auto tone = std::sin (0.05f * (float) (position + i));
                rig.input.getChannel (0)[i] = amplitude * tone + 0.1f * amplitude * (random.nextFloat() - 0.5f);
                rig.input.getChannel (1)[i] = -0.7f * amplitude * tone + 0.2f; // with an offset the high-pass removes
                rig.threshold[i] = varyingPorts ? -60.0f + 40.0f * (float) i / 512.0f : -40.0f;
                rig.slope[i] = varyingPorts ? 0.2f + 0.79f * (float) i / 512.0f : 0.75f;
            }
            rig.input.setVarying (true);
            rig.threshold.setVarying (varyingPorts);
            rig.slope.setVarying (varyingPorts);
            rig.core->process (n);

            auto& core = static_cast<EnvelopeFollowerCoreAnalog&> (*rig.core);
            reference.attack = core.getAttackCoefficient();
            reference.release = core.getReleaseCoefficient();
            reference.longRelease = core.getLongReleaseCoefficient();
            for (int i = 0; i < n; ++i)
            {
                const auto expected = reference.process (rig.input.getChannel (0)[i],
                                                         rig.input.getChannel (1)[i],
                                                         rig.threshold[varyingPorts ? i : 0],
                                                         rig.slope[varyingPorts ? i : 0]);
                worst = std::max (worst, std::abs (rig.output[i] - expected));
                loudest = std::max (loudest, rig.output[i]);
            }
            position += n;
        }
        EXPECT_LT (worst, 1.0e-3);
        // The run reaches deep gain reduction, so the comparison covers the knee's straight part and large levels.
        EXPECT_GT (loudest, 40.0f);
    }
}

TEST (EnvelopeFollowerCore, AnalogCoresSteppedTogetherEachFollowTheirOwnArithmetic)
{
    // Three cores of different settings stepped side by side, on inputs that take every path of the detector: a
    // tone with noise, bursts from silence to far above full scale, and a direct offset with a small tone riding on
    // it (where the high-pass leaves little of the input, and the level's step weighs most). Each core stays within
    // a thousandth of a decibel of its own arithmetic in double precision.
    struct Setting
    {
        float attack, release;
        bool autoRelease;
        float threshold, slope;
    };
    const Setting settings[] = { { 0.0002f, 0.05f, true, -30.0f, 0.75f },
                                 { 0.002f, 0.2f, false, -50.0f, 0.99f },
                                 { 0.00001f, 0.01f, true, -10.0f, 0.3f } };
    std::vector<std::unique_ptr<CoreRig<EnvelopeFollowerCoreAnalog>>> rigs;
    AnalogReference references[3];
    const auto k = std::tan (3.14159265358979 * 2.0 / 48000.0);
    for (int r = 0; r < 3; ++r)
    {
        rigs.push_back (
            std::make_unique<CoreRig<EnvelopeFollowerCoreAnalog>> (48000.0, settings[r].attack, settings[r].release));
        rigs.back()->autoRelease = settings[r].autoRelease;
        references[r].b = k / (1.0 + k);
        references[r].autoRelease = settings[r].autoRelease;
    }

    juce::Random random (7);
    double worst[3]{};
    int position = 0;
    for (int block = 0; block < 300; ++block)
    {
        const int n = 1 + (block * 211) % 512;
        const int kind = (block / 10) % 4;
        for (int r = 0; r < 3; ++r)
        {
            auto& rig = *rigs[(size_t) r];
            for (int i = 0; i < n; ++i)
            {
                const auto tone = std::sin ((0.02f + 0.01f * (float) r) * (float) (position + i));
                float left = 0.0f, right = 0.0f;
                if (kind == 0)
                {
                    left = 0.5f * tone + 0.05f * (random.nextFloat() - 0.5f);
                    right = -0.4f * tone;
                }
                else if (kind == 1)
                {
                    left = right = (i / 64) % 2 == 0 ? 30.0f * tone : 0.0f;
                }
                else if (kind == 2)
                {
                    left = 0.8f + 0.01f * tone;
                    right = 0.8f - 0.02f * tone;
                }
                rig.input.getChannel (0)[i] = left;
                rig.input.getChannel (1)[i] = right;
                rig.threshold[i] = r == 1 ? settings[r].threshold + 20.0f * (float) i / 512.0f : settings[r].threshold;
                rig.slope[i] = settings[r].slope;
            }
            rig.input.setVarying (true);
            rig.threshold.setVarying (r == 1);
            rig.slope.setVarying (false);
        }
        EnvelopeFollowerCoreAnalog* cores[3];
        for (int r = 0; r < 3; ++r)
            cores[r] = static_cast<EnvelopeFollowerCoreAnalog*> (rigs[(size_t) r]->core.get());
        EnvelopeFollowerCoreAnalog::processTogether (cores, nullptr, 3, n);

        for (int r = 0; r < 3; ++r)
        {
            auto& rig = *rigs[(size_t) r];
            references[r].attack = cores[r]->getAttackCoefficient();
            references[r].release = cores[r]->getReleaseCoefficient();
            references[r].longRelease = cores[r]->getLongReleaseCoefficient();
            for (int i = 0; i < n; ++i)
            {
                const auto expected = references[r].process (rig.input.getChannel (0)[i],
                                                             rig.input.getChannel (1)[i],
                                                             rig.threshold[r == 1 ? i : 0],
                                                             rig.slope[0]);
                worst[r] = std::max (worst[r], std::abs (rig.output[i] - expected));
            }
        }
        position += n;
    }
    for (int r = 0; r < 3; ++r)
        EXPECT_LT (worst[r], 1.0e-3) << "core " << r;
}

TEST (EnvelopeFollowerCore, AnalogTakesTheLouderChannelWhicheverItIs)
{
    // The detector reads the louder of its two channels: with the channels swapped a core gives the same output bit
    // for bit, at a slow attack and at the shortest one (where bursts move the level by tens of decibels within a
    // sample), while the loud channel drives it deep into gain reduction and the other stays far below.
    for (const auto attackSeconds : { 0.002f, 0.00001f })
    {
        SCOPED_TRACE (attackSeconds);
        CoreRig<EnvelopeFollowerCoreAnalog> straight (48000.0, attackSeconds, 0.05f);
        CoreRig<EnvelopeFollowerCoreAnalog> swapped (48000.0, attackSeconds, 0.05f);
        for (auto* rig : { &straight, &swapped })
        {
            rig->threshold.setConstant (-40.0f);
            rig->slope.setConstant (0.75f);
        }
        juce::Random random (5);
        float deepest = 0.0f;
        for (int block = 0; block < 60; ++block)
        {
            const int n = 1 + (block * 131) % 512;
            const float loudness = (block / 6) % 2 == 0 ? 0.0f : 2.0f; // silence, then bursts
            for (int i = 0; i < n; ++i)
            {
                const float loud = loudness * (random.nextFloat() - 0.5f);
                const float quiet = 0.002f * std::sin (0.01f * (float) i) + 0.003f;
                straight.input.getChannel (0)[i] = swapped.input.getChannel (1)[i] = loud;
                straight.input.getChannel (1)[i] = swapped.input.getChannel (0)[i] = quiet;
            }
            for (auto* rig : { &straight, &swapped })
            {
                rig->input.setVarying (true);
                rig->core->process (n);
            }
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (straight.output[i], swapped.output[i]) << "block " << block << ", sample " << i;
            deepest = std::max (deepest, straight.output[n - 1]);
        }
        EXPECT_GT (deepest, 20.0f);
    }
}

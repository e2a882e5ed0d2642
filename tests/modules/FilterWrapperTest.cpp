#include "FilterEngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace FilterEngineTestSignals;

namespace
{
constexpr double engineRate = 48000.0;
constexpr double cutoffHz = 659.2551; // cutoff value 0.5

/** Steady-state gain in dB of a filter type for a small sine (1.5 s, the last half second measured). */
double measuredGain (int type, float resonance, double frequency)
{
    FilterEngineRig rig (engineRate);
    rig.setType (type);
    rig.resonance.setConstant (resonance);
    const auto input = sine (frequency, engineRate, 72000, 0.001f);
    const auto output = rig.run (input);
    return gainDb (input, output, frequency, engineRate, 24000);
}

std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    std::vector<float> samples ((std::size_t) length);
    for (auto& s : samples)
        s = distribution (generator);
    return samples;
}

using Complex = std::complex<double>;

/** The analog prototype of every clean and warm type at resonance 0, s normalised to the cutoff. */
Complex prototype (int type, Complex s)
{
    auto twoPole = [] (Complex z, double damping) { return z * z + damping * z + 1.0; };
    const double cleanDamping = 2.0;                                              // R = 1
    const double secondStage = 2.0 * ((1.0 - std::cbrt (0.2)) * 0.9975 + 0.0025); // fixed resonance 0.2
    const double notchDamping = 2.0 * 0.0025;                                     // notch at resonance 0
    const double warm = 2.0 - 2.0 * std::cbrt (0.01f) * 0.9662288;                // 2 - k' at rest
    const double warmNotch = 2.0 - 1.999 * 0.9662288;

    const Complex lp = 1.0 / twoPole (s, cleanDamping);
    const Complex hp = s * s / twoPole (s, cleanDamping);
    const Complex bp = s / twoPole (s, cleanDamping);
    const Complex notch = (s * s + 1.0) / twoPole (s, notchDamping);
    switch (type)
    {
        case 1:
            return 1.0 / (1.0 + s);
        case 2:
            return lp;
        case 3:
            return 1.0 / twoPole (s, warm);
        case 4:
            return lp / twoPole (s, secondStage);
        case 5:
            return 1.0 / (twoPole (s, warm) * twoPole (s, warm));
        case 6:
            return s / (1.0 + s);
        case 7:
            return hp;
        case 8:
            return s * s / twoPole (s, warm);
        case 9:
            return hp * s * s / twoPole (s, secondStage);
        case 10:
            return s * s * s * s / (twoPole (s, warm) * twoPole (s, warm));
        case 11:
            return bp;
        case 12:
            return s / twoPole (s, warm);
        case 13:
            return bp * s / twoPole (s, secondStage);
        case 14:
            return s * s / (twoPole (s, warm) * twoPole (s, warm));
        case 15:
            return notch;
        case 16:
            return (s * s + 1.0) / twoPole (s, warmNotch);
        case 17:
            return notch * notch;
        case 18:
            return (s * s + 1.0) * (s * s + 1.0) / (twoPole (s, warmNotch) * twoPole (s, warmNotch));
        case 19:
            return 1.0 + bp;
        case 20:
            return 1.0 + 2.0 * bp * s / twoPole (s, secondStage);
        default:
            return 1.0;
    }
}
} // namespace

TEST (FilterWrapper, FiguresAtTheCutoffMatchTheFilterLaws)
{
    struct Case
    {
        int type;
        float resonance;
        double expectedDb;
    };
    const Case cases[] = {
        { 1, 0.0f, -3.0103 },                                          // one-pole at its corner
        { 2, 0.0f, -6.0206 },                                          // two poles, damping 2
        { 19, 0.0f, 20.0 * std::log10 (1.5) },                         // input plus half of it
        { 3, 0.0f, -20.0 * std::log10 (2.0 - 0.4308869 * 0.9662288) }, // warm: 1 / (2 - k')
    };
    for (const auto& c : cases)
        EXPECT_NEAR (measuredGain (c.type, c.resonance, cutoffHz), c.expectedDb, 0.1) << "type " << c.type;

    EXPECT_LT (measuredGain (15, 1.0f, cutoffHz), -40.0) << "widest clean notch at its centre";
}

TEST (FilterWrapper, EveryFilterTypeFollowsItsPrototypeAroundTheCutoff)
{
    const double warpedCutoff = std::tan (std::numbers::pi * cutoffHz / (2.0 * engineRate));
    for (int type = 1; type <= 20; ++type)
        for (double frequency : { cutoffHz * 0.5, cutoffHz * 2.0 })
        {
            const Complex s (0.0, std::tan (std::numbers::pi * frequency / (2.0 * engineRate)) / warpedCutoff);
            const double expected = 20.0 * std::log10 (std::abs (prototype (type, s)));
            // The models step twice on each held sample. The warm high-pass passes the held signal's image at
            // fs - f, which folds back onto f, and the peak cascade adds a band-pass that lags the dry path by
            // the hold: both depart from the analog prototype by a few tenths of a decibel.
            const bool holdShows = type == 8 || type == 10 || type == 20;
            EXPECT_NEAR (measuredGain (type, 0.0f, frequency), expected, holdShows ? 0.7 : 0.2)
                << "type " << type << " at " << frequency << " Hz";
        }
}

TEST (FilterWrapper, DirectCurrentPassesLowPassesAndPeakUnchanged)
{
    for (int type : { 1, 2, 19 })
    {
        FilterEngineRig rig (engineRate);
        rig.setType (type);
        const auto output = rig.run (std::vector<float> (48000, 0.25f));
        EXPECT_NEAR (output.back(), 0.25f, 1.0e-5f) << "type " << type;
    }
}

TEST (FilterWrapper, TypesOutsideTheTableLeaveTheChunkBitIdentical)
{
    const auto input = noise (512, 1);
    for (int type : { 0, 31, -1, 1000 })
    {
        FilterEngineRig rig (engineRate);
        rig.setType (type);
        EXPECT_EQ (rig.run (input), input) << "type " << type;
    }
}

TEST (FilterWrapper, ConstantChunkIsExpandedAndMarkedVaryingEvenWhenEmpty)
{
    FilterEngineRig rig (engineRate);
    rig.setType (2);
    rig.audio.setConstant (0.0f);
    rig.audio.getChannel (0)[0] = 0.5f;
    rig.audio.getChannel (1)[0] = -0.5f;
    rig.wrapper->process (0);
    EXPECT_TRUE (rig.audio.isVarying());

    rig.audio.setConstant (0.0f);
    rig.audio.getChannel (0)[0] = 0.5f;
    rig.audio.getChannel (1)[0] = -0.5f;
    rig.wrapper->process (64);
    EXPECT_TRUE (rig.audio.isVarying());
    EXPECT_GT (rig.audio.getChannel (0)[63], 0.0f);
    EXPECT_LT (rig.audio.getChannel (1)[63], 0.0f);
}

TEST (FilterWrapper, TwentyFourDecibelTypesAreTwoStagesOfTheirTwelveDecibelType)
{
    struct Case
    {
        int cascade;
        int single;
        float secondStageResonance; // the port value the second single stage needs
    };
    // The clean low-, high- and band-pass cascade into a second stage of fixed resonance 0.2; the clean notch into one
    // that follows the band's resonance.
    const Case cases[] = { { 4, 2, 0.2f }, { 9, 7, 0.2f }, { 13, 11, 0.2f }, { 17, 15, 0.2f } };
    const auto input = noise (2048, 2);
    for (const auto& c : cases)
    {
        FilterEngineRig cascade (engineRate), first (engineRate), second (engineRate);
        for (auto* rig : { &cascade, &first, &second })
            rig->resonance.setConstant (c.secondStageResonance);
        cascade.setType (c.cascade);
        first.setType (c.single);
        second.setType (c.single);
        EXPECT_EQ (cascade.run (input), second.run (first.run (input))) << "type " << c.cascade;
    }
}

TEST (FilterWrapper, ChunkingAndLinkedOffsetDoNotChangeTheOutput)
{
    for (int type = 1; type <= 30; ++type)
        for (bool varyingPorts : { false, true })
        {
            FilterEngineRig whole (engineRate), halves (engineRate), varyingOffset (engineRate);
            for (auto* rig : { &whole, &halves, &varyingOffset })
            {
                rig->setType (type);
                if (varyingPorts)
                {
                    rig->cutoff.setVarying (true);
                    rig->resonance.setVarying (true);
                    for (int i = 0; i < 512; ++i)
                    {
                        rig->cutoff[i] = 0.3f + 0.4f * (float) i / 512.0f;
                        rig->resonance[i] = 0.6f * (float) i / 512.0f;
                    }
                }
                else
                {
                    rig->resonance.setConstant (0.4f);
                }
            }
            varyingOffset.stereoOffset.setVarying (true);
            for (int i = 0; i < 512; ++i)
                varyingOffset.stereoOffset[i] = 0.5f;

            const auto input = noise (512, 3);
            const auto expected = whole.run (input, 512);
            if (! varyingPorts) // a varying port would be read from element 0 again in the second half
            {
                EXPECT_EQ (halves.run (input, 256), expected) << "type " << type;
            }
            EXPECT_EQ (varyingOffset.run (input, 512), expected) << "type " << type << (varyingPorts ? " varying" : "");
        }
}

TEST (FilterWrapper, ResetReturnsEveryModelToItsFreshState)
{
    const auto input = noise (1024, 4);
    for (int type = 1; type <= 30; ++type)
    {
        FilterEngineRig used (engineRate), fresh (engineRate);
        for (auto* rig : { &used, &fresh })
        {
            rig->setType (type);
            rig->resonance.setConstant (0.7f);
        }
        used.run (input);
        used.wrapper->reset();
        EXPECT_EQ (used.run (input), fresh.run (input)) << "type " << type;
    }
}

TEST (FilterWrapper, SwitchingTypesContinuesTheSharedModelState)
{
    // Low-pass then high-pass of the one-pole: the high-pass is the input minus the continued low-pass.
    const auto input = noise (1024, 5);
    const std::vector<float> first (input.begin(), input.begin() + 512), second (input.begin() + 512, input.end());
    FilterEngineRig switching (engineRate), lowPass (engineRate);
    lowPass.setType (1);
    lowPass.run (first);
    const auto continued = lowPass.run (second);

    switching.setType (1);
    switching.run (first);
    switching.setType (6);
    const auto highPass = switching.run (second);
    for (std::size_t i = 0; i < second.size(); ++i)
        EXPECT_NEAR (highPass[i], second[i] - continued[i], 1.0e-6f);
}

TEST (FilterWrapper, SecondWarmStageRunsWithItsTypesResonanceScale)
{
    FilterEngineRig rig (engineRate);
    const auto input = noise (64, 6);
    const std::pair<int, float> cases[] = { { 5, 0.278f }, { 18, 1.0f }, { 10, 0.278f }, { 14, 0.278f }, { 18, 1.0f } };
    for (const auto& [type, scale] : cases)
    {
        rig.setType (type);
        rig.run (input);
        EXPECT_FLOAT_EQ (rig.wrapper->getKorg (1).getResonanceScale(), scale) << "type " << type;
        EXPECT_FLOAT_EQ (rig.wrapper->getKorg (0).getResonanceScale(), 1.0f);
    }
}

TEST (FilterWrapper, CleanModelsSpreadTheCutoffByTheStereoOffset)
{
    FilterEngineRig rig (engineRate);
    rig.setType (2);
    rig.cutoff.setConstant (0.9f);
    rig.stereoOffset.setConstant (1.0f);
    rig.run (noise (16, 7));
    const double phi = rig.filterMath->getW0();
    auto& chamberlin = rig.wrapper->getChamberlin (0);
    EXPECT_EQ (chamberlin.getLeftCoefficient(), FilterLaws::halfAngleCoefficient (1.0f, phi));
    EXPECT_EQ (chamberlin.getRightCoefficient(), FilterLaws::halfAngleCoefficient (0.9f - 0.5f, phi)); // about 0.4

    rig.stereoOffset.setConstant (0.75f); // spread 0.125
    rig.cutoff.setConstant (0.5f);
    rig.run (noise (16, 7));
    EXPECT_EQ (chamberlin.getLeftCoefficient(), FilterLaws::halfAngleCoefficient (0.625f, phi));
    EXPECT_EQ (chamberlin.getRightCoefficient(), FilterLaws::halfAngleCoefficient (0.375f, phi));
}

TEST (FilterWrapper, OnePoleResonanceIsLimitedToItsRangeAndStaysStable)
{
    const auto input = sine (cutoffHz, engineRate, 48000, 0.5f);
    FilterEngineRig full (engineRate), beyond (engineRate);
    full.setType (1);
    beyond.setType (1);
    full.resonance.setConstant (1.0f);
    beyond.resonance.setConstant (2.0f);
    const auto output = full.run (input);
    EXPECT_EQ (beyond.run (input), output);
    for (float s : output)
        ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 50.0f);
}

TEST (FilterWrapper, StateVariableDampingAndSaturationLaws)
{
    EXPECT_FLOAT_EQ (Chamberlin12Db::damping (0.0f, false), 1.0f);
    EXPECT_FLOAT_EQ (Chamberlin12Db::damping (1.0f, false), 0.0025f);
    EXPECT_FLOAT_EQ (Chamberlin12Db::damping (0.0f, true), 0.0025f);
    EXPECT_FLOAT_EQ (Chamberlin12Db::damping (1.0f, true), 1.0f);
    EXPECT_NEAR (Chamberlin12Db::damping (0.5f, false), 0.20828f, 1.0e-5f);
    EXPECT_NEAR (Chamberlin12Db::damping (0.5f, true), 0.20828f, 1.0e-5f);
    EXPECT_FLOAT_EQ (Chamberlin12Db::damping (-3.0f, false), 1.0f);
    EXPECT_FLOAT_EQ (Chamberlin12Db::damping (7.0f, false), 0.0025f);

    EXPECT_EQ (Chamberlin12Db::saturation (0.0f), 1.0f);
    EXPECT_NEAR (Chamberlin12Db::saturation (2.0f), 1.2222f, 1.0e-4f);
    EXPECT_FLOAT_EQ (Chamberlin12Db::saturation (6.0f), 5.0f / 3.0f);
    EXPECT_FLOAT_EQ (Chamberlin12Db::saturation (-8.0f), 1.75f);
}

// The state-variable step solves its loop with one division; each step must still follow the loop equation with the
// saturation law, h = ((a - 2K) s1 + (x - s2)) / (2 g K + l), K = saturation (band-pass), both inside the curve and
// where loud signals take the band-pass state beyond it. Each step is checked from the state the step itself left.
TEST (FilterWrapper, StateVariableStepFollowsItsLoopEquationInsideAndBeyondTheCurve)
{
    int beyond = 0;
    for (float g : { 0.01f, 0.3f, 2.5f })
        for (float r : { 0.0025f, 0.2f, 1.0f })
        {
            Chamberlin12Db::Channel state;
            for (int i = 0; i < 400; ++i)
            {
                const float x = 40.0f * std::sin (0.05f * (float) i) * (i % 7 == 0 ? -1.0f : 1.0f);
                const double k = Chamberlin12Db::saturation (state.bp);
                const double a = 2.0 - g - 2.0 * r;
                const double l = (double) g * g + (2.0 * r - 2.0) * g + 1.0;
                const double h = ((a - 2.0 * k) * state.s1 + (x - state.s2)) / (2.0 * g * k + l);
                const double p = state.s1 + g * h;
                beyond += std::abs (state.bp) > 6.0f;
                Chamberlin12Db::subStep (x, g, r, state);
                const double scale = 1.0 + std::abs (h);
                ASSERT_NEAR (state.hp, h, 2.0e-5 * scale) << "g " << g << " r " << r << " step " << i;
                ASSERT_NEAR (state.bp, p, 2.0e-5 * (1.0 + std::abs (p))) << "g " << g << " r " << r << " step " << i;
            }
        }
    EXPECT_GT (beyond, 100) << "the signal must take the band-pass state beyond the curve";
}

// The one-pole's resonant loop is solved with one division as well; each step must follow the loop equation with the
// saturation sigma = ((2 t - d) / 2 + d) / d of the state difference d (t the rational tanh of d / 2 limited to +-3;
// 1 at d = 0), u = (x + sigma k a) / (1 + m k sigma), inside the curve and beyond it.
TEST (FilterWrapper, OnePoleStepFollowsItsLoopEquationInsideAndBeyondTheCurve)
{
    int beyond = 0;
    for (float g : { 0.01f, 0.3f, 2.5f })
        for (float k : { 0.0f, 1.0f, 1.995f })
        {
            ResonantOnePole::Channel state;
            for (int i = 0; i < 400; ++i)
            {
                const float x = 40.0f * std::sin (0.05f * (float) i) * (i % 7 == 0 ? -1.0f : 1.0f);
                const double d = (double) state.s2 - state.s1;
                double sigma = 1.0;
                if (d != 0.0)
                {
                    const double v = std::clamp (0.5 * d, -3.0, 3.0);
                    const double t = std::clamp ((v * v + 27.0) * v / (9.0 * v * v + 27.0), -1.0, 1.0);
                    sigma = ((2.0 * t - d) * 0.5 + d) / d;
                }
                const double l = 1.0 / (g + 1.0);
                const double a = (l - g * l * l) * state.s1 - state.s2 * l;
                const double m = (double) g * g * l * l - g * l;
                const double u = (x + sigma * k * a) / (1.0 + m * k * sigma);
                const double y1 = (g * u + state.s1) * l;
                const double s1 = (u - y1) * 2.0 * g + state.s1;
                beyond += std::abs (d) > 6.0;
                ResonantOnePole::subStep (x, g, k, state);
                // Near full feedback the loop is ill-conditioned: single precision alone strays by 2e-5 there.
                ASSERT_NEAR (state.s1, s1, 1.0e-4 * (1.0 + std::abs (s1))) << "g " << g << " k " << k << " step " << i;
            }
        }
    EXPECT_GT (beyond, 100) << "the signal must take the state difference beyond the curve";
}

TEST (FilterWrapper, SilenceStaysSilentThroughEveryType)
{
    for (int type = 1; type <= 30; ++type)
    {
        FilterEngineRig rig (engineRate);
        rig.setType (type);
        rig.resonance.setConstant (0.5f);
        const auto output = rig.run (std::vector<float> (2048, 0.0f));
        EXPECT_EQ (output, std::vector<float> (2048, 0.0f)) << "type " << type;
    }
}

TEST (FilterWrapper, WarmCascadeEqualsItsStagesRunOneAfterTheOther)
{
    struct Case
    {
        int type;
        Korg<double>::Response response;
        float scale;
    };
    using Response = Korg<double>::Response;
    const Case cases[] = { { 5, Response::lowPass, 0.278f },
                           { 10, Response::highPass, 0.278f },
                           { 14, Response::bandPass, 0.278f },
                           { 18, Response::notch, 1.0f } };
    const auto input = noise (1536, 9);
    for (const auto& c : cases)
        for (bool varying : { false, true })
        {
            FilterEngineRig cascade (engineRate), stages (engineRate);
            for (auto* rig : { &cascade, &stages })
            {
                rig->resonance.setConstant (0.9f);
                rig->stereoOffset.setConstant (0.7f);
                rig->play();
                rig->safeResonance.set (false);
                if (varying)
                {
                    rig->cutoff.setVarying (true);
                    for (int i = 0; i < 512; ++i)
                        rig->cutoff[i] = 0.4f + 0.3f * (float) i / 512.0f;
                }
            }
            cascade.setType (c.type);
            const auto expected = cascade.run (input);

            std::vector<float> output (input.size());
            for (std::size_t start = 0; start < input.size(); start += 512)
            {
                stages.audio.setVarying (true);
                for (int i = 0; i < 512; ++i)
                    stages.audio.getChannel (0)[i] = stages.audio.getChannel (1)[i] = input[start + (std::size_t) i];
                auto runStage = [&] (Korg<double>& stage)
                {
                    switch (c.response)
                    {
                        case Response::lowPass:
                            stage.runLowPass (512);
                            break;
                        case Response::highPass:
                            stage.runHighPass (512);
                            break;
                        case Response::bandPass:
                            stage.runBandPass (512);
                            break;
                        case Response::notch:
                            stage.runNotch (512);
                            break;
                    }
                };
                runStage (stages.wrapper->getKorg (0));
                stages.wrapper->getKorg (1).setResonanceScale (c.scale);
                runStage (stages.wrapper->getKorg (1));
                std::copy_n (stages.audio.getChannel (0), 512, output.begin() + (std::ptrdiff_t) start);
            }
            EXPECT_EQ (output, expected) << "type " << c.type << (varying ? ", varying cutoff" : "");
        }
}

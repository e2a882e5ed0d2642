#include "FilterEngineRig.h"
#include "modules/filter/FilterStreamAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace FilterEngineTestSignals;

namespace
{
constexpr double kernelsTestRate = 48000.0;

std::vector<float> noiseSignal (int length, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples ((std::size_t) length);
    for (auto& s : samples)
        s = distribution (generator);
    return samples;
}

void runKernel (FilterWrapper& wrapper, int factor, int count)
{
    if (factor == 2)
        wrapper.processMode2 (count);
    else
        wrapper.processMode4 (count);
}

/** Runs a stream with `factor` samples per control value through the rig's stream kernel, `frames` control values
    per call (the lanes as they are set); the right channel is `right` (filtered in place) or a copy of the left. */
std::vector<float> runStream (
    FilterEngineRig& rig, int factor, const std::vector<float>& input, int frames, std::vector<float>* right = nullptr)
{
    std::vector<float> output (input.size());
    const auto perCall = (std::size_t) (frames * factor);
    for (std::size_t start = 0; start < input.size(); start += perCall)
    {
        const auto n = std::min (perCall, input.size() - start);
        rig.audio.setVarying (true);
        for (std::size_t i = 0; i < n; ++i)
        {
            rig.audio.getChannel (0)[i] = input[start + i];
            rig.audio.getChannel (1)[i] = right != nullptr ? (*right)[start + i] : input[start + i];
        }
        runKernel (*rig.wrapper, factor, (int) n / factor);
        for (std::size_t i = 0; i < n; ++i)
        {
            output[start + i] = rig.audio.getChannel (0)[i];
            if (right != nullptr)
                (*right)[start + i] = rig.audio.getChannel (1)[i];
        }
    }
    return output;
}

/** Every value repeated `factor` times: a stream whose control values each hold one input sample. */
std::vector<float> held (const std::vector<float>& input, int factor)
{
    std::vector<float> stream;
    for (float x : input)
        stream.insert (stream.end(), (std::size_t) factor, x);
    return stream;
}

void setVaryingLane (MonoPort& lane, float start, float step)
{
    lane.setVarying (true);
    for (int i = 0; i < maxBlockSize; ++i)
        lane[i] = start + step * (float) i;
}

struct ModelRecords
{
    std::vector<double> values;

    explicit ModelRecords (FilterWrapper& wrapper)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& onePole = wrapper.getResonantOnePole().getChannel (channel);
            values.insert (values.end(), { onePole.s1, onePole.s2, onePole.s3 });
            for (int stage = 0; stage < 3; ++stage)
            {
                const auto& clean = wrapper.getChamberlin (stage).getChannel (channel);
                values.insert (values.end(), { clean.hp, clean.bp, clean.lp, clean.s1, clean.s2 });
            }
            for (int stage = 0; stage < 2; ++stage)
                values.insert (
                    values.end(),
                    { wrapper.getKorg (stage).getState (channel, 0), wrapper.getKorg (stage).getState (channel, 1) });
            const auto& chain = wrapper.getPhaser().getChain (channel);
            values.insert (values.end(), std::begin (chain.states), std::end (chain.states));
            values.push_back (chain.previousOutput);
        }
        for (int stage = 0; stage < 2; ++stage)
            values.push_back (wrapper.getKorg (stage).getNoiseSeed());
    }
};

/** The rig's warm settings and filter type, for an adapter that brings its own lanes and block. */
FilterWrapperParameters adapterSettings (FilterEngineRig& rig)
{
    FilterWrapperParameters settings;
    settings.safeResonance = &rig.safeResonance;
    settings.drive = &rig.drive;
    settings.clippingCurve = &rig.clippingCurve;
    settings.filterType = &rig.type;
    return settings;
}

std::uint32_t noiseAfter (int ticks)
{
    std::uint32_t state = 0x8da2537cu;
    for (int i = 0; i < ticks; ++i)
        state = state * 214013u + 2531011u;
    return state;
}
} // namespace

// Two stream samples per control value, both holding the control value's input: every clean and warm single stage
// ends with the records of the standard kernel, whose two updates per sample run on the held input; low-pass,
// band-pass, peak and the warm responses write the standard output on the second sample, the clean high-pass and
// notch have it as the mean of the pair.
TEST (FilterStreamKernels, HeldTwoSampleStreamTwinsTheStandardKernel)
{
    enum class Twin
    {
        second,
        mean
    };
    const struct
    {
        int type;
        Twin twin;
    } cases[] = { { 1, Twin::second },  { 6, Twin::second },  { 2, Twin::second }, { 11, Twin::second },
                  { 19, Twin::second }, { 7, Twin::mean },    { 15, Twin::mean },  { 3, Twin::second },
                  { 8, Twin::second },  { 12, Twin::second }, { 16, Twin::second } };
    const auto input = noiseSignal (1500, 7);
    auto rightInput = noiseSignal (1500, 8);

    for (const auto& c : cases)
        for (const bool spread : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "type " << c.type << (spread ? " spread" : " linked"));
            FilterEngineRig standard (kernelsTestRate), stream (kernelsTestRate);
            for (auto* rig : { &standard, &stream })
            {
                rig->setType (c.type);
                setVaryingLane (rig->cutoff, 0.3f, 0.001f);
                setVaryingLane (rig->resonance, 0.2f, 0.0015f);
                if (spread)
                    rig->stereoOffset.setConstant (0.8f);
            }

            auto standardRight = rightInput;
            const auto expected = standard.run (input, 200, &standardRight);
            auto streamRight = held (rightInput, 2);
            const auto actual = runStream (stream, 2, held (input, 2), 200, &streamRight);

            int mismatches = 0;
            for (std::size_t j = 0; j < input.size(); ++j)
            {
                const float left =
                    c.twin == Twin::second ? actual[2 * j + 1] : (actual[2 * j] + actual[2 * j + 1]) * 0.5f;
                const float right = c.twin == Twin::second ? streamRight[2 * j + 1]
                                                           : (streamRight[2 * j] + streamRight[2 * j + 1]) * 0.5f;
                mismatches += (left != expected[j]) + (right != standardRight[j]);
            }
            EXPECT_EQ (mismatches, 0);

            auto standardRecords = ModelRecords (*standard.wrapper).values;
            auto streamRecords = ModelRecords (*stream.wrapper).values;
            // The warm stage draws a noise value per stream sample, twice as many as the standard kernel.
            const bool warm = c.type == 3 || c.type == 8 || c.type == 12 || c.type == 16;
            if (warm)
            {
                EXPECT_EQ (stream.wrapper->getKorg (0).getNoiseSeed(), noiseAfter (2 * (int) input.size()));
                standardRecords.pop_back();
                standardRecords.pop_back();
                streamRecords.pop_back();
                streamRecords.pop_back();
            }
            EXPECT_EQ (standardRecords, streamRecords);
        }
}

// Both stream kernels warp the cutoff for their own rate, so four samples per value at the host rate are the two
// samples per value of a host running twice as fast, sample for sample, for every type but the flanger (whose
// lines and damping belong to the host rate).
TEST (FilterStreamKernels, FourSampleStreamIsTheTwoSampleStreamAtTwiceTheRate)
{
    const auto input = noiseSignal (4096, 11);
    for (int type = 1; type <= 28; ++type)
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        FilterEngineRig four (kernelsTestRate), two (2.0 * kernelsTestRate);
        for (auto* rig : { &four, &two })
        {
            rig->setType (type);
            rig->cutoff.setConstant (0.55f);
            rig->stereoOffset.setConstant (0.7f);
            rig->resonance.setConstant (0.6f);
        }
        auto fourRight = noiseSignal (4096, 12);
        auto twoRight = fourRight;
        EXPECT_EQ (runStream (four, 4, input, 128, &fourRight), runStream (two, 2, input, 256, &twoRight));
        EXPECT_EQ (fourRight, twoRight);
    }
}

// The phaser's all-pass coefficient divides the angle by the stream factor, after its limit of 0.4999 pi.
TEST (FilterStreamKernels, PhaserCoefficientsForEachStreamFactor)
{
    const struct
    {
        int factor;
        float cutoff;
        float offset;
        float left;
        float right;
    } cases[] = {
        { 2, 0.0f, 0.5f, -0.99865f, -0.99865f },   { 2, 1.0f, 0.5f, -0.09531f, -0.09531f },
        { 4, 0.0f, 0.5f, -0.999326f, -0.999326f }, { 4, 0.5f, 0.5f, -0.978655f, -0.978655f },
        { 4, 1.0f, 0.5f, -0.471041f, -0.471041f }, { 4, 3.0f, 0.5f, -0.414306f, -0.414306f },
        { 4, 0.5f, 1.0f, -0.471041f, -0.999326f }, { 4, 0.5f, 0.0f, -0.999326f, -0.471041f },
    };
    for (const auto& c : cases)
        for (int type : { 21, 28 })
        {
            SCOPED_TRACE (testing::Message() << "factor " << c.factor << " cutoff " << c.cutoff << " type " << type);
            FilterEngineRig rig (kernelsTestRate);
            rig.setType (type);
            rig.cutoff.setConstant (c.cutoff);
            rig.stereoOffset.setConstant (c.offset);
            runKernel (*rig.wrapper, c.factor, 0); // constant lanes are mapped even without a control value
            EXPECT_NEAR (rig.wrapper->getPhaser().getLeftCoefficient(), c.left, 6e-6f);
            EXPECT_NEAR (rig.wrapper->getPhaser().getRightCoefficient(), c.right, 6e-6f);
        }
}

// Coefficients, damping, feedback and glide that the stream kernels write for constant lanes.
TEST (FilterStreamKernels, MappedFiguresOfTheStreamKernels)
{
    {
        // Four samples per value: g = tan (pi f / 4 fs).
        FilterEngineRig rig (44100.0);
        rig.setType (2);
        for (const auto& [cutoff, g] : { std::pair{ 0.0f, 0.0003669f }, std::pair{ 1.0f, 0.3944f } })
        {
            rig.cutoff.setConstant (cutoff);
            rig.wrapper->processMode4 (0);
            EXPECT_NEAR (rig.wrapper->getChamberlin (0).getLeftCoefficient(), g, g * 2e-4f);
        }
    }

    const struct
    {
        int type;
        int stage;
        float resonance;
        float damping;
    } dampings[] = { { 11, 0, 0.5f, 0.20828f }, { 11, 0, 0.0f, 1.0f },    { 11, 0, 1.0f, 0.0025f },
                     { 15, 0, 0.0f, 0.0025f },  { 15, 0, 1.0f, 1.0f },    { 13, 1, 1.0f, 0.41665849f },
                     { 17, 2, 0.0f, 0.0025f },  { 19, 0, 0.5f, 0.20828f } };
    for (int factor : { 2, 4 })
        for (const auto& d : dampings)
        {
            FilterEngineRig rig (kernelsTestRate);
            rig.setType (d.type);
            rig.resonance.setConstant (d.resonance);
            rig.audio.setConstant (0.0f);
            runKernel (*rig.wrapper, factor, 1);
            EXPECT_NEAR (rig.wrapper->getChamberlin (d.stage).getDamping(), d.damping, 1e-5f)
                << "factor " << factor << " type " << d.type << " resonance " << d.resonance;
        }

    // Warm feedback k by law and curve (hard = any curve but 0), and the notch's law running the other way.
    const struct
    {
        int type;
        float resonance;
        bool curve0;
        bool safe;
        double k;
    } feedbacks[] = {
        { 12, 0.0f, false, false, 0.430887 },  { 12, 0.25f, false, false, 1.272396 },
        { 12, 0.5f, false, false, 1.592680 },  { 12, 0.5f, true, false, 1.592891 },
        { 12, 0.75f, false, false, 1.820425 }, { 12, 0.75f, true, false, 1.830849 },
        { 12, 1.0f, false, false, 2.069 },     { 12, 1.0f, true, false, 2.166 },
        { 12, 1.0f, false, true, 1.999164 },   { 12, 1.0f, true, true, 2.069076 },
        { 3, 1.0f, false, true, 1.999164 },    { 8, 1.0f, true, false, 2.166 },
        { 16, 0.0f, false, false, 1.999 },     { 16, 0.25f, true, true, 1.732051 },
        { 16, 0.5f, false, false, 1.414214 },  { 16, 0.75f, false, true, 1.0 },
        { 16, 1.0f, true, false, 0.0 },
    };
    for (int factor : { 2, 4 })
        for (const auto& f : feedbacks)
        {
            FilterEngineRig rig (kernelsTestRate);
            rig.play();
            rig.setType (f.type);
            rig.safeResonance.set (f.safe);
            rig.clippingCurve.set (static_cast<KorgClippingCurve> (f.curve0 ? 0 : 1));
            rig.resonance.setConstant (f.resonance);
            runKernel (*rig.wrapper, factor, 0);
            EXPECT_NEAR (rig.wrapper->getKorg (0).getFeedback(), f.k, 2e-6)
                << "factor " << factor << " type " << f.type << " resonance " << f.resonance;
        }

    // Second stage of the 24 dB band-pass: resonance scale 0.278.
    {
        FilterEngineRig rig (kernelsTestRate);
        rig.play();
        rig.setType (14);
        rig.safeResonance.set (false);
        rig.clippingCurve.set (static_cast<KorgClippingCurve> (0));
        rig.resonance.setConstant (1.0f);
        rig.wrapper->processMode2 (0);
        EXPECT_FLOAT_EQ (rig.wrapper->getKorg (1).getResonanceScale(), 0.278f);
        EXPECT_NEAR (rig.wrapper->getKorg (1).getFeedback(), 1.316507, 2e-6);
    }

    // The drive glide keeps the coefficient of the host rate.
    for (const auto& [sampleRate, coefficient] : { std::pair{ 44100.0, 0.0016318f }, std::pair{ 48000.0, 0.0014993f } })
        for (int factor : { 2, 4 })
        {
            FilterEngineRig rig (sampleRate);
            rig.setType (12);
            runKernel (*rig.wrapper, factor, 0);
            EXPECT_NEAR (rig.wrapper->getKorg (0).getDriveSmoothing(), coefficient, 2e-7f);
        }
}

// The curve gains and the state-variable saturation the stream steps share with the standard kernel.
TEST (FilterStreamKernels, CurveAndSaturationGains)
{
    // Hard curve as the clipped value x h (x), soft curve as its gain h (x), x = s2 + 0.08.
    const struct
    {
        bool curve0;
        double x;
        double expected;
    } curves[] = { { false, 0.5, 0.5 },        { false, 0.8, 0.8 },      { false, 1.0, 0.9 },
                   { false, -2.0, -0.971429 }, { true, 0.0, 0.968754 },  { true, 0.08, 0.966229 },
                   { true, 2.5, 0.329737 },    { true, -2.5, 0.329737 }, { true, 0.5 / 1.2, 0.452564 / 0.5 } };
    for (const auto& c : curves)
    {
        const double gain = Korg<double>::clippingGain (c.curve0, c.x);
        EXPECT_NEAR (c.curve0 ? gain : c.x * gain, c.expected, 2e-6) << "curve " << (c.curve0 ? 0 : 1) << " at " << c.x;
    }

    const std::pair<float, float> saturations[] = { { 0.0f, 1.0f },     { 1.0f, 1.0684f }, { 2.0f, 1.2222f },
                                                    { -2.0f, 1.2222f }, { 6.0f, 1.6667f }, { 10.0f, 1.8f } };
    for (const auto& [bp, gain] : saturations)
        EXPECT_NEAR (Chamberlin12Db::saturation (bp), gain, 1e-4f) << "band-pass " << bp;
}

// Each stream sample draws one noise value and takes one glide step; the glide loads its target on the first.
TEST (FilterStreamKernels, NoiseAndGlideAdvanceOncePerStreamSample)
{
    EXPECT_EQ (noiseAfter (1), 0x6fe0944fu);
    EXPECT_EQ (noiseAfter (2), 0x14d6ddd6u);
    EXPECT_EQ (noiseAfter (3), 0x6e10dd41u);

    for (int factor : { 2, 4 })
        for (int type : { 3, 5, 12, 16 })
        {
            FilterEngineRig rig (kernelsTestRate);
            rig.setType (type);
            rig.audio.setConstant (0.0f);
            runKernel (*rig.wrapper, factor, 3);
            EXPECT_EQ (rig.wrapper->getKorg (0).getNoiseSeed(), noiseAfter (3 * factor)) << "type " << type;
            EXPECT_EQ (rig.wrapper->getKorg (1).getNoiseSeed(), noiseAfter (type == 5 ? 3 * factor : 0));
            // Default drive 0.182575 on the soft curve: the glide starts at its target and stays there.
            EXPECT_NEAR (rig.wrapper->getKorg (0).getDriveStage (2), 1.01667f, 1e-5f);
        }

    // A new drive target: after one stream sample of a fresh stage the glide holds the old target, then each
    // stream sample moves stage 1 by the coefficient times its distance.
    FilterEngineRig rig (kernelsTestRate);
    rig.setType (3);
    rig.audio.setConstant (0.0f);
    rig.wrapper->processMode2 (1);
    const float start = rig.wrapper->getKorg (0).getDriveStage (0);
    rig.drive.set (1.0f);
    rig.audio.setConstant (0.0f);
    rig.wrapper->processMode2 (1);
    const float c = rig.wrapper->getKorg (0).getDriveSmoothing();
    float stage1 = start;
    for (int i = 0; i < 2; ++i)
        stage1 = (16.0f - stage1) * c + stage1;
    EXPECT_EQ (rig.wrapper->getKorg (0).getDriveStage (0), stage1);
}

// Gains at the cutoff (659.26 Hz at cutoff 0.5) of a sine sampled at the stream's rate, through the adapter.
TEST (FilterStreamKernels, StreamResponsesAtTheCutoff)
{
    const struct
    {
        int type;
        int curve;
        double gain;
    } cases[] = { { 2, 1, 0.5 },    { 11, 1, 0.5 },   { 19, 1, 1.5 },   { 1, 1, std::sqrt (0.5) },
                  { 3, 1, 0.6373 }, { 3, 0, 0.6314 }, { 12, 1, 0.637 }, { 12, 0, 0.631 } };
    const double cutoffHz = 659.2551;
    for (int factor : { 2, 4 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "factor " << factor << " type " << c.type << " curve " << c.curve);
            FilterEngineRig rig (kernelsTestRate);
            rig.setType (c.type);
            rig.clippingCurve.set (static_cast<KorgClippingCurve> (c.curve));
            FilterStreamAdapter adapter (rig.root.get(), adapterSettings (rig));

            const double streamRate = kernelsTestRate * factor;
            auto left = sine (cutoffHz, streamRate, (int) streamRate, 0.001f);
            auto right = left;
            const auto input = left;
            for (std::size_t start = 0; start < left.size(); start += 512 * (std::size_t) factor)
                adapter.process (factor,
                                 rig.cutoff,
                                 rig.stereoOffset,
                                 rig.resonance,
                                 left.data() + start,
                                 right.data() + start,
                                 (int) std::min<std::size_t> (512, (left.size() - start) / (std::size_t) factor));
            const double measured =
                std::pow (10.0, gainDb (input, left, cutoffHz, streamRate, (int) streamRate / 3) / 20.0);
            EXPECT_NEAR (measured, c.gain, 0.004 * c.gain);
        }
}

// With safe resonance on, or the transport stopped, silence stays silence at full resonance (the soft curve's safe
// feedback passes its dither threshold, so its output stays at the dither's floor); with both off the warm stages
// start to oscillate from silence on the dither.
TEST (FilterStreamKernels, WarmSelfOscillationFollowsTheResonanceLaw)
{
    const struct
    {
        bool safe;
        bool playing;
        bool oscillates;
    } laws[] = { { true, true, false }, { false, false, false }, { false, true, true } };
    const std::vector<float> silence (96000, 0.0f);
    for (int factor : { 2, 4 })
        for (int type : { 3, 12 })
            for (int curve : { 0, 1 })
                for (const auto& law : laws)
                {
                    SCOPED_TRACE (testing::Message() << "factor " << factor << " type " << type << " curve " << curve
                                                     << " safe " << law.safe << " playing " << law.playing);
                    FilterEngineRig rig (kernelsTestRate);
                    if (law.playing)
                        rig.play();
                    rig.setType (type);
                    rig.safeResonance.set (law.safe);
                    rig.clippingCurve.set (static_cast<KorgClippingCurve> (curve));
                    rig.resonance.setConstant (1.0f);
                    const auto output = runStream (rig, factor, silence, 512 / factor);
                    float peak = 0.0f;
                    for (float x : output)
                        peak = std::max (peak, std::abs (x));
                    if (law.oscillates)
                        EXPECT_GT (peak, 0.05f);
                    else if (curve == 0)
                        EXPECT_LT (peak, 1.0e-9f);
                    else
                        EXPECT_EQ (peak, 0.0f);
                }
}

// The block contract of both stream kernels, for every type and every count from 0 to 512: the kernel writes the
// first factor x count samples of each channel and nothing else; a count that does not fit, or a type outside the
// table, leaves the block and every model as they were.
TEST (FilterStreamKernels, KernelsWriteOnlyTheirStreamForEveryCount)
{
    constexpr float sentinel = 1234.5f;
    for (int factor : { 2, 4 })
        for (int type = -1; type <= 31; ++type)
        {
            FilterEngineRig rig (kernelsTestRate);
            rig.play();
            rig.setType (type);
            setVaryingLane (rig.cutoff, 0.1f, 0.0015f);
            setVaryingLane (rig.stereoOffset, 0.2f, 0.001f);
            setVaryingLane (rig.resonance, 0.0f, 0.002f);
            for (int count = 0; count <= maxBlockSize; ++count)
            {
                const int length = count * factor;
                const bool untouched = count > maxBlockSize / factor || type < 1 || type > 30;
                auto handedOver = [length] (int channel, int i)
                { return i < length ? 0.25f * std::sin (0.01f * (float) (i + channel * 7)) : sentinel; };
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < maxBlockSize; ++i)
                        rig.audio.getChannel (channel)[i] = handedOver (channel, i);
                rig.audio.setVarying (true);
                const ModelRecords before (*rig.wrapper);
                runKernel (*rig.wrapper, factor, count);

                int changed = 0;
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = untouched ? 0 : length; i < maxBlockSize; ++i)
                        changed += rig.audio.getChannel (channel)[i] != handedOver (channel, i);
                ASSERT_EQ (changed, 0) << "factor " << factor << " type " << type << " count " << count;
                if (untouched)
                {
                    ASSERT_EQ (before.values, ModelRecords (*rig.wrapper).values)
                        << "type " << type << " count " << count;
                }
            }
        }
}

TEST (FilterStreamKernels, ConstantBlocksAreFilteredAsTheirValueAtEveryStreamSample)
{
    for (int factor : { 2, 4 })
        for (int type : { 1, 4, 5, 12, 17, 20, 26, 29 })
        {
            SCOPED_TRACE (testing::Message() << "factor " << factor << " type " << type);
            FilterEngineRig constant (kernelsTestRate), expanded (kernelsTestRate);
            for (auto* rig : { &constant, &expanded })
            {
                rig->setType (type);
                rig->resonance.setConstant (0.5f);
                rig->stereoOffset.setConstant (0.6f);
            }
            const int count = 100;
            constant.audio.getChannel (0)[0] = 0.3f;
            constant.audio.getChannel (1)[0] = -0.2f;
            constant.audio.setVarying (false);
            expanded.audio.setVarying (true);
            for (int i = 0; i < count * factor; ++i)
            {
                expanded.audio.getChannel (0)[i] = 0.3f;
                expanded.audio.getChannel (1)[i] = -0.2f;
            }
            runKernel (*constant.wrapper, factor, count);
            runKernel (*expanded.wrapper, factor, count);
            EXPECT_TRUE (constant.audio.isVarying());
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (0,
                           std::memcmp (constant.audio.getChannel (channel),
                                        expanded.audio.getChannel (channel),
                                        sizeof (float) * (std::size_t) (count * factor)));
        }

    // Count 0 changes no sample and no record, but still marks a constant block varying.
    FilterEngineRig rig (kernelsTestRate);
    rig.setType (3);
    rig.audio.setConstant (0.5f);
    const ModelRecords before (*rig.wrapper);
    rig.wrapper->processMode4 (0);
    EXPECT_TRUE (rig.audio.isVarying());
    EXPECT_EQ (rig.audio.getChannel (0)[0], 0.5f);
    EXPECT_EQ (before.values, ModelRecords (*rig.wrapper).values);
}

// A cutoff step between control values i and i + 1 first reaches stream sample factor x (i + 1).
TEST (FilterStreamKernels, ControlValuesApplyToTheirOwnStreamSamples)
{
    for (int factor : { 2, 4 })
        for (int type : { 1, 2, 3, 21, 29 })
        {
            FilterEngineRig steady (kernelsTestRate), stepped (kernelsTestRate);
            for (auto* rig : { &steady, &stepped })
            {
                rig->setType (type);
                setVaryingLane (rig->cutoff, 0.4f, 0.0f);
            }
            stepped.cutoff[10] = 0.9f;
            const auto input = noiseSignal (16 * factor, 3);
            const auto a = runStream (steady, factor, input, 16);
            const auto b = runStream (stepped, factor, input, 16);
            int firstDifference = -1;
            for (std::size_t i = 0; i < a.size() && firstDifference < 0; ++i)
                if (a[i] != b[i])
                    firstDifference = (int) i;
            EXPECT_EQ (firstDifference, 10 * factor) << "factor " << factor << " type " << type;
        }
}

// The flanger counts its delays in stream samples and stops them two short of its line's end.
TEST (FilterStreamKernels, FlangerDelaysCountStreamSamplesWithinTheLine)
{
    const struct
    {
        double sampleRate;
        int factor;
        float cutoff;
        float delay;
    } cases[] = { { 48000.0, 2, 0.5f, 145.6189f }, { 48000.0, 4, 0.5f, 291.2378f }, { 48000.0, 2, 0.0f, 4094.0f },
                  { 44100.0, 2, 0.0f, 4094.0f },   { 48000.0, 4, 0.1f, 4094.0f },   { 96000.0, 2, 0.0f, 8190.0f } };
    for (const auto& c : cases)
    {
        FilterEngineRig rig (c.sampleRate);
        rig.setType (29);
        rig.cutoff.setConstant (c.cutoff);
        runKernel (*rig.wrapper, c.factor, 0);
        EXPECT_NEAR (rig.wrapper->getCombFilter().getDelay (0), c.delay, 1e-3f);
        EXPECT_NEAR (rig.wrapper->getCombFilter().getDelay (1), c.delay, 1e-3f);
    }
}

// The adapter cuts a long stream into calls that fit the block; how the stream is cut does not change it.
TEST (FilterStreamAdapter, LongStreamsMatchAnyCuttingIntoCalls)
{
    for (int factor : { 2, 4 })
        for (int type : { 4, 10, 18, 24, 30 })
        {
            SCOPED_TRACE (testing::Message() << "factor " << factor << " type " << type);
            FilterEngineRig rig (kernelsTestRate), reference (kernelsTestRate);
            for (auto* r : { &rig, &reference })
            {
                r->setType (type);
                setVaryingLane (r->cutoff, 0.3f, 0.0f);
                r->resonance.setConstant (0.7f);
            }
            FilterStreamAdapter adapter (rig.root.get(), adapterSettings (rig));

            auto left = noiseSignal (512 * factor, 21);
            auto right = noiseSignal (512 * factor, 22);
            auto referenceRight = right;
            const auto expected = runStream (reference, factor, left, 50, &referenceRight);
            adapter.process (factor, rig.cutoff, rig.stereoOffset, rig.resonance, left.data(), right.data(), 512);
            EXPECT_EQ (left, expected);
            EXPECT_EQ (right, referenceRight);
        }
}

// A varying stereo offset that holds 0.5 everywhere takes the per-channel path and gives what the linked path gives.
TEST (FilterStreamKernels, VaryingOffsetOfOneHalfMatchesTheLinkedPath)
{
    const auto input = noiseSignal (2048, 31);
    for (int factor : { 2, 4 })
        for (int type = 1; type <= 30; ++type)
        {
            FilterEngineRig linked (kernelsTestRate), perChannel (kernelsTestRate);
            for (auto* rig : { &linked, &perChannel })
            {
                rig->setType (type);
                rig->resonance.setConstant (0.4f);
            }
            setVaryingLane (perChannel.stereoOffset, 0.5f, 0.0f);
            EXPECT_EQ (runStream (linked, factor, input, 512 / factor),
                       runStream (perChannel, factor, input, 512 / factor))
                << "factor " << factor << " type " << type;
        }
}

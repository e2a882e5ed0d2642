#include "FilterEngineRig.h"

#include <gtest/gtest.h>

using namespace FilterEngineTestSignals;

TEST (Phaser, FourStageMixCancelsWhereTheChainTurnsHalfACycle)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        double frequency;
        double lowestDb;
        double highestDb;
    };
    // At the cutoff each all-pass stage turns a quarter cycle, the chain a whole one: the mix passes. A quarter
    // of that angle per stage (273.2 Hz) and three quarters (1,586.8 Hz) put the chain in antiphase.
    const Case cases[] = { { 273.2, -1000.0, -60.0 }, { 1586.8, -1000.0, -60.0 }, { 659.2551, -0.1, 0.1 } };
    for (const auto& c : cases)
    {
        FilterEngineRig rig (rate);
        rig.setType (21);
        rig.resonance.setConstant (1.0f); // mode 1: no feedback
        const auto input = sine (c.frequency, rate, 96000, 0.25f);
        const auto output = rig.run (input);
        const double gain = gainDb (input, output, c.frequency, rate, 48000);
        EXPECT_GT (gain, c.lowestDb) << c.frequency;
        EXPECT_LT (gain, c.highestDb) << c.frequency;
    }
}

TEST (Phaser, CoefficientsAndFeedbackOfBothModes)
{
    const double phi = FilterLaws::baseFrequency * std::numbers::pi / 48000.0;
    EXPECT_NEAR (Phaser::allpassCoefficient (0.0f, phi), -0.9973f, 1.0e-4f);
    EXPECT_NEAR (Phaser::allpassCoefficient (2.0f, phi), 0.99937f, 1.0e-5f);
    EXPECT_NEAR (Phaser::allpassCoefficient (9.0f, phi), Phaser::allpassCoefficient (2.0f, phi), 1.0e-7f);

    EXPECT_FLOAT_EQ (Phaser::feedbackAmount (0.5f, 0), 0.495f);
    EXPECT_FLOAT_EQ (Phaser::feedbackAmount (0.5f, 1), 0.275f);
    EXPECT_FLOAT_EQ (Phaser::feedbackAmount (-1.0f, 1), 0.55f);
    EXPECT_FLOAT_EQ (Phaser::feedbackAmount (2.0f, 0), 0.99f);
    EXPECT_EQ (Phaser::feedbackGain (0.0f), 1.0f);
}

// The kernels compute both channels' coefficients together with an exponential of their own; the coefficients they
// store are the scalar law's to the bit, across the cutoff range and beyond it (where the angle's limits act), at
// each rate, stream factor and stereo spread, for constant values and for a swept cutoff.
TEST (Phaser, KernelCoefficientsAreTheScalarLawsBitForBit)
{
    for (double rate : { 22050.0, 48000.0, 192000.0 })
        for (int factor : { 1, 2, 4 })
            for (float offset : { 0.5f, 0.9f, 0.15f })
            {
                SCOPED_TRACE (testing::Message() << "rate " << rate << " factor " << factor << " offset " << offset);
                FilterEngineRig rig (rate);
                rig.setType (24);
                rig.stereoOffset.setConstant (offset);
                const double phi = rig.filterMath->getW0();
                const float warp = 1.0f / (float) factor;
                const float spread = FilterLaws::stereoSpread (offset);
                auto runCoefficients = [&] (int frames)
                {
                    if (factor == 1)
                        rig.wrapper->processMode0 (frames);
                    else
                        factor == 2 ? rig.wrapper->processMode2 (frames) : rig.wrapper->processMode4 (frames);
                };

                for (float cutoff : { -40.0f, -1.3f, -0.5f, 0.0f, 0.123f, 0.5f, 0.77f, 1.0f, 1.6f, 3.0f, 60.0f })
                {
                    rig.cutoff.setConstant (cutoff);
                    runCoefficients (0);
                    EXPECT_EQ (rig.wrapper->getPhaser().getLeftCoefficient(),
                               Phaser::allpassCoefficient (cutoff + spread, phi, warp))
                        << cutoff;
                    EXPECT_EQ (rig.wrapper->getPhaser().getRightCoefficient(),
                               Phaser::allpassCoefficient (cutoff - spread, phi, warp))
                        << cutoff;
                }

                // A swept cutoff: the coefficient left after each chunk is that of the chunk's last value.
                rig.cutoff.setVarying (true);
                const int frames = maxBlockSize / factor;
                for (int chunk = 0; chunk < 60; ++chunk)
                {
                    for (int i = 0; i < frames; ++i)
                        rig.cutoff[i] = -0.7f + 2.4f * (float) (chunk * frames + i) / (float) (60 * frames);
                    rig.audio.setConstant (0.0f);
                    runCoefficients (frames);
                    const float last = rig.cutoff[frames - 1];
                    ASSERT_EQ (rig.wrapper->getPhaser().getLeftCoefficient(),
                               Phaser::allpassCoefficient (last + spread, phi, warp))
                        << last;
                    ASSERT_EQ (rig.wrapper->getPhaser().getRightCoefficient(),
                               Phaser::allpassCoefficient (last - spread, phi, warp))
                        << last;
                }
            }
}

namespace
{
struct ChunkSettings
{
    int type;
    float cutoff, offset, resonance;
};

/** Plays samples start .. start + n - 1 of `input` through both rigs at the same settings: `held` with its ports
    constant, `stepped` with them expanded to the same value at every sample. */
void playOnConstantAndExpandedPorts (FilterEngineRig& held,
                                     FilterEngineRig& stepped,
                                     const ChunkSettings& settings,
                                     const std::vector<float> (&input)[2],
                                     std::size_t start,
                                     int n)
{
    for (auto* rig : { &held, &stepped })
    {
        rig->setType (settings.type);
        rig->cutoff.setConstant (settings.cutoff);
        rig->stereoOffset.setConstant (settings.offset);
        rig->resonance.setConstant (settings.resonance);
        rig->audio.setVarying (true);
        for (int c = 0; c < 2; ++c)
            std::copy_n (input[c].data() + start, n, rig->audio.getChannel (c));
    }
    for (auto* port : { &stepped.cutoff, &stepped.stereoOffset, &stepped.resonance })
        port->expand (n);
    held.wrapper->process (n);
    stepped.wrapper->process (n);
}
} // namespace

// On constant ports a chunk reads its cutoff, offset and feedback once and hands every sample those values; it must
// give what ports that vary with every value alike give, to the bit, for every chain length of both modes, linked and
// spread channels, and chunks of several lengths.
TEST (Phaser, ConstantPortsGiveTheSampleBySampleRunBitForBit)
{
    const int chunks[] = { 512, 37, 1, 300 };
    int length = 0;
    for (int n : chunks)
        length += n;
    const std::vector<float> input[2] = { sine (150.0, 48000.0, length, 1.5f), sine (1190.0, 48000.0, length, 0.7f) };
    for (int type = 21; type <= 28; ++type)
        for (float offset : { 0.5f, 0.8f })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << ", offset " << offset);
            FilterEngineRig held (48000.0), stepped (48000.0);
            std::size_t start = 0;
            int chunk = 0;
            for (int n : chunks)
            {
                playOnConstantAndExpandedPorts (held,
                                                stepped,
                                                { type, 0.3f + 0.1f * (float) chunk, offset, 0.9f - 0.2f * (float) chunk },
                                                input,
                                                start,
                                                n);

                const auto& constant = held.wrapper->getPhaser();
                const auto& own = stepped.wrapper->getPhaser();
                for (int c = 0; c < 2; ++c)
                {
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (held.audio.getChannel (c)[i], stepped.audio.getChannel (c)[i])
                            << "channel " << c << " sample " << start + (std::size_t) i;
                    for (int stage = 0; stage < 16; ++stage)
                        ASSERT_EQ (constant.getChain (c).states[stage], own.getChain (c).states[stage]);
                    ASSERT_EQ (constant.getChain (c).previousOutput, own.getChain (c).previousOutput);
                }
                ASSERT_EQ (constant.getLeftCoefficient(), own.getLeftCoefficient());
                ASSERT_EQ (constant.getRightCoefficient(), own.getRightCoefficient());
                ASSERT_EQ (constant.getFeedback(), own.getFeedback());
                start += (std::size_t) n;
                ++chunk;
            }
        }
}

TEST (Phaser, ShorterChainsLeaveTheLaterStagesAsTheyWere)
{
    FilterEngineRig rig (48000.0);
    rig.resonance.setConstant (0.5f);
    const auto input = sine (440.0, 48000.0, 512, 0.5f);
    rig.setType (28); // 16 stages
    rig.run (input);
    const auto before = rig.wrapper->getPhaser().getChain (0);
    rig.setType (25); // 4 stages
    rig.run (input);
    const auto& after = rig.wrapper->getPhaser().getChain (0);
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ (after.states[i], before.states[i]);
}

TEST (Flanger, ImpulseEchoesOnePeriodOfTheCutoffLater)
{
    FilterEngineRig rig (48000.0);
    rig.setType (29);
    std::vector<float> impulse (256, 0.0f);
    impulse[0] = 1.0f;
    const auto output = rig.run (impulse);

    EXPECT_FLOAT_EQ (output[0], 0.75f); // feedback 0: output gain 0.75, nothing in the line yet
    for (int i = 1; i < 72; ++i)
        ASSERT_EQ (output[(std::size_t) i], 0.0f) << i;
    // The delay 48,000 / 659.26 = 72.81 samples spreads the echo over samples 72 and 73; the line holds the
    // half-saturated impulse (0.8889), the 100 Hz damping takes little of it.
    EXPECT_GT (output[72], 0.05f);
    EXPECT_GT (output[73], 0.4f);
    EXPECT_NEAR (output[72] + output[73], 0.75f * 0.8888889f, 0.01f);
    EXPECT_NEAR (output[72] / output[73], 0.19f / 0.81f, 0.02f);
}

TEST (Flanger, NegativeFeedbackInvertsTheEcho)
{
    FilterEngineRig positive (48000.0), negative (48000.0);
    positive.setType (29);
    negative.setType (30);
    std::vector<float> impulse (128, 0.0f);
    impulse[0] = 1.0f;
    const auto a = positive.run (impulse);
    const auto b = negative.run (impulse);
    EXPECT_EQ (a[0], b[0]);
    EXPECT_FLOAT_EQ (a[73], -b[73]);
}

TEST (Flanger, LinesAreSizedForTheSampleRate)
{
    const std::pair<double, int> cases[] = { { 22050.0, 2048 },
                                             { 44100.0, 4096 },
                                             { 48000.0, 4096 },
                                             { 96000.0, 8192 },
                                             { 192000.0, 16384 } };
    FilterEngineRig rig (48000.0);
    rig.setType (29);
    rig.resonance.setConstant (1.0f);
    const auto& comb = rig.wrapper->getCombFilter();
    for (const auto& [sampleRate, size] : cases)
    {
        rig.run (sine (100.0, sampleRate, 1024, 0.5f)); // leaves content in the lines and the damping filters
        const auto damping = comb.getDamping (1);
        ASSERT_NE (damping.state, 0.0f);
        rig.setSampleRate (sampleRate);
        const auto& line = comb.getLine (0);
        EXPECT_EQ (line.size, size) << sampleRate;
        EXPECT_EQ (line.writePosition, 0);
        for (int i = 0; i < line.size; ++i)
            ASSERT_EQ (line.storage[i], 0.0f);
        // Only the lines are cleared: the damping values carry on until the owner's reset.
        EXPECT_EQ (comb.getDamping (1).delayed, damping.delayed) << sampleRate;
        EXPECT_EQ (comb.getDamping (1).low, damping.low) << sampleRate;
        EXPECT_EQ (comb.getDamping (1).state, damping.state) << sampleRate;
    }
}

TEST (Flanger, FeedbackAndDelaysFollowTheirPorts)
{
    FilterEngineRig rig (44100.0);
    rig.setType (29);
    rig.resonance.setConstant (1.0f);
    rig.cutoff.setConstant (0.0f);
    rig.run (std::vector<float> (16, 0.0f));
    auto& comb = rig.wrapper->getCombFilter();
    EXPECT_FLOAT_EQ (comb.getFeedbackGain(), 0.99f);
    EXPECT_NEAR (comb.getOutputGain(), 0.4304f, 1.0e-4f);
    EXPECT_NEAR (comb.getDelay (0), 2140.6f, 0.1f);
    EXPECT_NEAR (comb.getDampingCoefficient(), 0.0070735f, 1.0e-6f);

    rig.cutoff.setConstant (0.8f);
    rig.stereoOffset.setConstant (1.0f); // left 1.3 limited to 1, right 0.3
    rig.resonance.setConstant (-1.0f);
    rig.run (std::vector<float> (16, 0.0f));
    EXPECT_NEAR (comb.getDelay (0), 44100.0f / 21096.16f, 1.0e-3f);
    EXPECT_NEAR (comb.getDelay (1), 44100.0f / (20.60172f * std::pow (1024.0f, 0.3f)), 1.0e-2f);
    EXPECT_EQ (comb.getFeedbackGain(), 0.0f);
    EXPECT_FLOAT_EQ (comb.getOutputGain(), 0.75f);
}

TEST (Flanger, FullFeedbackRingsButStaysBounded)
{
    FilterEngineRig rig (48000.0);
    rig.setType (30);
    rig.resonance.setConstant (1.0f);
    const auto output = rig.run (sine (200.0, 48000.0, 96000, 1.0f));
    for (float s : output)
        ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 20.0f);
}

namespace
{
/** Sets a grouped band's ports and input for a chunk of n samples from `start` of `length`: band 0 sweeps its cutoff
    and feedback, band 1 holds them, band 2 moves its stereo offset. With `steps`, bands 0 and 2 hold each chunk's
    first values over the chunk instead (every port constant, a new value each chunk). */
void setGroupChunk (FilterEngineRig& rig,
                    int band,
                    std::size_t start,
                    int n,
                    int length,
                    const std::vector<float> (&input)[2],
                    bool steps = false)
{
    rig.cutoff.setConstant (0.45f);
    rig.resonance.setConstant (0.7f);
    rig.stereoOffset.setConstant (band == 1 ? 0.5f : 0.8f);
    for (int i = 0; i < (steps ? 1 : n); ++i)
    {
        const float t = (float) (start + (std::size_t) i) / (float) length;
        if (band == 0)
        {
            rig.cutoff[i] = 0.2f + 0.6f * t;
            rig.resonance[i] = 0.95f - 0.9f * t;
        }
        if (band == 2)
            rig.stereoOffset[i] = 0.1f + 0.8f * t;
    }
    rig.cutoff.setVarying (band == 0 && ! steps);
    rig.resonance.setVarying (band == 0 && ! steps);
    rig.stereoOffset.setVarying (band == 2 && ! steps);
    rig.audio.setVarying (true);
    for (int c = 0; c < 2; ++c)
        std::copy_n (input[c].data() + start, n, rig.audio.getChannel (c));
}
} // namespace

// The bands of a Liquid module step their phasers together: each band's output, chains and coefficients must be
// what its own run gives, to the bit, whatever mixes of swept and constant ports the bands bring, over chunks of
// several lengths, for two and three bands, both modes and every chain length.
TEST (Phaser, PhasersSteppedTogetherGiveEachPhasersOwnRunBitForBit)
{
    constexpr int length = 512 + 37 + 1 + 300;
    const int chunks[] = { 512, 37, 1, 300 };
    for (int count : { 2, 3 })
        for (int type : { 21, 22, 23, 24, 25, 26, 27, 28 })
        {
            SCOPED_TRACE (testing::Message() << count << " bands, type " << type);
            const int mode = type <= 24 ? 1 : 0;
            const int stages = 4 * ((type - 21) % 4 + 1);
            std::unique_ptr<FilterEngineRig> alone[3], together[3];
            std::vector<float> inputs[3][2];
            for (int b = 0; b < count; ++b)
            {
                for (auto* rig : { &alone[b], &together[b] })
                {
                    *rig = std::make_unique<FilterEngineRig> (48000.0);
                    (*rig)->setType (type);
                }
                for (int c = 0; c < 2; ++c)
                    inputs[b][c] = sine (150.0 * (b + 1) + 40.0 * c, 48000.0, length, 0.6f);
            }

            std::size_t start = 0;
            for (int n : chunks)
            {
                Phaser::BandRun runs[3];
                float separate[3][2][512];
                for (int b = 0; b < count; ++b)
                    for (auto* rig : { alone[b].get(), together[b].get() })
                        setGroupChunk (*rig, b, start, n, length, inputs[b]);
                for (int b = 0; b < count; ++b)
                {
                    alone[b]->wrapper->process (n);
                    auto& run = runs[b];
                    run.phaser = &together[b]->wrapper->getPhaser();
                    for (int c = 0; c < 2; ++c)
                    {
                        run.input[c] = together[b]->audio.getChannel (c);
                        // The first band in place, as the chain's first band runs; the others into buffers of
                        // their own.
                        run.output[c] = b == 0 ? together[b]->audio.getChannel (c) : separate[b][c];
                    }
                }
                ASSERT_TRUE (Phaser::runTogether (runs, count, n, stages, mode));

                for (int b = 0; b < count; ++b)
                {
                    const auto& own = alone[b]->wrapper->getPhaser();
                    const auto& grouped = together[b]->wrapper->getPhaser();
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (runs[b].output[c][i], alone[b]->audio.getChannel (c)[i])
                                << "band " << b << " channel " << c << " sample " << start + (std::size_t) i;
                    EXPECT_EQ (grouped.getLeftCoefficient(), own.getLeftCoefficient()) << "band " << b;
                    EXPECT_EQ (grouped.getRightCoefficient(), own.getRightCoefficient()) << "band " << b;
                    EXPECT_EQ (grouped.getFeedback(), own.getFeedback()) << "band " << b;
                    for (int c = 0; c < 2; ++c)
                    {
                        for (int s = 0; s < 16; ++s)
                            ASSERT_EQ (grouped.getChain (c).states[s], own.getChain (c).states[s])
                                << "band " << b << " channel " << c << " stage " << s;
                        EXPECT_EQ (grouped.getChain (c).previousOutput, own.getChain (c).previousOutput);
                    }
                    // The next chunk goes on from what each band's chains hold.
                    if (b > 0)
                        for (int c = 0; c < 2; ++c)
                            std::copy_n (separate[b][c], n, together[b]->audio.getChannel (c));
                }
                start += (std::size_t) n;
            }
        }
}

TEST (Phaser, OnlyTwoOrThreePhasersOfAChainLengthAndModeOverAWholeChunkRunTogether)
{
    FilterEngineRig rigs[3];
    Phaser::BandRun runs[3];
    for (int b = 0; b < 3; ++b)
    {
        runs[b].phaser = &rigs[b].wrapper->getPhaser();
        for (int c = 0; c < 2; ++c)
            runs[b].input[c] = runs[b].output[c] = rigs[b].audio.getChannel (c);
    }
    EXPECT_FALSE (Phaser::runTogether (runs, 1, 64, 16, 0));
    EXPECT_FALSE (Phaser::runTogether (runs, 4, 64, 16, 0));
    EXPECT_FALSE (Phaser::runTogether (runs, 3, 0, 16, 0));
    EXPECT_FALSE (Phaser::runTogether (runs, 3, 513, 16, 0));
    EXPECT_FALSE (Phaser::runTogether (runs, 3, 64, 6, 0));
    EXPECT_FALSE (Phaser::runTogether (runs, 3, 64, 16, 2));
    EXPECT_FALSE (Phaser::runTogether (nullptr, 3, 64, 16, 0));
}

// The bands of a Liquid module tick their flangers together: each band's output, lines, damping values, delays and
// gains must be what its own chunk gives, to the bit, with swept and constant ports, over chunks of several lengths
// and long enough for the lines to wrap, for two and three bands and both feedback signs; the ports held over each
// chunk (a new value each chunk) take the settled lanes.
TEST (Flanger, FlangersTickedTogetherGiveEachFlangersOwnRunBitForBit)
{
    const int chunks[] = { 512, 37, 1, 300, 512, 512, 512, 512, 512, 512, 512, 512, 200 };
    int length = 0;
    for (int n : chunks)
        length += n;
    for (bool steps : { false, true })
        for (int count : { 2, 3 })
            for (int type : { 29, 30 })
            {
                SCOPED_TRACE (testing::Message() << count << " bands, type " << type << (steps ? ", held ports" : ""));
                std::unique_ptr<FilterEngineRig> alone[3], together[3];
                std::vector<float> inputs[3][2];
                for (int b = 0; b < count; ++b)
                {
                    for (auto* rig : { &alone[b], &together[b] })
                    {
                        *rig = std::make_unique<FilterEngineRig> (44100.0);
                        (*rig)->setType (type);
                    }
                    for (int c = 0; c < 2; ++c)
                        inputs[b][c] = sine (150.0 * (b + 1) + 40.0 * c, 44100.0, length, 1.5f);
                }

                std::size_t start = 0;
                for (int n : chunks)
                {
                    CombFilter::BandRun runs[3];
                    float separate[3][2][512];
                    for (int b = 0; b < count; ++b)
                        for (auto* rig : { alone[b].get(), together[b].get() })
                            setGroupChunk (*rig, b, start, n, length, inputs[b], steps);
                    for (int b = 0; b < count; ++b)
                    {
                        alone[b]->wrapper->process (n);
                        auto& run = runs[b];
                        run.comb = &together[b]->wrapper->getCombFilter();
                        for (int c = 0; c < 2; ++c)
                        {
                            run.input[c] = together[b]->audio.getChannel (c);
                            run.output[c] = b == 0 ? together[b]->audio.getChannel (c) : separate[b][c];
                        }
                    }
                    ASSERT_TRUE (CombFilter::runTogether (runs, count, n, type == 29, 44100.0f));

                    for (int b = 0; b < count; ++b)
                    {
                        const auto& own = alone[b]->wrapper->getCombFilter();
                        const auto& grouped = together[b]->wrapper->getCombFilter();
                        for (int c = 0; c < 2; ++c)
                        {
                            for (int i = 0; i < n; ++i)
                                ASSERT_EQ (runs[b].output[c][i], alone[b]->audio.getChannel (c)[i])
                                    << "band " << b << " channel " << c << " sample " << start + (std::size_t) i;
                            const auto& line = grouped.getLine (c);
                            ASSERT_EQ (line.writePosition, own.getLine (c).writePosition);
                            for (int i = 0; i < line.size; ++i)
                                ASSERT_EQ (line.storage[i], own.getLine (c).storage[i])
                                    << "band " << b << " line " << c;
                            EXPECT_EQ (grouped.getDamping (c).delayed, own.getDamping (c).delayed);
                            EXPECT_EQ (grouped.getDamping (c).low, own.getDamping (c).low);
                            EXPECT_EQ (grouped.getDamping (c).state, own.getDamping (c).state);
                            EXPECT_EQ (grouped.getDelay (c), own.getDelay (c));
                        }
                        EXPECT_EQ (grouped.getFeedbackGain(), own.getFeedbackGain());
                        EXPECT_EQ (grouped.getOutputGain(), own.getOutputGain());
                        EXPECT_EQ (grouped.getDampingCoefficient(), own.getDampingCoefficient());
                        if (b > 0)
                            for (int c = 0; c < 2; ++c)
                                std::copy_n (separate[b][c], n, together[b]->audio.getChannel (c));
                    }
                    start += (std::size_t) n;
                }
            }
}

// A lone flanger on constant ports ticks four samples of a channel at a time where its delays are four samples or
// more, the lanes otherwise and for a chunk's last samples; it must give what the sample-by-sample run of the same
// values gives (ports that vary, every value alike), to the bit, for delays on both sides of four samples (a channel
// each side too), chunk lengths that are and are not multiples of four, and long enough for the lines to wrap.
TEST (Flanger, LoneFlangerOnConstantPortsGivesItsSampleBySampleRunBitForBit)
{
    const int chunks[] = { 512, 37, 1, 300, 3, 4, 7, 512, 512, 512, 512, 512, 512, 512, 512, 512, 200 };
    int length = 0;
    for (int n : chunks)
        length += n;
    const std::vector<float> input[2] = { sine (150.0, 44100.0, length, 1.5f), sine (190.0, 44100.0, length, 1.5f) };
    // At 44.1 kHz a cutoff of 0.2 is a delay of 535 samples, 0.874 of 5, 0.9065 of 4, 0.95 of 3 and 1.0 of 2.1.
    const std::pair<float, float> settings[] = { { 0.2f, 0.5f },     { 0.874f, 0.5f }, { 0.9065f, 0.5f },
                                                 { 0.9065f, 0.55f }, { 0.95f, 0.5f },  { 1.0f, 0.5f },
                                                 { 0.5f, 0.9f } };
    bool shortDelay = false, longDelay = false;
    for (int type : { 29, 30 })
        for (const auto& [cutoff, offset] : settings)
        {
            SCOPED_TRACE (testing::Message() << "type " << type << ", cutoff " << cutoff << ", offset " << offset);
            FilterEngineRig held (44100.0), stepped (44100.0);
            std::size_t start = 0;
            for (int n : chunks)
            {
                playOnConstantAndExpandedPorts (held, stepped, { type, cutoff, offset, 0.7f }, input, start, n);

                const auto& lone = held.wrapper->getCombFilter();
                const auto& own = stepped.wrapper->getCombFilter();
                for (int c = 0; c < 2; ++c)
                {
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (held.audio.getChannel (c)[i], stepped.audio.getChannel (c)[i])
                            << "channel " << c << " sample " << start + (std::size_t) i;
                    const auto& line = lone.getLine (c);
                    ASSERT_EQ (line.writePosition, own.getLine (c).writePosition);
                    for (int i = 0; i < line.size; ++i)
                        ASSERT_EQ (line.storage[i], own.getLine (c).storage[i]) << "line " << c;
                    ASSERT_EQ (lone.getDamping (c).delayed, own.getDamping (c).delayed);
                    ASSERT_EQ (lone.getDamping (c).low, own.getDamping (c).low);
                    ASSERT_EQ (lone.getDamping (c).state, own.getDamping (c).state);
                    ASSERT_EQ (lone.getDelay (c), own.getDelay (c));
                    (lone.getDelay (c) < 4.0f ? shortDelay : longDelay) = true;
                }
                start += (std::size_t) n;
            }
        }
    EXPECT_TRUE (shortDelay);
    EXPECT_TRUE (longDelay);
}

TEST (Flanger, OnlyTwoOrThreeFlangersWithLinesOverAWholeChunkRunTogether)
{
    FilterEngineRig rigs[3];
    CombFilter::BandRun runs[3];
    for (int b = 0; b < 3; ++b)
    {
        rigs[b].setType (29);
        runs[b].comb = &rigs[b].wrapper->getCombFilter();
        for (int c = 0; c < 2; ++c)
            runs[b].input[c] = runs[b].output[c] = rigs[b].audio.getChannel (c);
    }
    EXPECT_FALSE (CombFilter::runTogether (runs, 1, 64, true, 48000.0f));
    EXPECT_FALSE (CombFilter::runTogether (runs, 4, 64, true, 48000.0f));
    EXPECT_FALSE (CombFilter::runTogether (runs, 3, 0, true, 48000.0f));
    EXPECT_FALSE (CombFilter::runTogether (runs, 3, 513, true, 48000.0f));
    EXPECT_FALSE (CombFilter::runTogether (nullptr, 3, 64, true, 48000.0f));
    CombFilter::BandRun missing[2] = { runs[0], {} };
    EXPECT_FALSE (CombFilter::runTogether (missing, 2, 64, true, 48000.0f));
    EXPECT_TRUE (CombFilter::runTogether (runs, 3, 64, false, 48000.0f));
}

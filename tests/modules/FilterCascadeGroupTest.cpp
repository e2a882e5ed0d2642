#include "FilterEngineRig.h"
#include "modules/filter/FilterFlexerProcessor.h"
#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace FilterEngineTestSignals;

// The bands of a Filter module step their clean 24 dB cascades together: each band's output, channel records,
// coefficients and damping must be what its own cascade gives, to the bit, for two and three bands of every clean
// 24 dB type (the peak adds twice its band-pass cascade to the input, as the band group does), over chunks of several
// lengths whose constant lanes change from chunk to chunk. One band is driven hard enough that its band-pass states
// leave the saturation's inner range, so the lanes take different forms of the loop.
namespace
{
/** A stage stepped in a group holds its own run's coefficients and states, to the bit. */
void expectSameStage (Chamberlin12Db& grouped, Chamberlin12Db& own, int band)
{
    EXPECT_EQ (grouped.getLeftCoefficient(), own.getLeftCoefficient()) << "band " << band;
    EXPECT_EQ (grouped.getRightCoefficient(), own.getRightCoefficient()) << "band " << band;
    EXPECT_EQ (grouped.getDamping(), own.getDamping()) << "band " << band;
    for (int c = 0; c < 2; ++c)
    {
        const auto& mine = own.getChannel (c);
        const auto& theirs = grouped.getChannel (c);
        EXPECT_EQ (theirs.hp, mine.hp) << "band " << band << " channel " << c;
        EXPECT_EQ (theirs.bp, mine.bp) << "band " << band << " channel " << c;
        EXPECT_EQ (theirs.lp, mine.lp) << "band " << band << " channel " << c;
        EXPECT_EQ (theirs.s1, mine.s1) << "band " << band << " channel " << c;
        EXPECT_EQ (theirs.s2, mine.s2) << "band " << band << " channel " << c;
    }
}
} // namespace

TEST (Chamberlin12Db, CascadesSteppedTogetherGiveEachCascadesOwnRunBitForBit)
{
    constexpr int length = 512 + 37 + 1 + 300;
    const int chunks[] = { 512, 37, 1, 300 };
    for (int count : { 2, 3 })
        for (int type : { 4, 9, 13, 17, 20 })
        {
            SCOPED_TRACE (testing::Message() << count << " bands, type " << type);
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
                    inputs[b][c] = sine (120.0 * (b + 1) + 35.0 * c, 48000.0, length, b == 1 ? 40.0f : 0.6f);
            }

            std::size_t start = 0;
            int chunk = 0;
            for (int n : chunks)
            {
                Chamberlin12Db::CascadeRun runs[3];
                Chamberlin12Db::Response response{};
                float separate[3][2][512];
                for (int b = 0; b < count; ++b)
                {
                    for (auto* rig : { alone[b].get(), together[b].get() })
                    {
                        rig->cutoff.setConstant (0.25f + 0.15f * (float) b + 0.05f * (float) chunk);
                        rig->resonance.setConstant (b == 1 ? 0.98f : 0.3f + 0.1f * (float) chunk);
                        rig->stereoOffset.setConstant (b == 2 ? 0.8f : 0.5f);
                        rig->audio.setVarying (true);
                        for (int c = 0; c < 2; ++c)
                            std::copy_n (inputs[b][c].data() + start, n, rig->audio.getChannel (c));
                    }
                    alone[b]->wrapper->process (n);
                    auto& run = runs[b];
                    ASSERT_TRUE (together[b]->wrapper->cleanCascadeOf (type, run, response));
                    // The first band in place, as the chain's first band runs; the others (and every peak band,
                    // whose sum needs the input) into buffers of their own.
                    if (b > 0 || type == 20)
                        for (int c = 0; c < 2; ++c)
                            run.output[c] = separate[b][c];
                }
                ASSERT_TRUE (Chamberlin12Db::runCascadesTogether (response, runs, count, n));
                if (type == 20)
                    for (int b = 0; b < count; ++b)
                        for (int c = 0; c < 2; ++c)
                            for (int i = 0; i < n; ++i)
                                separate[b][c][i] = separate[b][c][i] * 2.0f + runs[b].input[c][i];

                for (int b = 0; b < count; ++b)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (runs[b].output[c][i], alone[b]->audio.getChannel (c)[i])
                                << "band " << b << " channel " << c << " sample " << start + (std::size_t) i;
                    for (int stage : { 0, 1, 2 })
                        expectSameStage (together[b]->wrapper->getChamberlin (stage),
                                         alone[b]->wrapper->getChamberlin (stage),
                                         b);
                }
                start += (std::size_t) n;
                ++chunk;
            }
        }
}

// A lone band's clean 24 dB cascade steps both stages' channels in one register, the second stage two samples behind:
// its output and both stages' records must be those of running the first stage over the chunk and then the second
// over its output, to the bit, over chunks of several lengths (those shorter than the lag, and the shortest that
// steps in the register, among them) whose constant lanes change, with unlinked channels, the left one driven past
// the saturation's inner range.
TEST (Chamberlin12Db, LoneCascadeGivesItsStagesOwnRunsBitForBit)
{
    struct Case
    {
        int type;
        int second; // the second stage's index in the engine
    };
    const Case cases[] = { { 4, 1 }, { 9, 1 }, { 13, 1 }, { 17, 2 } };
    const int chunks[] = { 512, 37, 1, 300, 2, 3 };
    constexpr int length = 512 + 37 + 1 + 300 + 2 + 3;
    const std::vector<float> inputs[2] = { sine (150.0, 48000.0, length, 40.0f), sine (95.0, 48000.0, length, 0.6f) };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type);
        FilterEngineRig cascade (48000.0), stages (48000.0);
        cascade.setType (c.type);
        std::size_t start = 0;
        int chunk = 0;
        for (int n : chunks)
        {
            for (auto* rig : { &cascade, &stages })
            {
                rig->cutoff.setConstant (0.3f + 0.05f * (float) chunk);
                rig->resonance.setConstant (0.5f + 0.1f * (float) chunk);
                rig->stereoOffset.setConstant (0.8f);
                rig->audio.setVarying (true);
                for (int ch = 0; ch < 2; ++ch)
                    std::copy_n (inputs[ch].data() + start, n, rig->audio.getChannel (ch));
            }
            cascade.wrapper->process (n);
            for (int stage : { 0, c.second })
            {
                auto& filter = stages.wrapper->getChamberlin (stage);
                switch (c.type)
                {
                    case 4:
                        filter.runLowPass (n);
                        break;
                    case 9:
                        filter.runHighPass (n);
                        break;
                    case 13:
                        filter.runBandPass (n);
                        break;
                    default:
                        filter.runNotch (n);
                        break;
                }
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (cascade.audio.getChannel (ch)[i], stages.audio.getChannel (ch)[i])
                        << "channel " << ch << " sample " << start + (std::size_t) i;
            for (int stage : { 0, c.second })
                expectSameStage (cascade.wrapper->getChamberlin (stage), stages.wrapper->getChamberlin (stage), stage);
            start += (std::size_t) n;
            ++chunk;
        }
    }
}

// The single-stage clean types step together the same way: the one-pole low-pass and high-pass (1, 6) and the 12 dB
// state-variable types (2, 7, 11, 15, 19, the peak included, whose sum the stage makes itself). Each band's output
// and states must be its own run's, to the bit, for two and three bands over chunks whose constant lanes change; one
// band is driven hard enough that its loop leaves the saturation's inner range.
TEST (FilterBandGroup, SingleStagesSteppedTogetherGiveEachBandsOwnRunBitForBit)
{
    constexpr int length = 512 + 37 + 1 + 300;
    const int chunks[] = { 512, 37, 1, 300 };
    for (int count : { 2, 3 })
        for (int type : { 1, 6, 2, 7, 11, 15, 19 })
        {
            SCOPED_TRACE (testing::Message() << count << " bands, type " << type);
            const bool onePole = type == 1 || type == 6;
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
                    inputs[b][c] = sine (120.0 * (b + 1) + 35.0 * c, 48000.0, length, b == 1 ? 40.0f : 0.6f);
            }

            std::size_t start = 0;
            int chunk = 0;
            for (int n : chunks)
            {
                Chamberlin12Db::CascadeRun stages[3];
                ResonantOnePole::BandRun poles[3];
                Chamberlin12Db::Response response{};
                bool highPass = false;
                float separate[3][2][512];
                for (int b = 0; b < count; ++b)
                {
                    for (auto* rig : { alone[b].get(), together[b].get() })
                    {
                        rig->cutoff.setConstant (0.25f + 0.15f * (float) b + 0.05f * (float) chunk);
                        rig->resonance.setConstant (b == 1 ? 0.98f : 0.3f + 0.1f * (float) chunk);
                        rig->stereoOffset.setConstant (b == 2 ? 0.8f : 0.5f);
                        rig->audio.setVarying (true);
                        for (int c = 0; c < 2; ++c)
                            std::copy_n (inputs[b][c].data() + start, n, rig->audio.getChannel (c));
                    }
                    alone[b]->wrapper->process (n);
                    if (onePole)
                        ASSERT_TRUE (together[b]->wrapper->onePoleOf (type, poles[b], highPass));
                    else
                        ASSERT_TRUE (together[b]->wrapper->cleanStageOf (type, stages[b], response));
                    // The first band in place, as the chain's first band runs; the others into buffers of their own.
                    float** output = onePole ? poles[b].output : stages[b].output;
                    if (b > 0)
                        for (int c = 0; c < 2; ++c)
                            output[c] = separate[b][c];
                }
                if (onePole)
                    ASSERT_TRUE (ResonantOnePole::runTogether (highPass, poles, count, n));
                else
                    ASSERT_TRUE (Chamberlin12Db::runStagesTogether (response, stages, count, n));

                for (int b = 0; b < count; ++b)
                {
                    for (int c = 0; c < 2; ++c)
                    {
                        const float* output = onePole ? poles[b].output[c] : stages[b].output[c];
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ (output[i], alone[b]->audio.getChannel (c)[i])
                                << "band " << b << " channel " << c << " sample " << start + (std::size_t) i;
                    }
                    for (int c = 0; c < 2; ++c)
                    {
                        const auto& mine = alone[b]->wrapper->getResonantOnePole().getChannel (c);
                        const auto& theirs = together[b]->wrapper->getResonantOnePole().getChannel (c);
                        EXPECT_EQ (theirs.s1, mine.s1);
                        EXPECT_EQ (theirs.s2, mine.s2);
                        EXPECT_EQ (theirs.s3, mine.s3);
                    }
                    expectSameStage (together[b]->wrapper->getChamberlin (0), alone[b]->wrapper->getChamberlin (0), b);
                }
                start += (std::size_t) n;
                ++chunk;
            }
        }
}

// The warm 12 dB stages (3, 8, 12, 16) and 24 dB cascades (5, 10, 14, 18) step together in wide registers: each
// band's output and each stage's states, drive glide, noise generator, feedback and coefficients must be its own
// run's, to the bit, on either clipping curve. The bands differ where the step's forms differ: one is driven past
// the curve's knee (its lanes take the outer form while the others keep the knee's), one runs with an unlinked
// stereo offset and with safe resonance off while playing (its feedback passes the noise threshold), and one's drive
// changes after two chunks (its glide moves while the others' sit at their targets; the first chunk starts every
// glide).
TEST (FilterBandGroup, WarmStagesSteppedTogetherGiveEachBandsOwnRunBitForBit)
{
    constexpr int length = 512 + 37 + 1 + 300;
    const int chunks[] = { 512, 37, 1, 300 };
    for (int curve : { 0, 1 })
        for (int count : { 2, 3 })
            for (int type : { 3, 5, 8, 10, 12, 14, 16, 18 })
            {
                SCOPED_TRACE (testing::Message() << count << " bands, type " << type << ", curve " << curve);
                std::unique_ptr<FilterEngineRig> alone[3], together[3];
                std::vector<float> inputs[3][2];
                for (int b = 0; b < count; ++b)
                {
                    for (auto* rig : { &alone[b], &together[b] })
                    {
                        *rig = std::make_unique<FilterEngineRig> (48000.0);
                        (*rig)->setType (type);
                        (*rig)->clippingCurve.set (static_cast<KorgClippingCurve> (curve));
                        if (b == 2)
                        {
                            (*rig)->safeResonance.set (false);
                            (*rig)->play();
                        }
                    }
                    for (int c = 0; c < 2; ++c)
                        inputs[b][c] = sine (120.0 * (b + 1) + 35.0 * c, 48000.0, length, b == 1 ? 40.0f : 0.6f);
                }

                std::size_t start = 0;
                int chunk = 0;
                for (int n : chunks)
                {
                    Korg<double>::BandRun runs[3];
                    Korg<double>::Response response{};
                    float separate[3][2][512];
                    for (int b = 0; b < count; ++b)
                    {
                        for (auto* rig : { alone[b].get(), together[b].get() })
                        {
                            rig->cutoff.setConstant (0.25f + 0.15f * (float) b + 0.05f * (float) chunk);
                            rig->resonance.setConstant (b == 0 ? 0.3f + 0.1f * (float) chunk : 0.98f);
                            rig->stereoOffset.setConstant (b == 2 ? 0.8f : 0.5f);
                            rig->drive.set (b == 0 && chunk >= 2 ? 0.6f : 0.182575f);
                            rig->audio.setVarying (true);
                            for (int c = 0; c < 2; ++c)
                                std::copy_n (inputs[b][c].data() + start, n, rig->audio.getChannel (c));
                        }
                        alone[b]->wrapper->process (n);
                        ASSERT_TRUE (together[b]->wrapper->warmStageOf (type, runs[b], response));
                        if (b > 0)
                            for (int c = 0; c < 2; ++c)
                                runs[b].output[c] = separate[b][c];
                    }
                    ASSERT_TRUE (Korg<double>::runTogether (response, runs, count, n));

                    for (int b = 0; b < count; ++b)
                    {
                        for (int c = 0; c < 2; ++c)
                            for (int i = 0; i < n; ++i)
                                ASSERT_EQ (runs[b].output[c][i], alone[b]->audio.getChannel (c)[i])
                                    << "band " << b << " channel " << c << " sample " << start + (std::size_t) i;
                        for (int stage : { 0, 1 })
                        {
                            auto& mine = alone[b]->wrapper->getKorg (stage);
                            auto& theirs = together[b]->wrapper->getKorg (stage);
                            const auto trace = testing::Message() << "band " << b << " stage " << stage;
                            for (int c = 0; c < 2; ++c)
                                for (int k = 0; k < 2; ++k)
                                    EXPECT_EQ (theirs.getState (c, k), mine.getState (c, k)) << trace;
                            for (int k = 0; k < 3; ++k)
                                EXPECT_EQ (theirs.getDriveStage (k), mine.getDriveStage (k)) << trace;
                            EXPECT_EQ (theirs.getNoiseSeed(), mine.getNoiseSeed()) << trace;
                            EXPECT_EQ (theirs.getFeedback(), mine.getFeedback()) << trace;
                            EXPECT_EQ (theirs.getDriveTarget(), mine.getDriveTarget()) << trace;
                            EXPECT_EQ (theirs.getRightCoefficients().g, mine.getRightCoefficients().g) << trace;
                            EXPECT_EQ (theirs.getLeftCoefficients().b, mine.getLeftCoefficients().b) << trace;
                        }
                    }
                    start += (std::size_t) n;
                    ++chunk;
                }
                // The band without safe resonance passes its curve's noise threshold (the notch's feedback stays below
                // 2).
                if (count == 3 && type != 16 && type != 18)
                    EXPECT_GT (alone[2]->wrapper->getKorg (0).getFeedback(), curve == 0 ? 2.069 : 2.0);
            }
}

TEST (FilterBandGroup, OnlyWarmStagesOfOneKindAndCurveOnConstantLanesRunTogether)
{
    FilterEngineRig rigs[3];
    Korg<double>::BandRun runs[3];
    Korg<double>::Response response{};
    for (auto& rig : rigs)
        rig.audio.setVarying (true);
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE (rigs[b].wrapper->warmStageOf (5, runs[b], response));
    EXPECT_EQ (response, Korg<double>::Response::lowPass);
    EXPECT_FALSE (rigs[0].wrapper->warmStageOf (4, runs[0], response)) << "a clean cascade";
    EXPECT_FALSE (rigs[0].wrapper->warmStageOf (19, runs[0], response)) << "a clean peak";
    for (int count : { 1, 4 })
        EXPECT_FALSE (Korg<double>::runTogether (response, runs, count, 64)) << count;
    for (int n : { 0, 513 })
        EXPECT_FALSE (Korg<double>::runTogether (response, runs, 3, n)) << n;
    EXPECT_FALSE (Korg<double>::runTogether (response, nullptr, 3, 64));

    rigs[1].clippingCurve.set (static_cast<KorgClippingCurve> (1));
    EXPECT_FALSE (Korg<double>::runTogether (response, runs, 3, 64)) << "two curves";
    rigs[1].clippingCurve.set (static_cast<KorgClippingCurve> (0));

    Korg<double>::BandRun single;
    ASSERT_TRUE (rigs[2].wrapper->warmStageOf (3, single, response));
    EXPECT_EQ (single.second, nullptr);
    std::swap (runs[2], single);
    EXPECT_FALSE (Korg<double>::runTogether (response, runs, 3, 64)) << "a stage among cascades";
    std::swap (runs[2], single);

    rigs[2].stereoOffset.setVarying (true);
    EXPECT_FALSE (Korg<double>::runTogether (response, runs, 3, 64)) << "a swept lane";
    EXPECT_TRUE (Korg<double>::runTogether (response, runs, 2, 64));
}

TEST (FilterBandGroup, OnlyTwoOrThreeSingleStagesOnConstantLanesOverAWholeChunkRunTogether)
{
    FilterEngineRig rigs[3];
    Chamberlin12Db::CascadeRun stages[3];
    ResonantOnePole::BandRun poles[3];
    Chamberlin12Db::Response response{};
    bool highPass = false;
    for (auto& rig : rigs)
        rig.audio.setVarying (true);
    for (int b = 0; b < 3; ++b)
    {
        ASSERT_TRUE (rigs[b].wrapper->cleanStageOf (15, stages[b], response));
        ASSERT_TRUE (rigs[b].wrapper->onePoleOf (6, poles[b], highPass));
    }
    EXPECT_TRUE (highPass);
    EXPECT_FALSE (rigs[0].wrapper->cleanStageOf (17, stages[0], response)) << "a cascade";
    EXPECT_FALSE (rigs[0].wrapper->cleanStageOf (16, stages[0], response)) << "a warm stage";
    EXPECT_FALSE (rigs[0].wrapper->onePoleOf (2, poles[0], highPass)) << "a 12 dB stage";
    for (int count : { 1, 4 })
    {
        EXPECT_FALSE (Chamberlin12Db::runStagesTogether (response, stages, count, 64)) << count;
        EXPECT_FALSE (ResonantOnePole::runTogether (highPass, poles, count, 64)) << count;
    }
    for (int n : { 0, 513 })
    {
        EXPECT_FALSE (Chamberlin12Db::runStagesTogether (response, stages, 3, n)) << n;
        EXPECT_FALSE (ResonantOnePole::runTogether (highPass, poles, 3, n)) << n;
    }
    EXPECT_FALSE (Chamberlin12Db::runStagesTogether (response, nullptr, 3, 64));
    EXPECT_FALSE (ResonantOnePole::runTogether (highPass, nullptr, 3, 64));
    rigs[2].resonance.setVarying (true);
    EXPECT_FALSE (Chamberlin12Db::runStagesTogether (response, stages, 3, 64)) << "a swept lane";
    EXPECT_FALSE (ResonantOnePole::runTogether (highPass, poles, 3, 64)) << "a swept lane";
    EXPECT_TRUE (Chamberlin12Db::runStagesTogether (response, stages, 2, 64));
    EXPECT_TRUE (ResonantOnePole::runTogether (highPass, poles, 2, 64));
}

TEST (Chamberlin12Db, OnlyTwoOrThreeCascadesOnConstantLanesOverAWholeChunkRunTogether)
{
    FilterEngineRig rigs[3];
    Chamberlin12Db::CascadeRun runs[3];
    Chamberlin12Db::Response response{};
    for (auto& rig : rigs)
        rig.audio.setVarying (true);
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE (rigs[b].wrapper->cleanCascadeOf (17, runs[b], response));
    EXPECT_FALSE (rigs[0].wrapper->cleanCascadeOf (19, runs[0], response)) << "a 12 dB peak is no cascade";
    EXPECT_FALSE (rigs[0].wrapper->cleanCascadeOf (5, runs[0], response)) << "a warm cascade";
    EXPECT_FALSE (Chamberlin12Db::runCascadesTogether (response, runs, 1, 64));
    EXPECT_FALSE (Chamberlin12Db::runCascadesTogether (response, runs, 4, 64));
    EXPECT_FALSE (Chamberlin12Db::runCascadesTogether (response, runs, 3, 0));
    EXPECT_FALSE (Chamberlin12Db::runCascadesTogether (response, runs, 3, 513));
    EXPECT_FALSE (Chamberlin12Db::runCascadesTogether (Chamberlin12Db::Response::peak, runs, 3, 64));
    EXPECT_FALSE (Chamberlin12Db::runCascadesTogether (response, nullptr, 3, 64));
    rigs[2].cutoff.setVarying (true);
    EXPECT_FALSE (Chamberlin12Db::runCascadesTogether (response, runs, 3, 64)) << "a swept lane";
    EXPECT_TRUE (Chamberlin12Db::runCascadesTogether (response, runs, 2, 64));
}

// In the plug-in, the bands that run one clean type on constant lanes step their filters together; a band of
// another type, a band the split leaves out, a fully dry band, a band whose follower rewrites its lanes just before
// it runs, or a band whose lanes sweep runs alone.
TEST (FilterModule, BandsOfOneCleanTypeStepTogether)
{
    struct Case
    {
        const char* name;
        float lowSplit, highSplit;
        int type,
            highType; // stored types: 16 "Clean Notch 24dB" (the default), 19 "Clean Peak 24dB", 3 "Clean LP 24dB",
                      // 5 "Clean HP 6dB", 10 "Clean BP 12dB", 18 "Clean Peak 12dB", 4 "Warm LP 24dB",
                      // 15 "Warm Notch 12dB"
        bool highFollower;
        float highMix;
        bool highSwept;
        int groupSize;
    };
    const Case cases[] = {
        { "three notches", 0.3f, 0.7f, 16, 16, false, 1.0f, false, 3 },
        { "three peaks", 0.3f, 0.7f, 19, 19, false, 1.0f, false, 3 },
        { "three clean HP 6 dB", 0.3f, 0.7f, 5, 5, false, 1.0f, false, 3 },
        { "three clean peaks 12 dB", 0.3f, 0.7f, 18, 18, false, 1.0f, false, 3 },
        { "three warm LP 24 dB", 0.3f, 0.7f, 4, 4, false, 1.0f, false, 3 },
        { "two warm notches 12 dB and a swept one", 0.3f, 0.7f, 15, 15, false, 1.0f, true, 2 },
        { "two clean BP 12 dB and a swept one", 0.3f, 0.7f, 10, 10, false, 1.0f, true, 2 },
        { "a clean LP 24 dB in the high band", 0.3f, 0.7f, 16, 3, false, 1.0f, false, 2 },
        { "a follower on the high band", 0.3f, 0.7f, 16, 16, true, 1.0f, false, 2 },
        { "a fully dry high band", 0.3f, 0.7f, 16, 16, false, 0.0f, false, 2 },
        { "a swept high band", 0.3f, 0.7f, 16, 16, false, 1.0f, true, 2 },
        { "no split", 0.0f, 1.0f, 16, 16, false, 1.0f, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProductTestInstance instance;
        ModuleTestHelpers::showAlone (instance, FilterFlexerId, c.lowSplit, c.highSplit);
        ModuleTestHelpers::inBothTrees (
            instance,
            [&] (PluginState& state)
            {
                for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                {
                    auto& bandState = *state.filter.getBand (band);
                    const bool high = band == Defs::Band::high;
                    bandState.typeWithoutBypass.set (
                        static_cast<FilterWrapperTypeWithoutByPass> (high ? c.highType : c.type));
                    bandState.cutoff.envelopeFollower.active.set (high && c.highFollower);
                    if (high)
                        bandState.mix.set (c.highMix);
                    if (high && c.highSwept)
                    {
                        auto& lfo = bandState.cutoff.lfo;
                        lfo.timingMode.set (LfoTimingMode::Hz);
                        lfo.triggerMode.set (LfoTriggerMode::Loop);
                        lfo.speed.set (0.6f);
                        setWavePoints (lfo.wave,
                                       { { 0, -1.0f, WavePoint::hard },
                                         { 4096, 1.0f, WavePoint::hard },
                                         { 8191, -1.0f, WavePoint::hard } });
                    }
                }
            });
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random random (3);
        for (int block = 0; block < 4; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (channel, i, random.nextFloat() - 0.5f);
            instance.processor->processBlock (buffer, midi);
        }
        auto* processor = ModuleTestHelpers::processorOf<FilterFlexerProcessor> (instance, FilterFlexerId);
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->getLastGroupSize(), c.groupSize);
        float energy = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i)));
                energy += buffer.getSample (channel, i) * buffer.getSample (channel, i);
            }
        EXPECT_GT (energy, 1.0f) << "the module sounds";
    }
}

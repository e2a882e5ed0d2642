#include "FilterEngineRig.h"
#include "ModuleProcessorRig.h"
#include "modules/filter/FilterFlexerProcessor.h"
#include "modules/liquid/LiquidFlexerProcessor.h"
#include "support/engine/ModuleTestHelpers.h"

#include <gtest/gtest.h>

using namespace FilterEngineTestSignals;

namespace
{
using FilterRig = ModuleProcessorRig<FilterFlexerState, FilterFlexerProcessor>;
using LiquidRig = ModuleProcessorRig<LiquidFlexerState, LiquidFlexerProcessor>;

const std::vector<WavePoint> sweep{ { 0, -1.0f, WavePoint::hard },
                                    { 4096, 1.0f, WavePoint::hard },
                                    { 8191, -1.0f, WavePoint::hard } };

/** Lets the section's LFO run free at about 0.85 Hz over the whole cutoff range. */
void sweepSection (FlexerSectionState& section)
{
    section.lfo.timingMode.set (LfoTimingMode::Hz);
    section.lfo.triggerMode.set (LfoTriggerMode::Loop);
    section.lfo.speed.set (0.3f);
    setWavePoints (section.lfo.wave, sweep);
}

float largestStep (const std::vector<float>& samples, std::size_t from)
{
    float step = 0.0f;
    for (std::size_t i = from + 1; i < samples.size(); ++i)
        step = std::max (step, std::abs (samples[i] - samples[i - 1]));
    return step;
}
} // namespace

TEST (FilterModule, BandFiltersThroughItsTypeUnderItsLanes)
{
    FilterRig rig (FilterFlexerId);
    rig.setLane (0, 0.5f); // cutoff 659.26 Hz
    rig.setLane (1, 0.0f); // resonance 0
    rig.state->getBand (Defs::Band::mid)->typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (1));
    auto processor = rig.make();
    const auto input = sine (659.2551, 48000.0, 48000, 0.1f);
    const auto output = rig.run (*processor, input);
    EXPECT_NEAR (gainDb (input, output, 659.2551, 48000.0, 24000), -6.02, 0.1) << "Clean LP 12dB at its cutoff";
}

TEST (FilterModule, StoredTypeOutsideTheTwentyLeavesTheBandUnfiltered)
{
    EXPECT_EQ (FilterFlexerModulation::engineTypeFor (0), 1);
    EXPECT_EQ (FilterFlexerModulation::engineTypeFor (19), 20);
    for (int stored : { -1, 20, 1000 })
        EXPECT_EQ (FilterFlexerModulation::engineTypeFor (stored), 0) << stored;
}

TEST (FilterModule, OnlySelfOscillatingWarmTypesWithSafeResonanceOffReportPendingOutput)
{
    FilterRig rig (FilterFlexerId);
    auto processor = rig.make();
    auto& band = *rig.state->getBand (Defs::Band::mid);
    auto& client = processor->getClient (1);
    for (int stored = 0; stored < 20; ++stored)
    {
        band.typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (stored));
        band.safeResonance.set (true);
        EXPECT_FALSE (client.hasTail()) << stored;
        band.safeResonance.set (false);
        const int type = stored + 1;
        const bool selfOscillating = type == 3 || type == 5 || type == 8 || type == 10 || type == 12 || type == 14;
        EXPECT_EQ (client.hasTail(), selfOscillating) << "type " << type;
        EXPECT_EQ (processor->hasTail(), selfOscillating) << "the mid band always counts";
    }
}

TEST (FilterModule, OnlyTheBandAnOpenEditorShowsHoldsTheExtremesOfItsLanes)
{
    // Through the plug-in: the cutoff lanes held at 0.2, 0.3 and 0.4 in the low, mid and high band, the resonance
    // lanes at 0.75.
    ProductTestInstance instance;
    ModuleTestHelpers::showAlone (instance, FilterFlexerId);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        const float cutoff = 0.2f + 0.1f * static_cast<float> (band);
        auto& bandState = *instance.audio().filter.getBand (band);
        ModuleTestHelpers::drawConstantWave (instance, bandState.cutoff.lfo, 2.0f * cutoff - 1.0f);
        ModuleTestHelpers::drawConstantWave (instance, bandState.resonance.lfo, 0.5f);
    }
    auto& records =
        instance.processor->getServiceProvider().getService<SharedObjects> (ServiceDomain::shared)->filterPeakHold;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    auto runBlocks = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.1f, 512);
            instance.processor->processBlock (buffer, midi);
        }
    };
    auto taken = [&] // as the display leaves them after reading
    {
        for (auto& record : records)
            record.count = 0;
    };
    auto show = [&] (bool editorOpen, SectionId section, Defs::Band band)
    {
        ModuleTestHelpers::inBothTrees (instance,
                                        [&] (PluginState& state)
                                        {
                                            state.getMetaData().editorOpen.set (editorOpen);
                                            state.selectedSection.set (section);
                                            state.filter.split.selectedBand.set (band);
                                        });
    };

    show (false, SectionId{ FilterFlexerId, 1 }, Defs::Band::mid);
    runBlocks (8); // the lanes settle
    taken();
    runBlocks (2);
    for (auto& record : records)
        EXPECT_EQ (record.count.load(), 0) << "no editor open: nothing written";

    show (true, SectionId{ FilterFlexerId, 1 }, Defs::Band::mid);
    runBlocks (2);
    EXPECT_NEAR (records[SharedObjects::cutoffLower].value.load(), -0.3f, 1.0e-3f);
    EXPECT_NEAR (records[SharedObjects::cutoffUpper].value.load(), 0.3f, 1.0e-3f);
    EXPECT_NEAR (records[SharedObjects::resonanceLower].value.load(), -0.75f, 1.0e-3f);
    EXPECT_NEAR (records[SharedObjects::resonanceUpper].value.load(), 0.75f, 1.0e-3f);

    taken();
    show (true, SectionId{ VolumeFlexerId, 0 }, Defs::Band::mid);
    runBlocks (2);
    for (auto& record : records)
        EXPECT_EQ (record.count.load(), 0) << "another module is shown: nothing written";

    show (true, SectionId{ FilterFlexerId, 1 }, Defs::Band::low);
    runBlocks (2);
    EXPECT_NEAR (records[SharedObjects::cutoffLower].value.load(), -0.2f, 1.0e-3f) << "the low band alone writes";
    EXPECT_NEAR (records[SharedObjects::cutoffUpper].value.load(), 0.2f, 1.0e-3f) << "the low band alone writes";
}

TEST (LiquidModule, EffectModeAndStagesChooseTheEngineType)
{
    struct Case
    {
        int effect, mode, stages, type;
    };
    const Case cases[] = { { 0, 1, 3, 0 },  { 1, 0, 3, 29 }, { 1, 1, 0, 30 }, { 2, 0, 0, 25 }, { 2, 0, 3, 28 },
                           { 2, 1, 0, 21 }, { 2, 1, 3, 24 }, { 2, 1, 2, 23 }, { 3, 0, 0, 0 },  { 2, 0, 4, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (LiquidFlexerModulation::engineTypeFor (c.effect, c.mode, c.stages), c.type)
            << c.effect << " " << c.mode << " " << c.stages;
}

TEST (LiquidModule, OffPassesTheBandAndAConstantBlockComesOutVarying)
{
    LiquidRig rig (LiquidFlexerId);
    rig.state->getBand (Defs::Band::mid)->typeWithBypass.set (LiquidFlexerTypeWithByPass::Off);
    auto processor = rig.make();
    const auto input = sine (440.0, 48000.0, 1024, 0.3f);
    EXPECT_EQ (rig.run (*processor, input), input);

    auto& band = rig.bandBuffers[1];
    band.setConstant (0.25f);
    processor->getClient (1).process (64);
    EXPECT_TRUE (band.isVarying());
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (band.getChannel (0)[i], 0.25f);
}

TEST (LiquidModule, FlangerEchoesAndTheModuleResetClearsItsLines)
{
    LiquidRig rig (LiquidFlexerId);
    rig.setLane (0, 0.5f); // centre 659.26 Hz: a delay of 72.81 samples
    rig.setLane (1, 0.0f); // no feedback
    rig.state->getBand (Defs::Band::mid)->typeWithBypass.set (LiquidFlexerTypeWithByPass::Flanger);
    auto processor = rig.make();
    std::vector<float> impulse (256, 0.0f);
    impulse[0] = 1.0f;
    const auto output = rig.run (*processor, impulse);
    EXPECT_FLOAT_EQ (output[0], 0.75f);
    EXPECT_GT (output[73], 0.4f);

    processor->reset();
    const auto& line = processor->getClient (1).getFilter().getCombFilter().getLine (0);
    for (int i = 0; i < line.size; ++i)
        ASSERT_EQ (line.storage[i], 0.0f);
}

TEST (LiquidModule, LeavingTheChainDropsTheFollowersHoldWindows)
{
    // Through the plug-in: every band's Center and Feedback followers on, with a hold.
    ProductTestInstance instance;
    ModuleTestHelpers::showAlone (instance, LiquidFlexerId);
    ModuleTestHelpers::inBothTrees (
        instance,
        [] (PluginState& state)
        {
            for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                for (auto* section : { &state.liquid.getBand (band)->center, &state.liquid.getBand (band)->feedback })
                {
                    section->envelopeFollower.active.set (true);
                    section->envelopeFollower.hold.set (0.5f);
                }
        });
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 4; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, 512);
        instance.processor->processBlock (buffer, midi);
    }

    auto* processor = ModuleTestHelpers::processorOf<LiquidFlexerProcessor> (instance, LiquidFlexerId);
    ASSERT_NE (processor, nullptr);
    const auto& followers = processor->getEnvelopeFollowers();
    ASSERT_EQ (followers.size(), 6u) << "a follower on both sections of every band";
    for (auto* follower : followers)
        ASSERT_NE (follower->getCore().getHoldWindow(), nullptr) << "each holds its level";

    processor->clearTail();
    for (auto* follower : followers)
        EXPECT_EQ (follower->getCore().getHoldWindow(), nullptr);
}

TEST (ModulatedFiltering, SweptLanesMoveTheSoundWithoutClicks)
{
    struct Case
    {
        const char* name;
        bool filter;
        int effect; // Liquid: 1 flanger, 2 phaser
    };
    const Case cases[] = { { "Filter, Warm LP 24dB", true, 0 },
                           { "Liquid phaser, 16 stages", false, 2 },
                           { "Liquid flanger", false, 1 } };
    const auto input = sine (100.0, 48000.0, 3 * 48000, 0.5f);
    for (const auto& c : cases)
    {
        float steps[2]{};
        std::vector<float> outputs[2];
        for (bool swept : { false, true })
        {
            std::vector<float> output;
            if (c.filter)
            {
                FilterRig rig (FilterFlexerId);
                rig.setLane (0, 0.5f);
                rig.setLane (1, 0.0f);
                rig.state->getBand (Defs::Band::mid)
                    ->typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (4));
                if (swept)
                    sweepSection (rig.section (1, 0));
                auto processor = rig.make();
                output = rig.run (*processor, input);
            }
            else
            {
                LiquidRig rig (LiquidFlexerId);
                rig.setLane (0, 0.5f);
                rig.setLane (1, 0.0f);
                auto& band = *rig.state->getBand (Defs::Band::mid);
                band.typeWithBypass.set (static_cast<LiquidFlexerTypeWithByPass> (c.effect));
                band.phaserStages.set (static_cast<LiquidFlexerPhaserStages> (3));
                if (swept)
                    sweepSection (rig.section (1, 0));
                auto processor = rig.make();
                output = rig.run (*processor, input);
            }
            steps[swept ? 1 : 0] = largestStep (output, 4800);
            outputs[swept ? 1 : 0] = output;
        }
        // A 100 Hz sine of 0.5 moves by at most 0.0065 a sample; a click would be a step of another order.
        EXPECT_NE (outputs[0], outputs[1]) << c.name << ": the sweep reaches the sound";
        EXPECT_GT (steps[0], 0.0f) << c.name;
        EXPECT_LT (steps[1], 2.0f * steps[0]) << c.name << ": unswept " << steps[0] << ", swept " << steps[1];
    }
}

// In the plug-in, the bands that run one phaser or flanger type step together; a band of another type, a band the
// split leaves out, or a band whose follower rewrites its lanes just before it runs, runs alone.
TEST (LiquidModule, BandsOfOnePhaserOrFlangerTypeStepTogether)
{
    using Effect = LiquidFlexerTypeWithByPass;
    struct Case
    {
        const char* name;
        float lowSplit, highSplit;
        Effect effect, highEffect;
        int lowStages;
        bool highFollower;
        int groupSize;
    };
    const Case cases[] = {
        { "three 16-stage phasers", 0.3f, 0.7f, Effect::Phaser, Effect::Phaser, 3, false, 3 },
        { "a flanger in the high band", 0.3f, 0.7f, Effect::Phaser, Effect::Flanger, 3, false, 2 },
        { "three flangers", 0.3f, 0.7f, Effect::Flanger, Effect::Flanger, 3, false, 3 },
        { "a phaser in the high band", 0.3f, 0.7f, Effect::Flanger, Effect::Phaser, 3, false, 2 },
        { "8 stages in the low band", 0.3f, 0.7f, Effect::Phaser, Effect::Phaser, 1, false, 2 },
        { "a follower on the high band", 0.3f, 0.7f, Effect::Phaser, Effect::Phaser, 3, true, 2 },
        { "a follower on a high flanger", 0.3f, 0.7f, Effect::Flanger, Effect::Flanger, 3, true, 2 },
        { "no split", 0.0f, 1.0f, Effect::Phaser, Effect::Phaser, 3, false, 0 },
        { "no split, flangers", 0.0f, 1.0f, Effect::Flanger, Effect::Flanger, 3, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProductTestInstance instance;
        ModuleTestHelpers::showAlone (instance, LiquidFlexerId, c.lowSplit, c.highSplit);
        ModuleTestHelpers::inBothTrees (instance,
                                        [&] (PluginState& state)
                                        {
                                            for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                                            {
                                                auto& bandState = *state.liquid.getBand (band);
                                                const bool high = band == Defs::Band::high;
                                                bandState.typeWithBypass.set (high ? c.highEffect : c.effect);
                                                bandState.phaserStages.set (static_cast<LiquidFlexerPhaserStages> (
                                                    band == Defs::Band::low ? c.lowStages : 3));
                                                bandState.center.envelopeFollower.active.set (high && c.highFollower);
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
        auto* processor = ModuleTestHelpers::processorOf<LiquidFlexerProcessor> (instance, LiquidFlexerId);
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

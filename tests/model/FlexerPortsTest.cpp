#include "ModuleStateTestSupport.h"

#include "model/FlexerPorts.h"

using namespace ModuleStateTest;

TEST (BandSplitPorts, CopiesKeepTheSplitsInASafeOrder)
{
    BandSplitState split;
    BandSplitPorts ports (split);
    EXPECT_EQ (ports.lowCopy.getValue(), 0.0f);
    EXPECT_EQ (ports.highCopy.getValue(), 1.0f);
    EXPECT_EQ (ports.lowPort.source, &ports.lowCopy);
    EXPECT_EQ (ports.highPort.source, &ports.highCopy);

    split.lowFrequencyParameter.set (0.97f);
    split.highFrequencyParameter.set (0.2f);
    EXPECT_EQ (ports.lowCopy.getValue(), 0.95f);
    EXPECT_FLOAT_EQ (ports.highCopy.getValue(), 1.0f);

    split.lowFrequencyParameter.set (0.3f);
    split.highFrequencyParameter.set (0.32f);
    EXPECT_FLOAT_EQ (ports.highCopy.getValue(), 0.35f);
    split.highFrequencyParameter.set (0.6f);
    EXPECT_EQ (ports.highCopy.getValue(), 0.6f);

    // The state keeps what it was given.
    EXPECT_EQ (split.highFrequencyParameter.getValue(), 0.6f);
}

TEST (BandSplitPorts, CopiesAreInOrderFromTheStart)
{
    BandSplitState split;
    split.lowFrequencyParameter.set (0.5f);
    split.highFrequencyParameter.set (0.4f);
    BandSplitPorts ports (split);
    EXPECT_EQ (ports.lowCopy.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (ports.highCopy.getValue(), 0.55f);
}

TEST (FlexerPorts, CommonPartLinksMixesAndFilesItselfByListIndex)
{
    SixteenModuleStates states;
    StereoPort module[3];
    MonoPort smoothed;
    StereoPort bands[6];
    std::array<FlexerPorts*, numFlexerIds> table{};

    FlexerPorts::SharedPorts shared;
    shared.moduleBuffers[0] = &module[0];
    shared.moduleBuffers[1] = &module[1];
    shared.moduleBuffers[2] = &module[2];
    shared.smoothedBuffer = &smoothed;
    shared.bandBuffers = &bands[0];
    shared.bandBuffersSecondHalf = &bands[3];
    shared.table = &table;

    std::vector<std::unique_ptr<FlexerPorts>> ports;
    for (auto* state : states.list)
        ports.push_back (std::make_unique<FlexerPorts> (shared, *state, state->getFlexerId()));

    for (int k = 0; k < numFlexerIds; ++k)
    {
        ASSERT_EQ (table[(size_t)k], ports[(size_t)k].get());
        EXPECT_EQ (table[(size_t)k]->flexerId, k);
        EXPECT_EQ (table[(size_t)k]->bandProvider, nullptr);
    }

    auto& reverb = *table[ReverbFlexerId];
    EXPECT_EQ (reverb.bandMixPorts[0].source, &states.reverb.bands[Defs::Band::low].mix);
    EXPECT_EQ (reverb.bandMixPorts[1].source, &states.reverb.bands[Defs::Band::mid].mix);
    EXPECT_EQ (reverb.bandMixPorts[2].source, &states.reverb.bands[Defs::Band::high].mix);
    EXPECT_EQ (reverb.moduleBuffers[2], &module[2]);
    EXPECT_EQ (reverb.bandBuffersSecondHalf, &bands[3]);

    states.reverb.split.lowFrequencyParameter.set (0.97f);
    EXPECT_EQ (reverb.bandSplitPorts.lowCopy.getValue(), 0.95f);
}

TEST (FlexerPorts, SectionPortBlocksFollowTheBandsSections)
{
    ReverbFlexerBandState band;
    VolumeFlexerBandState volume;
    std::vector<FlexerPorts::SectionPorts*> sections;
    FlexerPorts::SectionEnvPorts send (sections, band.send);
    FlexerPorts::SectionEnvPorts out (sections, band.volume);
    std::vector<FlexerPorts::SectionPorts*> volumeSections;
    FlexerPorts::SectionPorts plain (volumeSections, volume.volume);

    ASSERT_EQ (sections.size(), 2u);
    EXPECT_EQ (sections[0], &send);
    EXPECT_EQ (sections[1], &out);
    EXPECT_EQ (send.flexerId, ReverbFlexerId);
    EXPECT_EQ (send.waveData, &band.send.lfo.waveData.getData());

    for (auto* block : { static_cast<FlexerPorts::SectionPorts*> (&send), &plain })
    {
        EXPECT_FALSE (block->lane.isVarying());
        EXPECT_EQ (block->lane[0], 0.0f);
        EXPECT_FALSE (block->unfoldedLane.isVarying());
        EXPECT_EQ (block->unfoldedLane[0], 0.0f);
    }

    EXPECT_EQ (plain.getEnvelopePorts(), nullptr);
    auto* envelope = send.getEnvelopePorts();
    ASSERT_NE (envelope, nullptr);
    EXPECT_EQ (envelope[0].source, &band.send.envelopeFollower.threshold);
    EXPECT_EQ (envelope[1].source, &band.send.envelopeFollower.amount);
    EXPECT_EQ (envelope[2].source, &band.send.envelopeFollower.offset);
    EXPECT_EQ (envelope[3].source, &band.send.envelopeFollower.makeup);
}

TEST (FlexerPorts, FoldingKeepsTheUnfoldedLaneForRowsThatAskForIt)
{
    ReverbFlexerBandState band;
    std::vector<FlexerPorts::SectionPorts*> sections;
    FlexerPorts::SectionEnvPorts send (sections, band.send);
    FlexerPorts::SectionEnvPorts out (sections, band.volume);
    const auto& sendRow = getFlexerSectionConfig ({ ReverbFlexerId, 0 });
    const auto& outRow = getFlexerSectionConfig ({ ReverbFlexerId, 1 });

    const float values[] = { -6.0f, -5.0f, 0.5f, -9.5f };
    for (auto* block : { &send, &out })
    {
        std::copy (std::begin (values), std::end (values), block->lane.data());
        block->lane.setVarying (true);
    }

    send.fold (sendRow, 0, 4);
    out.fold (outRow, 0, 4);

    const float folded[] = { 4.0f, -5.0f, 0.5f, 0.5f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (out.lane[i], folded[i]) << i;
        EXPECT_EQ (out.unfoldedLane[i], values[i]) << i;
        EXPECT_EQ (send.lane[i], values[i]) << i;
    }
    EXPECT_TRUE (out.unfoldedLane.isVarying());
    EXPECT_FALSE (send.unfoldedLane.isVarying());

    // A constant lane folds only its first sample; auto-suspend level 1 leaves it alone.
    out.lane.setConstant (-7.0f);
    out.fold (outRow, 1, 512);
    EXPECT_EQ (out.lane[0], -7.0f);
    out.fold (outRow, 0, 512);
    EXPECT_EQ (out.lane[0], 3.0f);
    EXPECT_EQ (out.unfoldedLane[0], -7.0f);
    EXPECT_FALSE (out.unfoldedLane.isVarying());
}

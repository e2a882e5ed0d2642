#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (VolumeFlexerState, NewStateEncodesItsDefaults)
{
    auto state = makeModule<VolumeFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "VolumeState");
    auto expected = commonModuleChildren();
    expected.push_back ({ "bool", "showSidechain", true });
    expectChildren (tree, expected);
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 }, { "SectionState", "volume", {} }, { "float", "gain", 0.5 } });
}

TEST (VolumeFlexerState, GainReadsAsTrimInDecibels)
{
    VolumeFlexerBandState band;
    EXPECT_EQ (band.mix.getValueText(), "100%");
    EXPECT_EQ (band.gain.getValueText(), "0.00dB");
    EXPECT_EQ (textOf (band.gain, 0.0f), "-24.0dB");
    EXPECT_EQ (textOf (band.gain, 1.0f), "24.0dB");
    EXPECT_EQ (textOf (band.gain, 0.75f), "12.0dB");
    EXPECT_EQ (band.volume.getEnvelopeFollowerState(), nullptr);
}

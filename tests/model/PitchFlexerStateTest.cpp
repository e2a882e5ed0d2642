#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (PitchFlexerState, NewStateEncodesItsDefaults)
{
    auto state = makeModule<PitchFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "PitchState");
    auto expected = commonModuleChildren();
    expected.push_back ({ "int", "mode", 0 });
    expected.push_back ({ "bool", "waveIsSnapped", false });
    expectChildren (tree, expected);
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "SectionEnvState", "pitch", {} },
                      { "SectionEnvState", "formant", {} },
                      { "int", "grainSizeWsola", 0 },
                      { "float", "grainSizeCyclic", 0.5 },
                      { "bool", "linkFormant", true },
                      { "float", "fillGaps", 1.0 } });
}

TEST (PitchFlexerState, GrainSizesShowTheirNamesAndMixIsDryWet)
{
    PitchFlexerBandState band;
    EXPECT_EQ (band.grainSizeWsola.getValueText(), "Short");
    EXPECT_EQ (band.grainSizeWsola.getConverter().fromText ("Medium"), 1);
    EXPECT_EQ (band.grainSizeWsola.getTextForIndex (2), "Long");
    EXPECT_EQ (band.mix.getValueText(), "0:100");

    auto state = makeModule<PitchFlexerState>();
    EXPECT_EQ (state->mode.getNumChoices(), 4);
}

#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (CrushFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<CrushFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "CrushState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "SectionEnvState", "bits", {} },
                      { "SectionEnvState", "decimate", {} },
                      { "bool", "dither", false },
                      { "float", "jitter", 0.0 },
                      { "bool", "damp", false },
                      { "float", "bitsDcOffset", 0.0 },
                      { "float", "treble", 0.5 } });
}

TEST (CrushFlexerState, ContinuousSettingsReadAsPercentages)
{
    CrushFlexerBandState band;
    EXPECT_EQ (band.jitter.getValueText(), "0%");
    EXPECT_EQ (band.bitsDcOffset.getValueText(), "0%");
    EXPECT_EQ (band.treble.getValueText(), "50%");
    EXPECT_EQ (textOf (band.treble, 0.999f), "99%");
}

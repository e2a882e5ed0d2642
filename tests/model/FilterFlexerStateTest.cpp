#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (FilterFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<FilterFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "FilterState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "SectionEnvState", "cutoff", {} },
                      { "float", "stereoOffset", 0.5 },
                      { "SectionEnvState", "resonance", {} },
                      { "bool", "safeResonance", true },
                      { "float", "drive", (double)0.182575f },
                      { "int", "clippingCurve", 0 },
                      { "int", "typeWithoutBypass", 16 } });
}

TEST (FilterFlexerState, FilterTypesShowTheirNames)
{
    FilterFlexerBandState band;
    EXPECT_EQ (band.typeWithoutBypass.getValueText(), "Clean Notch 24dB");
    EXPECT_EQ (band.typeWithoutBypass.getTextForIndex (0), "Clean LP 6dB");
    EXPECT_EQ (band.typeWithoutBypass.getTextForIndex (19), "Clean Peak 24dB");
    EXPECT_EQ (band.typeWithoutBypass.getConverter().fromText ("Warm BP 24dB"), 13);
    EXPECT_EQ (band.typeWithoutBypass.getNumChoices(), 20);
    EXPECT_EQ (band.clippingCurve.getNumChoices(), 2);
}

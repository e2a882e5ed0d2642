#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (LiquidFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<LiquidFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "LiquidState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 2),
                    { { "float", "mix", 1.0 },
                      { "SectionEnvState", "center", {} },
                      { "float", "stereoOffset", 0.5 },
                      { "SectionEnvState", "feedback", {} },
                      { "int", "typeWithBypass", 1 },
                      { "int", "mode", 0 },
                      { "int", "phaserStages", 2 } });
}

TEST (LiquidFlexerState, ValueTextsAndSteps)
{
    LiquidFlexerBandState band;
    EXPECT_EQ (band.typeWithBypass.getValueText(), "Flanger");
    EXPECT_EQ (band.mode.getValueText(), "0");
    EXPECT_EQ (band.phaserStages.getValueText(), "2");
    EXPECT_EQ (band.stereoOffset.getValueText(), "0.00");

    struct Case
    {
        float value;
        const char* text;
    };
    for (auto c : { Case{ 0.0f, "-60.0" }, Case{ 0.25f, "-15.0" }, Case{ 0.75f, "15.0" }, Case{ 1.0f, "60.0" } })
        EXPECT_EQ (textOf (band.stereoOffset, c.value), c.text) << c.value;

    EXPECT_EQ (band.typeWithBypass.getConverter().fromText ("Flanger"), 1);
    EXPECT_EQ (band.typeWithBypass.getTextForIndex (2), "Phaser");

    band.typeWithBypass.set (LiquidFlexerTypeWithByPass::Phaser);
    EXPECT_EQ (band.typeWithBypass.getNextIndex(), 0);
    band.typeWithBypass.set (LiquidFlexerTypeWithByPass::Off);
    EXPECT_EQ (band.typeWithBypass.getPreviousIndex(), 2);
    band.mode.set (LiquidFlexerMode::second);
    EXPECT_EQ (band.mode.getNextIndex(), 0);

    struct Normalised
    {
        float x;
        int index;
    };
    for (auto n : { Normalised{ 0.5f, 2 }, Normalised{ 0.49f, 1 }, Normalised{ 1.0f, 3 } })
    {
        band.phaserStages.setValueNormalised ({}, n.x);
        EXPECT_EQ (band.phaserStages.getValueIndex(), n.index) << n.x;
    }
}

#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (DriveFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<DriveFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "DriveState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "SectionEnvState", "drive", {} },
                      { "int", "style", 0 },
                      { "float", "push", 0.0 },
                      { "float", "grip", 0.0 },
                      { "float", "inputGain", 0.5 },
                      { "float", "outputGain", 0.5 },
                      { "float", "accent", 0.5 },
                      { "float", "tone", 0.5 } });
}

TEST (DriveFlexerState, ValueTexts)
{
    DriveFlexerBandState band;
    EXPECT_EQ (band.style.getValueText(), "Soft Clip");
    EXPECT_EQ (band.push.getValueText(), "0%");
    EXPECT_EQ (band.accent.getValueText(), "1.00x");
    EXPECT_EQ (band.tone.getValueText(), "0");

    struct Case
    {
        const FloatState& leaf;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { band.inputGain, 0.0f, "-12dB" },   { band.inputGain, 1.0f, "36dB" },    { band.inputGain, 0.75f, "18dB" },
        { band.inputGain, 0.25f, "-6.0dB" }, { band.outputGain, 0.0f, "-36dB" },  { band.outputGain, 1.0f, "12dB" },
        { band.outputGain, 0.75f, "6.0dB" }, { band.outputGain, 0.25f, "-18dB" }, { band.accent, 0.0f, "0.50x" },
        { band.accent, 0.25f, "0.75x" },     { band.accent, 0.75f, "1.50x" },     { band.accent, 1.0f, "2.00x" },
        { band.tone, 0.0f, "-100" },         { band.tone, 0.25f, "-50" },         { band.tone, 1.0f, "100" },
        { band.tone, 0.496f, "0" },          { band.tone, 0.504f, "0" },          { band.push, 0.999f, "99%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.leaf, c.value), c.text) << c.value;

    EXPECT_EQ (band.style.getConverter().fromText ("Saw Fold"), 10);
    EXPECT_EQ (band.style.getTextForIndex (11), "Extreme Fold");
    band.style.setValueNormalised ({}, 0.5f);
    EXPECT_EQ (band.style.getValueText(), "Hard Rectify");
}

TEST (DriveFlexerState, StyleIsWrittenAsItsNumber)
{
    auto state = makeModule<DriveFlexerState>();
    state->bands[Defs::Band::low].style.set (Defs::DriveStyle::hardClip);
    const auto style = child (bandOf (encode (*state), 0), "style");
    EXPECT_EQ (style.getType().toString(), "int");
    EXPECT_EQ (style.getProperty ("value"), juce::var (2));
}

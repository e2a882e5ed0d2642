#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (WidthFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<WidthFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "WidthState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 }, { "SectionEnvState", "width", {} }, { "float", "gain", 0.5 } });
}

TEST (WidthFlexerState, GainTexts)
{
    WidthFlexerBandState band;
    struct Case
    {
        float value;
        const char* text;
    };
    for (auto c : { Case{ 0.0f, "-12.0dB" },
                    Case{ 0.25f, "-6.00dB" },
                    Case{ 0.5f, "0.00dB" },
                    Case{ 0.75f, "6.00dB" },
                    Case{ 1.0f, "12.0dB" },
                    Case{ 13.0f / 24.0f, "1.00dB" } })
        EXPECT_EQ (textOf (band.gain, c.value), c.text) << c.value;

    band.gain.set (0.9f);
    band.gain.setValueNormalised ({}, band.gain.getDefaultNormalised());
    EXPECT_EQ (band.gain.getValue(), 0.5f);
    EXPECT_EQ (band.width.getFlexerId(), WidthFlexerId);
    EXPECT_EQ (band.getSections().size(), 1u);
}

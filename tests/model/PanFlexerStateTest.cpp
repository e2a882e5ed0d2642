#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (PanFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<PanFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "PanState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "SectionEnvState", "pan", {} },
                      { "int", "panMode", 0 },
                      { "float", "haasTime", (double)0.35532f },
                      { "float", "haasMix", 0.5 } });
}

TEST (PanFlexerState, PanLawNamesAndHaasTime)
{
    PanFlexerBandState band;
    const char* laws[] = { "3dB", "4.5dB", "6dB", "0dB", "Combined" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (band.panMode.getTextForIndex (i), laws[i]);

    // t(g) = (max(0, 2g(1 - 2g)) + 40 g^3) / 1000 s: 2 ms at the default, 5 ms at 0.5, 40 ms at 1.
    EXPECT_EQ (band.haasTime.getValueText(), "2.00ms");
    EXPECT_EQ (textOf (band.haasTime, 0.5f), "5.00ms");
    EXPECT_EQ (textOf (band.haasTime, 1.0f), "40.0ms");
    EXPECT_EQ (textOf (band.haasTime, 0.25f), "0.87ms");
    EXPECT_FLOAT_EQ (ModuleValueTexts::haasTimeSeconds (0.0f), 0.0f);
}

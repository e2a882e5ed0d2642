#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (ShiftFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<ShiftFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "ShiftState");
    expectChildren (tree, commonModuleChildren());

    const auto band = bandOf (tree, 1);
    EXPECT_EQ (band.getType().toString(), "ShiftFlexerBandState");
    expectChildren (band,
                    { { "float", "mix", 1.0 },
                      { "int", "numStages", 0 },
                      { "bool", "antiAlias", false },
                      { "int", "shiftRange", 3 },
                      { "SectionEnvState", "shift", {} },
                      { "float", "spread", 0.0 },
                      { "SectionEnvState", "feedback", {} },
                      { "float", "delayTime", 0.0 },
                      { "float", "delaySpread", 0.5 },
                      { "bool", "syncOnTrigger", false } });
}

TEST (ShiftFlexerState, ValueTexts)
{
    ShiftFlexerBandState band;
    EXPECT_EQ (band.numStages.getValueText(), "4");
    EXPECT_EQ (band.shiftRange.getValueText(), "1000 Hz");
    EXPECT_EQ (band.numStages.getTextForIndex (6), "256");
    EXPECT_EQ (band.shiftRange.getTextForIndex (4), "18000 Hz");
    EXPECT_EQ (band.shiftRange.getTextForIndex (5), "1 Bar");
    EXPECT_EQ (band.shiftRange.getTextForIndex (7), "1/16");
    EXPECT_EQ (band.shiftRange.getConverter().fromText ("1 Bar"), 5);

    EXPECT_EQ (textOf (band.spread, 0.999f), "99%");
    EXPECT_EQ (textOf (band.spread, 1.0f), "100%");

    struct Case
    {
        float value;
        const char* text;
    };
    for (auto c : { Case{ 0.5f, "off" },
                    Case{ 0.0f, "100.0% L" },
                    Case{ 1.0f, "100.0% R" },
                    Case{ 0.25f, "50.00% L" },
                    Case{ 0.75f, "50.00% R" } })
        EXPECT_EQ (textOf (band.delaySpread, c.value), c.text) << c.value;
    EXPECT_NE (textOf (band.delaySpread, std::nextafter (0.5f, 1.0f)), "off");

    EXPECT_EQ (textOf (band.delayTime, 1.0f), "100ms");
    EXPECT_EQ (textOf (band.delayTime, 0.5f), "25.0ms");
    EXPECT_EQ (textOf (band.delayTime, 0.0f), "0.00ms");
}

TEST (ShiftFlexerState, BothSectionsFollowEnvelopesWithOrdinaryTexts)
{
    ShiftFlexerBandState band;
    ASSERT_EQ (band.getSections().size(), 2u);
    EXPECT_EQ (band.getSections()[0], &band.shift);
    EXPECT_EQ (band.getSections()[1], &band.feedback);
    EXPECT_EQ (band.feedback.getLocalSectionIndex(), 1);
    EXPECT_EQ (band.shift.envelopeFollower.threshold.getValueText(), "-Inf dB");
}

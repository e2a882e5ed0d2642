#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (TimeFlexerState, NewBandEncodesItsDefaultsWithoutTheRing)
{
    auto state = makeModule<TimeFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "TimeState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "SectionState", "time", {} },
                      { "int", "delayTimeMax", 0 },
                      { "int", "stepMode", 0 } });
}

TEST (TimeFlexerState, SettingsShowTheirNames)
{
    TimeFlexerBandState band;
    EXPECT_EQ (band.delayTimeMax.getValueText(), "As LFO Length");
    EXPECT_EQ (band.delayTimeMax.getTextForIndex (5), "5ms");
    EXPECT_EQ (band.stepMode.getValueText(), "Smooth");
    EXPECT_EQ (band.stepMode.getConverter().fromText ("Instant"), 1);
    EXPECT_EQ (band.ringBufferContainer.getValue(), nullptr);
    EXPECT_EQ (band.time.getEnvelopeFollowerState(), nullptr);
}

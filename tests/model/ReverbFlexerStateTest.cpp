#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (ReverbFlexerState, NewStateEncodesItsDefaultsWithoutTheHandedOverObjects)
{
    auto state = makeModule<ReverbFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "ReverbState");
    auto expected = commonModuleChildren();
    expected.push_back ({ "bool", "normalizeUserImpulseResponses", true });
    expectChildren (tree, expected);
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 1.0 },
                      { "SectionEnvState", "send", {} },
                      { "SectionEnvState", "volume", {} },
                      { "string", "impulseResponseFile", "01 HALL/00 Standard/00 Off 0.generated" },
                      { "float", "stretchFactor", 0.5 },
                      { "bool", "gatedMode", false },
                      { "float", "decayTime", 1.0 },
                      { "int", "delaySync", 0 },
                      { "float", "delayTime", 0.0 },
                      { "float", "width", 0.5 },
                      { "bool", "clearTailAtZeroOutput", false } });
}

TEST (ReverbFlexerState, MixReadsDryWetAndSectionsFollowOrDuck)
{
    ReverbFlexerBandState band;
    EXPECT_EQ (band.mix.getValueText(), "0:100");
    EXPECT_EQ (textOf (band.mix, 0.0f), "100:0");
    EXPECT_EQ (textOf (band.mix, 0.75f), "50:100");
    EXPECT_EQ (textOf (band.mix, 0.25f), "100:50");
    EXPECT_EQ (band.impulseResponseFile.getProviderId(), "ReverbFilePathProviderId");

    // The Reverb rows are follow rows: the default amount reads -100%.
    EXPECT_EQ (band.send.envelopeFollower.amount.getValueText(), "-100%");
    EXPECT_EQ (band.impulseResponse.getValue(), nullptr);
    EXPECT_EQ (band.delayBuffer.getValue(), nullptr);
}

TEST (ReverbFlexerState, ImpulseResponsePathsResolveOnlyInsideTheirFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("reverbs");
    ReverbFlexerBandState band;
    EXPECT_TRUE (band.impulseResponseFile.resolveInside (folder).has_value());
    band.impulseResponseFile.set ("01 HALL/../../../home/user/secret.wav");
    EXPECT_FALSE (band.impulseResponseFile.resolveInside (folder).has_value());
}

#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (DynamicsFlexerState, NewBandEncodesItsCompressorOverrides)
{
    auto state = makeModule<DynamicsFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "DynamicsState");
    expectChildren (tree, commonModuleChildren());

    const auto band = bandOf (tree, 0);
    expectChildren (band, { { "float", "mix", 1.0 }, { "SectionEnvState", "dynamics", {} } });

    const auto follower = child (child (band, "dynamics"), "envelopeFollower");
    EXPECT_EQ (child (follower, "active").getProperty ("value"), juce::var (true));
    EXPECT_EQ ((float)(double)child (follower, "threshold").getProperty ("value"), 0.5f);
    EXPECT_EQ (child (follower, "autoRelease").getProperty ("value"), juce::var (true));
    EXPECT_EQ (child (follower, "autoMakeup").getProperty ("value"), juce::var (true));
    EXPECT_EQ ((float)(double)child (follower, "makeup").getProperty ("value"), 0.5f);
}

TEST (DynamicsFlexerState, OverridesAreTheNewDefaultsAndReadAsACompressor)
{
    DynamicsFlexerBandState band;
    auto& follower = band.dynamics.envelopeFollower;

    EXPECT_TRUE (follower.active.getDefaultValue());
    EXPECT_EQ (follower.threshold.getDefaultValue(), 0.5f);
    EXPECT_TRUE (follower.autoRelease.getDefaultValue());
    EXPECT_TRUE (follower.autoMakeup.getDefaultValue());
    EXPECT_EQ (follower.makeup.getDefaultValue(), 0.5f);

    EXPECT_EQ (follower.threshold.getValueText(), "-30.0dB");
    EXPECT_EQ (follower.makeup.getValueText(), "0.00dB");
    EXPECT_EQ (follower.amount.getValueText(), "2.00 : 1");
    EXPECT_EQ (textOf (follower.threshold, 0.0f), "-60.0dB");
    EXPECT_EQ (textOf (follower.release, 1.0f), "2.00s");

    // The members without override keep the follower's own defaults.
    EXPECT_EQ (follower.amount.getDefaultValue(), 0.5f);
    EXPECT_EQ (follower.attack.getDefaultValue(), 0.1f);
    EXPECT_EQ (follower.release.getDefaultValue(), 0.2f);
    EXPECT_FALSE (follower.useSidechain.getDefaultValue());
}

#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (FlexerSectionState, WithoutBandItBelongsToNoModule)
{
    FlexerSectionState section (nullptr, 0);
    EXPECT_EQ (section.getFlexerId(), NoFlexerId);
    EXPECT_EQ (section.getEnvelopeFollowerState(), nullptr);
    std::unique_ptr<StateModel> clone (section.clone());
    EXPECT_EQ (clone, nullptr);
}

TEST (FlexerSectionState, PlainSectionEncodesOnlyItsLfo)
{
    VolumeFlexerBandState band;
    const auto tree = encodeObject (band.volume);
    EXPECT_EQ (tree.getType().toString(), "SectionState");
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "LfoState");
    EXPECT_EQ (tree.getChild (0).getProperty ("id"), juce::var ("lfo"));
}

TEST (FlexerSectionEnvState, EnvelopeSectionAddsItsFollowerAfterTheSameLfo)
{
    WidthFlexerBandState width;
    VolumeFlexerBandState volume;

    EXPECT_EQ (width.width.getEnvelopeFollowerState(), &width.width.envelopeFollower);

    const auto tree = encodeObject (width.width);
    EXPECT_EQ (tree.getType().toString(), "SectionEnvState");
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (1).getType().toString(), "KestrelonEnvelopeFollowerState");
    EXPECT_EQ (tree.getChild (1).getProperty ("id"), juce::var ("envelopeFollower"));
    EXPECT_TRUE (tree.getChild (0).isEquivalentTo (encodeObject (volume.volume).getChild (0)));
}

TEST (FlexerSectionEnvState, MissingFollowerKeepsDefaultsAndIsReported)
{
    DriveFlexerBandState source;
    source.drive.lfo.speed.set (0.75f);
    auto tree = encodeObject (source.drive);
    tree.removeChild (child (tree, "envelopeFollower"), nullptr);

    DriveFlexerBandState target;
    target.drive.envelopeFollower.amount.set (0.9f);
    const auto messages = decodeInto (tree, target.drive);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("envelopeFollower")) << messages[0];
    EXPECT_EQ (target.drive.lfo.speed.getValue(), 0.75f);
    EXPECT_EQ (target.drive.envelopeFollower.amount.getValue(), 0.9f);
}

TEST (FlexerSectionEnvState, DynamicsAndDriveFollowersDifferOnlyByTheirRows)
{
    DynamicsFlexerBandState dynamics;
    DriveFlexerBandState drive;
    auto& compressor = dynamics.dynamics.envelopeFollower;
    auto& ordinary = drive.drive.envelopeFollower;
    EXPECT_EQ (textOf (compressor.threshold, 0.0f), "-60.0dB");
    EXPECT_EQ (textOf (ordinary.threshold, 0.0f), "-Inf dB");
    EXPECT_EQ (textOf (compressor.amount, 0.5f), "2.00 : 1");
    EXPECT_EQ (textOf (ordinary.amount, 0.5f), "0%");
}

#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

namespace
{
const FlexerSectionConfig& plainRow()
{
    return getFlexerSectionConfig ({ DriveFlexerId, 0 });
}

const FlexerSectionConfig& followRow()
{
    return getFlexerSectionConfig ({ ReverbFlexerId, 0 });
}

const FlexerSectionConfig& compressorRow()
{
    return getFlexerSectionConfig ({ DynamicsFlexerId, 0 });
}
} // namespace

TEST (EnvelopeFollowerKestrelonState, DefaultFollowerEncodesWithoutExpanded)
{
    EnvelopeFollowerKestrelonState follower (plainRow());
    const auto tree = encodeObject (follower);
    EXPECT_EQ (tree.getType().toString(), "KestrelonEnvelopeFollowerState");
    expectChildren (tree,
                    { { "bool", "active", false },
                      { "int", "mode", 0 },
                      { "bool", "useSidechain", false },
                      { "bool", "filterSetupIsFree", false },
                      { "float", "hpCutoff", 0.0 },
                      { "float", "lpCutoff", 1.0 },
                      { "float", "threshold", 0.0 },
                      { "float", "amount", 0.5 },
                      { "int", "depth", 0 },
                      { "float", "attack", (double)0.1f },
                      { "float", "hold", 0.0 },
                      { "float", "release", (double)0.2f },
                      { "bool", "autoRelease", false },
                      { "float", "knee", 0.5 },
                      { "float", "offset", 0.5 },
                      { "float", "makeup", 0.0 },
                      { "bool", "autoMakeup", false } });

    EnvelopeFollowerKestrelonState decoded (plainRow());
    decoded.expanded.set (true);
    EXPECT_TRUE (decodeInto (tree, decoded).isEmpty());
    EXPECT_TRUE (decoded.expanded.getValue());
}

TEST (EnvelopeFollowerKestrelonState, DefaultTextsOfAnOrdinaryRow)
{
    EnvelopeFollowerKestrelonState follower (plainRow());
    EXPECT_EQ (follower.hpCutoff.getValueText(), "Off");
    EXPECT_EQ (follower.lpCutoff.getValueText(), "Off");
    EXPECT_EQ (follower.threshold.getValueText(), "-Inf dB");
    EXPECT_EQ (follower.amount.getValueText(), "0%");
    // 0.19999 x 0.1^3 + 0.00001 s = 0.20999 ms: three digits, cut to four characters.
    EXPECT_EQ (follower.attack.getValueText(), "0.21ms");
    // e^(4.5198107 x 0.2 - 2.2072749) - 0.1 s, about 171.6 ms.
    EXPECT_EQ (follower.release.getValueText(), "172ms");
    EXPECT_EQ (follower.hold.getValueText(), "0.0ms");
    EXPECT_EQ (follower.offset.getValueText(), "0.00");
    EXPECT_EQ (follower.makeup.getValueText(), "-24.0dB");
    EXPECT_EQ (textOf (follower.makeup, 0.5f), "0.00dB");
    EXPECT_EQ (textOf (follower.release, 1.0f), "10.0s");
    EXPECT_EQ (textOf (follower.release, 0.0f), "10.0ms");
    EXPECT_EQ (textOf (follower.hpCutoff, 1.0f), "21.1kHz");
    EXPECT_EQ (textOf (follower.lpCutoff, 0.0f), "20.6Hz");
    EXPECT_EQ (textOf (follower.threshold, 0.5f), "-6.00dB");
    EXPECT_EQ (textOf (follower.offset, 1.0f), "1.00");
}

TEST (EnvelopeFollowerKestrelonState, CompressorRowTexts)
{
    EnvelopeFollowerKestrelonState follower (compressorRow());
    EXPECT_EQ (textOf (follower.threshold, 0.0f), "-60.0dB");
    EXPECT_EQ (textOf (follower.threshold, 1.0f), "0.00dB");
    EXPECT_EQ (follower.amount.getValueText(), "2.00 : 1");
    EXPECT_EQ (textOf (follower.amount, 1.0f), "1.00 : 1");
    EXPECT_EQ (textOf (follower.amount, 0.0f), "100 : 1");
    EXPECT_EQ (textOf (follower.release, 1.0f), "2.00s");
    EXPECT_EQ (textOf (follower.release, 0.0f), "50.0ms");
}

TEST (EnvelopeFollowerKestrelonState, AmountTextFollowsModeAndDepthAtOnce)
{
    EnvelopeFollowerKestrelonState follower (plainRow());
    EnvelopeFollowerKestrelonState follow (followRow());

    EXPECT_EQ (follow.amount.getValueText(), "-100%");
    EXPECT_EQ (textOf (follow.amount, 0.25f), "-150%");
    EXPECT_EQ (textOf (follow.amount, 1.0f), "0%");

    follower.mode.set (EnvelopeFollowerKestrelonMode::Multiply);
    follower.depth.set (EnvelopeFollowerKestrelonDepth::Third);
    EXPECT_EQ (textOf (follower.amount, 0.25f), "200%");
    EXPECT_EQ (follower.amount.getValue(), 0.5f);

    struct Case
    {
        float x;
        int factor;
        int mode;
        bool follow;
        const char* text;
    };
    const Case cases[] = {
        { 0.25f, 1, 1, false, "25%" },  { 0.25f, 2, 1, false, "50%" },  { 0.25f, 4, 1, false, "100%" },
        { 0.25f, 1, 0, true, "-75%" },  { 0.25f, 4, 0, true, "-300%" }, { 0.25f, 8, 0, true, "-600%" },
        { 0.5f, 1, 0, false, "0%" },    { 0.75f, 1, 0, false, "50%" },  { 0.25f, 2, 0, false, "-100%" },
        { 0.75f, 4, 0, false, "200%" }, { 1.0f, 8, 0, false, "800%" },  { 0.5f, 3, 0, false, "" },
        { 0.5f, 2, 2, false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EnvelopeFollowerKestrelonState::amountToText (c.x, c.factor, c.mode, c.follow), c.text)
            << c.x << " x" << c.factor << " mode " << c.mode;
}

TEST (EnvelopeFollowerKestrelonState, NoiseFollowersUseTheirRowsFactors)
{
    NoiseFlexerBandState band;
    auto& pitch = band.pitch.envelopeFollower;
    pitch.mode.set (EnvelopeFollowerKestrelonMode::Multiply);
    // The pitch row's factors are 1, 2, 4: depth 0 is factor 1.
    EXPECT_EQ (textOf (pitch.amount, 0.5f), "50%");
    // The volume row follows or ducks.
    EXPECT_EQ (band.volume.envelopeFollower.amount.getValueText(), "-100%");
}

TEST (EnvelopeFollowerKestrelonState, DamagedDocumentsKeepDefaultsAndReport)
{
    EnvelopeFollowerKestrelonState source (plainRow());
    const auto tree = encodeObject (source);

    struct Damage
    {
        const char* what;
        std::function<void (juce::ValueTree&)> apply;
        int messages;
    };
    const Damage damages[] = {
        { "unknown depth", [] (juce::ValueTree& t) { child (t, "depth").setProperty ("value", 7, nullptr); }, 1 },
        { "negative mode", [] (juce::ValueTree& t) { child (t, "mode").setProperty ("value", -1, nullptr); }, 1 },
        { "NaN amount",
          [] (juce::ValueTree& t) { child (t, "amount").setProperty ("value", std::nan (""), nullptr); },
          1 },
        { "infinite knee",
          [] (juce::ValueTree& t)
          { child (t, "knee").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr); },
          1 },
        { "missing attack", [] (juce::ValueTree& t) { t.removeChild (child (t, "attack"), nullptr); }, 1 },
        { "wrong element type",
          [] (juce::ValueTree& t)
          {
              auto hold = child (t, "hold");
              juce::ValueTree replacement ("int");
              replacement.setProperty ("id", "hold", nullptr).setProperty ("value", 3, nullptr);
              t.addChild (replacement, t.indexOf (hold), nullptr);
              t.removeChild (hold, nullptr);
          },
          1 },
        { "extra member",
          [] (juce::ValueTree& t)
          {
              juce::ValueTree extra ("float");
              extra.setProperty ("id", "colour", nullptr).setProperty ("value", 0.3, nullptr);
              t.appendChild (extra, nullptr);
          },
          0 },
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what);
        auto damaged = tree.createCopy();
        damage.apply (damaged);
        EnvelopeFollowerKestrelonState target (plainRow());
        const auto messages = decodeInto (damaged, target);
        EXPECT_EQ (messages.size(), damage.messages) << messages.joinIntoString ("\n");
        EXPECT_EQ (toBytes (encodeObject (target)), toBytes (tree));
    }
}

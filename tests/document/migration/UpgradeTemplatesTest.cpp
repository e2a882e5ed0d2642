#include "document/migration/UpgradeTemplates.h"
#include "tables/StateIdentifiers.h"

#include <gtest/gtest.h>

using UpgradeTemplates::Kind;

TEST (UpgradeTemplates, EveryTemplateParsesToItsRootTypeWithItsTextSize)
{
    struct Case
    {
        Kind kind;
        const char* type;
        const char* id;
        int size;
    };
    const Case cases[] = {
        { Kind::liquidBand, "LiquidBandState", nullptr, 2938 },
        { Kind::filterBand, "FilterBandState", nullptr, 3255 },
        { Kind::oscilloscopeBand, "OscilloscopeBandState", nullptr, 699 },
        { Kind::noisePitchSection, "SectionEnvState", "pitch", 1334 },
        { Kind::shiftBand, "ShiftFlexerBandState", nullptr, 2371 },
        { Kind::reverbBand, "ReverbBandState", nullptr, 3247 },
        { Kind::delayBand, "DelayBandState", nullptr, 3865 },
        { Kind::envelopeFollower, "KestrelonEnvelopeFollowerState", "envelopeFollower", 699 },
        { Kind::limiterState, "LimiterState", "limiter", 519 },
        { Kind::limiterBand, "LimiterBandState", nullptr, 976 },
        { Kind::pitchState, "PitchState", "pitch", 562 },
        { Kind::pitchBand, "PitchBandState", nullptr, 3099 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        EXPECT_EQ (UpgradeTemplates::getText (c.kind).getNumBytesAsUTF8(), (size_t) c.size);
        EXPECT_FALSE (UpgradeTemplates::getText (c.kind).containsChar ('\n'));
        const auto tree = UpgradeTemplates::parse (c.kind);
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (tree.getType().toString(), c.type);
        if (c.id == nullptr)
            EXPECT_FALSE (tree.hasProperty (StateIdentifiers::id));
        else
            EXPECT_EQ (tree[StateIdentifiers::id].toString(), c.id);
    }
}

TEST (UpgradeTemplates, LeavesHoldTheirValuesAsText)
{
    const auto reverb = UpgradeTemplates::parse (Kind::reverbBand);
    ASSERT_EQ (reverb.getNumChildren(), 11);
    const char* order[] = {
        "mix",       "send",      "volume", "impulseResponseFile",  "stretchFactor", "decayTime", "gatedMode",
        "delaySync", "delayTime", "width",  "clearTailAtZeroOutput"
    };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (reverb.getChild (i)[StateIdentifiers::id].toString(), order[i]);
    const auto file = reverb.getChildWithProperty (StateIdentifiers::id, "impulseResponseFile");
    EXPECT_TRUE (file[StateIdentifiers::value].isString());
    EXPECT_TRUE (file[StateIdentifiers::value].toString().isEmpty());

    const auto links =
        UpgradeTemplates::parse (Kind::limiterState).getChildWithProperty (StateIdentifiers::id, "linkLfosInSections");
    ASSERT_EQ (links.getNumChildren(), 1);
    EXPECT_EQ (links.getChild (0).getNumProperties(), 1);
    EXPECT_EQ (links.getChild (0)[StateIdentifiers::value].toString(), "1");

    const auto limiterBand = UpgradeTemplates::parse (Kind::limiterBand);
    const auto autoRelease = limiterBand.getChildWithProperty (StateIdentifiers::id, "autoRelease");
    EXPECT_EQ (autoRelease[StateIdentifiers::value].toString(), "false");
    EXPECT_FALSE ((bool) autoRelease[StateIdentifiers::value]);
    EXPECT_EQ (limiterBand.getChildWithProperty (StateIdentifiers::id, "release")[StateIdentifiers::value].toString(),
               "0.46415888336127788924");
}

TEST (UpgradeTemplates, ThreeBandsAreIndependentCopies)
{
    auto bands = UpgradeTemplates::makeThreeBands (Kind::shiftBand);
    EXPECT_EQ (bands.getType(), StateIdentifiers::enumerationType);
    EXPECT_EQ (bands[StateIdentifiers::id].toString(), "bands");
    ASSERT_EQ (bands.getNumChildren(), 3);
    EXPECT_TRUE (bands.getChild (0).isEquivalentTo (bands.getChild (1)));
    bands.getChild (0).getChild (0).setProperty (StateIdentifiers::value, "0.25", nullptr);
    EXPECT_EQ (bands.getChild (1).getChild (0)[StateIdentifiers::value].toString(), "1.0");
    EXPECT_EQ (bands.getChild (2).getChild (0)[StateIdentifiers::value].toString(), "1.0");
}

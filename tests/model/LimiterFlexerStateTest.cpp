#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (LimiterFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<LimiterFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "LimiterState");
    expectChildren (tree, commonModuleChildren());

    for (int band = 0; band < 3; ++band)
        expectChildren (bandOf (tree, band),
                        { { "float", "mix", 1.0 },
                          { "SectionState", "limiter", {} },
                          { "float", "threshold", 1.0 },
                          { "float", "lookahead", 0.5 },
                          { "float", "release", (double)0.46415889f },
                          { "bool", "autoRelease", false },
                          { "int", "transientBoost", 1 },
                          { "float", "transientAttack", 0.5 } });
}

TEST (LimiterFlexerState, ValueTexts)
{
    LimiterFlexerBandState band;
    EXPECT_EQ (band.mix.getValueText(), "100%");
    EXPECT_EQ (band.threshold.getValueText(), "0.00 dB");
    EXPECT_EQ (band.lookahead.getValueText(), "3.00 ms");
    EXPECT_EQ (band.release.getValueText(), "100 ms");
    EXPECT_EQ (band.transientBoost.getValueText(), "Soft");
    EXPECT_EQ (band.transientAttack.getValueText(), "50%");

    EXPECT_EQ (textOf (band.threshold, 0.0f), "-60.0 dB");
    EXPECT_EQ (textOf (band.lookahead, 1.0f), "6.00 ms");
    EXPECT_EQ (textOf (band.release, 1.0f), "1000 ms");
    EXPECT_EQ (textOf (band.release, 0.0f), "0.00 ms");
    EXPECT_EQ (textOf (band.transientAttack, 0.999f), "99%");

    const auto& boost = band.transientBoost.getConverter();
    EXPECT_EQ (boost.fromText ("Off"), 0);
    EXPECT_EQ (boost.fromText ("Hard"), 2);
    EXPECT_EQ (boost.toText (2), "Hard");
}

TEST (LimiterFlexerState, ChangedValuesSurviveEncodingAndDecoding)
{
    auto source = makeModule<LimiterFlexerState>();
    auto& band = source->bands[Defs::Band::low];
    band.threshold.set (0.25f);
    band.autoRelease.set (true);
    band.transientBoost.set (TransientBoost::Hard);
    band.limiter.lfo.length.set (Defs::LfoLength::thirtyTwoBars);
    source->linkLfosInSections.get (0).set (false);

    auto target = makeModule<LimiterFlexerState>();
    EXPECT_TRUE (decodeInto (encode (*source), *target).isEmpty());
    auto& decoded = target->bands[Defs::Band::low];
    EXPECT_EQ (decoded.threshold.getValue(), 0.25f);
    EXPECT_TRUE (decoded.autoRelease.getValue());
    EXPECT_EQ (decoded.transientBoost.getValueText(), "Hard");
    EXPECT_EQ (decoded.limiter.lfo.length.getValueIndex(), 22);
    EXPECT_FALSE (target->linkLfosInSections.get (0).getValue());
    EXPECT_EQ (target->linkLfosInSections.getNumSlots(), 1);
}

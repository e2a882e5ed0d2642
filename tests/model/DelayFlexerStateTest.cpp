#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (DelayFlexerState, NewBandEncodesItsDefaults)
{
    auto state = makeModule<DelayFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "DelayState");
    expectChildren (tree, commonModuleChildren());
    expectChildren (child (tree, "linkLfosInSections"),
                    { { "bool", "", true }, { "bool", "", true }, { "bool", "", true } });
    expectChildren (bandOf (tree, 0),
                    { { "float", "mix", 0.5 },
                      { "SectionEnvState", "send", {} },
                      { "SectionEnvState", "volume", {} },
                      { "SectionState", "time", {} },
                      { "int", "delayTimeCenter", 7 },
                      { "float", "modulationIntensity", 0.5 },
                      { "float", "feedback", 0.5 },
                      { "float", "feedbackLp", 1.0 },
                      { "float", "feedbackHp", 0.0 },
                      { "bool", "pingPong", false },
                      { "float", "stereoOffset", 0.5 } });
}

TEST (DelayFlexerState, ValueTexts)
{
    DelayFlexerBandState band;
    EXPECT_EQ (band.mix.getValueText(), "100:100");
    EXPECT_EQ (band.mix.getDefaultValue(), 0.5f);
    EXPECT_EQ (band.delayTimeCenter.getValueText(), "3/16");
    EXPECT_EQ (band.modulationIntensity.getValueText(), "50%");
    EXPECT_EQ (band.feedback.getValueText(), "50%");
    EXPECT_EQ (band.feedbackLp.getValueText(), "21.1kHz");
    EXPECT_EQ (band.feedbackHp.getValueText(), "20.6Hz");
    EXPECT_EQ (band.stereoOffset.getValueText(), "off");

    band.feedbackHp.set (0.5f);
    EXPECT_EQ (textOf (band.feedbackLp, 0.3f), "659Hz");
    band.feedbackHp.set (0.0f);
    EXPECT_EQ (textOf (band.feedbackLp, 0.3f), "165Hz");

    EXPECT_EQ (textOf (band.stereoOffset, 1.0f), "x2.00 R");
    EXPECT_EQ (textOf (band.stereoOffset, 0.0f), "x2.00 L");
    EXPECT_EQ (textOf (band.stereoOffset, 0.75f), "x1.00 R");
    EXPECT_TRUE (textOf (band.stereoOffset, 0.6f).endsWith (" R"));
    EXPECT_TRUE (textOf (band.stereoOffset, 0.4f).endsWith (" L"));

    EXPECT_FLOAT_EQ (band.delayTimeCenter.getDefaultNormalised(), 7.0f / 19.0f);
    EXPECT_EQ (band.delayTimeCenter.getConverter().fromText ("1/4d"), 11);
    EXPECT_EQ (band.delayTimeCenter.getTextForIndex (15), "4/4");
    band.delayTimeCenter.set (Defs::DelayTimeCenter::last);
    EXPECT_EQ (band.delayTimeCenter.getNextIndex(), 0);
    band.delayTimeCenter.set (Defs::DelayTimeCenter::first);
    EXPECT_EQ (band.delayTimeCenter.getPreviousIndex(), 19);
}

TEST (DelayFlexerState, ShortOrLongArraysAreCompletedWithDefaults)
{
    auto source = makeModule<DelayFlexerState>();
    source->bands[Defs::Band::low].mix.set (0.9f);
    auto tree = encode (*source);

    auto links = child (tree, "linkLfosInSections");
    links.removeChild (2, nullptr);
    auto bands = child (tree, "bands");
    bands.removeChild (2, nullptr);
    bands.removeChild (1, nullptr);

    auto target = makeModule<DelayFlexerState>();
    decodeInto (tree, *target);
    ASSERT_EQ (target->linkLfosInSections.getNumSlots(), 3);
    EXPECT_TRUE (target->linkLfosInSections.get (1).getValue());
    EXPECT_FALSE (target->linkLfosInSections.get (2).getValue());
    EXPECT_FALSE (target->linkLfosInSections.get (2).getDefaultValue());
    ASSERT_EQ (target->bands.getNumSlots(), 3);
    EXPECT_EQ (target->bands[Defs::Band::low].mix.getValue(), 0.9f);
    EXPECT_EQ (target->bands[Defs::Band::mid].mix.getValue(), 0.5f);
    EXPECT_EQ (target->bands[Defs::Band::high].mix.getValue(), 0.5f);

    auto longer = encode (*source);
    auto longerLinks = child (longer, "linkLfosInSections");
    longerLinks.appendChild (longerLinks.getChild (0).createCopy(), nullptr);
    auto longerBands = child (longer, "bands");
    longerBands.appendChild (longerBands.getChild (0).createCopy(), nullptr);
    auto other = makeModule<DelayFlexerState>();
    decodeInto (longer, *other);
    EXPECT_EQ (other->linkLfosInSections.getNumSlots(), 3);
    EXPECT_EQ (other->bands.getNumSlots(), 3);
}

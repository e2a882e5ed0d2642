#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (OscilloscopeFlexerState, NewStateEncodesItsDisplaySettingsAfterTheBands)
{
    auto state = makeModule<OscilloscopeFlexerState>();
    const auto tree = encode (*state);
    EXPECT_EQ (tree.getType().toString(), "OscilloscopeState");

    auto expected = commonModuleChildren();
    expected.push_back ({ "int", "viewMode", 2 });
    expected.push_back ({ "bool", "showSidechain", true });
    expected.push_back ({ "float", "gain", 0.25 });
    expected.push_back ({ "bool", "frozen", false });
    expectChildren (tree, expected);

    expectChildren (bandOf (tree, 0), { { "float", "mix", 1.0 }, { "SectionState", "oscilloscope", {} } });
}

TEST (OscilloscopeFlexerState, GainAndViewModeTexts)
{
    auto state = makeModule<OscilloscopeFlexerState>();
    EXPECT_EQ (textOf (state->gain, 0.0f), "-12.0dB");
    EXPECT_EQ (textOf (state->gain, 0.25f), "0.00dB");
    EXPECT_EQ (textOf (state->gain, 1.0f), "36.0dB");
    EXPECT_EQ (state->viewMode.getValueText(), "2");
    EXPECT_EQ (state->viewMode.getTextForIndex (3), "3");
}

TEST (OscilloscopeFlexerState, FrozenMayBeMissingButGainMayNot)
{
    auto source = makeModule<OscilloscopeFlexerState>();
    auto tree = encode (*source);

    auto withoutFrozen = tree.createCopy();
    withoutFrozen.removeChild (child (withoutFrozen, "frozen"), nullptr);
    auto target = makeModule<OscilloscopeFlexerState>();
    EXPECT_TRUE (decodeInto (withoutFrozen, *target).isEmpty());

    auto withoutGain = tree.createCopy();
    withoutGain.removeChild (child (withoutGain, "gain"), nullptr);
    auto other = makeModule<OscilloscopeFlexerState>();
    const auto messages = decodeInto (withoutGain, *other);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("gain"));
    EXPECT_EQ (other->gain.getValue(), 0.25f);
}

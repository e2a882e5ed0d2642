#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (FlexerLfoState, DefaultLfoEncodesWithoutItsRunTimeMembers)
{
    FlexerLfoState lfo;
    const auto tree = encodeObject (lfo);
    EXPECT_EQ (tree.getType().toString(), "LfoState");
    expectChildren (tree,
                    { { "WaveStateModel", "wave", {} },
                      { "SelectedWaveId", "selectedWaveButton", {} },
                      { "int", "timingMode", 0 },
                      { "int", "triggerMode", 0 },
                      { "int", "triggerSource", 0 },
                      { "int", "length", 15 },
                      { "float", "speed", 0.5 },
                      { "float", "pitchOffset", 0.0 },
                      { "float", "smoothing", (double)0.4f },
                      { "float", "oneShotEndPhase", 0.984375 } });

    expectChildren (child (tree, "wave"), { { "enumeration", "points", {} } });
    EXPECT_EQ (child (child (tree, "wave"), "points").getNumChildren(), 0);
    expectChildren (child (tree, "selectedWaveButton"), { { "int", "group", -1 }, { "int", "localIndex", 0 } });

    FlexerLfoState decoded;
    EXPECT_TRUE (decodeInto (tree, decoded).isEmpty());
}

TEST (FlexerLfoState, SelectedWaveWithoutLocalIndexStartsFromNone)
{
    FlexerLfoState source;
    source.selectedWaveButton.set ({ 2, 7 });
    auto tree = encodeObject (source);
    auto selection = child (tree, "selectedWaveButton");
    selection.removeChild (child (selection, "localIndex"), nullptr);

    FlexerLfoState target;
    const auto messages = decodeInto (tree, target);
    EXPECT_EQ (messages.size(), 1);
    EXPECT_EQ (target.selectedWaveButton.getValue(), (SelectedWaveId{ 2, 0 }));
}

TEST (FlexerLfoState, RewritingTheSameSelectionBroadcastsOnlyWhenForced)
{
    FlexerLfoState lfo;
    int broadcasts = 0;
    auto listener = lfo.selectedWaveButton.createFunctionListener ([&] { ++broadcasts; });

    lfo.selectedWaveButton.set ({ 0, 4 });
    lfo.selectedWaveButton.set ({ 0, 4 });
    EXPECT_EQ (broadcasts, 1);
    lfo.selectedWaveButton.set ({ 0, 4 }, StateUpdateContext::make (StateUpdateContext::forced));
    EXPECT_EQ (broadcasts, 2);
    EXPECT_TRUE (SelectedWaveId::none().isNone());
    EXPECT_EQ (SelectedWaveId::none(), (SelectedWaveId{ -1, 0 }));
}

TEST (FlexerLfoState, EnumerationsReadAsNumbersAndSpeedAsHertz)
{
    FlexerLfoState lfo;
    EXPECT_EQ (lfo.length.getValueText(), "15");
    EXPECT_EQ (lfo.length.getConverter().fromText ("2"), 2);
    EXPECT_EQ (lfo.length.getNumChoices(), 23);
    EXPECT_EQ (lfo.automatedWaveButton.getNumChoices(), 10);
    EXPECT_EQ (lfo.timingMode.getNumChoices(), 3);
    EXPECT_EQ (lfo.triggerSource.getNumChoices(), 2);

    // 0.02 x 2^(18 v) Hz: 10.24 Hz at the default, 0.02 Hz at 0.
    EXPECT_EQ (lfo.speed.getValueText(), "10.2Hz");
    EXPECT_EQ (textOf (lfo.speed, 0.0f), "0.020Hz");
    EXPECT_EQ (textOf (lfo.speed, 1.0f), "5.24kHz");
}

TEST (FlexerLfoState, StoredLengthReadsBackWithItsLabel)
{
    FlexerLfoState source;
    source.length.set (Defs::LfoLength::thirtyTwoBars);
    FlexerLfoState target;
    decodeInto (encodeObject (source), target);
    EXPECT_EQ (target.length.getValueIndex(), 22);
    EXPECT_EQ (LfoLengthLabels::getLabel (target.length.getValueIndex()), "32 Bars");
}

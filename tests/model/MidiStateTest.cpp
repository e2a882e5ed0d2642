#include <gtest/gtest.h>

#include "model/MidiState.h"
#include "state/ValueTreeCodec.h"

TEST (MidiState, FreshStateTakesMidiFromTheHostOnEveryChannel)
{
    MidiState midi;
    EXPECT_EQ (midi.inDevice.getValue(), 0);
    EXPECT_EQ (midi.inChannel.getValue(), 0);

    ValueTreeTranscoderSettings settings;
    const auto tree = ValueTreeEncoder (settings).encode (&midi, MidiState::getStaticDescriptor());
    EXPECT_EQ (tree.getType().toString(), "MidiState");
    ASSERT_EQ (tree.getNumChildren(), 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (tree.getChild (i).getType().toString(), "int");
        EXPECT_EQ (tree.getChild (i).getProperty ("value").toString(), "0");
    }
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "inDevice");
    EXPECT_EQ (tree.getChild (1).getProperty ("id").toString(), "inChannel");
}

TEST (MidiState, DevicesAndChannelsCountFromOneAfterTheHostValue)
{
    MidiState midi;

    // 257 device values and 17 channel values: stepping wraps around them.
    midi.inDevice.set (256);
    EXPECT_EQ (midi.inDevice.getNextIndex(), 0);
    midi.inDevice.set (0);
    EXPECT_EQ (midi.inDevice.getPreviousIndex(), 256);
    midi.inChannel.set (16);
    EXPECT_EQ (midi.inChannel.getNextIndex(), 0);
    midi.inChannel.set (0);
    EXPECT_EQ (midi.inChannel.getPreviousIndex(), 16);

    midi.inChannel.set (8);
    EXPECT_FLOAT_EQ (midi.inChannel.getValueNormalised(), 0.5f);
    midi.inDevice.set (128);
    EXPECT_FLOAT_EQ (midi.inDevice.getValueNormalised(), 0.5f);
    midi.inChannel.setValueNormalised ({}, 1.0f);
    midi.inDevice.setValueNormalised ({}, 1.0f);
    EXPECT_EQ (midi.inChannel.getValue(), 16);
    EXPECT_EQ (midi.inDevice.getValue(), 256);
    midi.inChannel.setValueNormalised ({}, 0.49f); // 16 x 0.49 + 0.5 = 8.34
    EXPECT_EQ (midi.inChannel.getValue(), 8);

    EXPECT_EQ (midi.inChannel.getTextForIndex (16), "16");
    EXPECT_EQ (midi.inDevice.getTextForIndex (256), "256");
}

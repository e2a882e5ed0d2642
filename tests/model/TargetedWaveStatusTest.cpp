#include <gtest/gtest.h>

#include "model/TargetedWaveStatus.h"
#include "state/ValueTreeCodec.h"

namespace
{
juce::ValueTree encodeStatus (SimpleStateModel<TargetedWaveStatus>& leaf)
{
    ValueTreeTranscoderSettings settings;
    return ValueTreeEncoder (settings).encode (&leaf, SimpleStateModel<TargetedWaveStatus>::getStaticDescriptor());
}

juce::StringArray decodeStatus (const juce::ValueTree& tree, SimpleStateModel<TargetedWaveStatus>& leaf)
{
    ValueTreeTranscoderSettings settings;
    ValueTreeDecoder (settings).decode (tree.createCopy(),
                                        SimpleStateModel<TargetedWaveStatus>::getStaticDescriptor(),
                                        &leaf);
    return settings.getMessages();
}
} // namespace

TEST (TargetedWaveStatus, FreshLeafHoldsTheEmptySlotAndBroadcastsOnlyRealChanges)
{
    SimpleStateModel<TargetedWaveStatus> leaf;
    EXPECT_TRUE (leaf.getValue() == (TargetedWaveStatus{ TimeFlexerId, -1, Defs::Band::mid }));
    EXPECT_FALSE (leaf.getValue().holdsWave());

    int broadcasts = 0;
    auto listener = leaf.createFunctionListener ([&broadcasts] (StateUpdateContext) { ++broadcasts; });
    leaf.set (TargetedWaveStatus{ ShiftFlexerId, 0, Defs::Band::high });
    leaf.set (TargetedWaveStatus{ ShiftFlexerId, 0, Defs::Band::high });
    EXPECT_EQ (broadcasts, 1);
    leaf.set (TargetedWaveStatus{ ShiftFlexerId, 0, Defs::Band::high }, StateUpdateContext::make (5));
    EXPECT_EQ (broadcasts, 2);
    leaf.set (TargetedWaveStatus{ ShiftFlexerId, 0, Defs::Band::low }); // the band alone is a change
    EXPECT_EQ (broadcasts, 3);
}

TEST (TargetedWaveStatus, RecordsTravelThroughDocumentsAsThreeIntegers)
{
    for (const auto& status : { TargetedWaveStatus{ PitchFlexerId, 1, Defs::Band::low },
                                TargetedWaveStatus{ TimeFlexerId, -2, Defs::Band::mid },
                                TargetedWaveStatus{ DelayFlexerId, 2, Defs::Band::high } })
    {
        SimpleStateModel<TargetedWaveStatus> leaf (status);
        const auto tree = encodeStatus (leaf);
        EXPECT_EQ (tree.getType().toString(), "TargetedWaveStatus");
        ASSERT_EQ (tree.getNumChildren(), 3);
        EXPECT_EQ ((int) tree.getChildWithProperty ("id", "flexerId").getProperty ("value"), (int) status.flexerId);
        EXPECT_EQ ((int) tree.getChildWithProperty ("id", "localSectionIndex").getProperty ("value"),
                   status.localSectionIndex);
        EXPECT_EQ ((int) tree.getChildWithProperty ("id", "band").getProperty ("value"), (int) status.band);

        SimpleStateModel<TargetedWaveStatus> loaded;
        EXPECT_TRUE (decodeStatus (tree, loaded).isEmpty());
        EXPECT_TRUE (loaded.getValue() == status);
    }
}

TEST (TargetedWaveStatus, RecordsThatNameNoLaneLoadAsTheEmptySlot)
{
    struct Case
    {
        int flexerId;
        int localSectionIndex;
        int band;
        bool usable;
    };
    const Case cases[] = {
        { 15, 1, 0, true },  { 16, 0, 1, false }, { -1, 0, 1, false }, { 2, 0, 3, false },
        { 2, 0, -1, false }, { 5, 1, 1, false }, // Volume has one lane
        { 6, 2, 1, true },   { 3, -2, 2, true },  { 3, -3, 2, false }, { 3, -1, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.flexerId) + " " + juce::String (c.localSectionIndex) + " "
                      + juce::String (c.band));
        SimpleStateModel<TargetedWaveStatus> leaf;
        auto tree = encodeStatus (leaf);
        tree.getChildWithProperty ("id", "flexerId").setProperty ("value", c.flexerId, nullptr);
        tree.getChildWithProperty ("id", "localSectionIndex").setProperty ("value", c.localSectionIndex, nullptr);
        tree.getChildWithProperty ("id", "band").setProperty ("value", c.band, nullptr);

        SimpleStateModel<TargetedWaveStatus> loaded (TargetedWaveStatus{ LimiterFlexerId, 0, Defs::Band::low });
        const auto messages = decodeStatus (tree, loaded);
        EXPECT_EQ (messages.isEmpty(), c.usable);
        if (c.usable)
            EXPECT_EQ (loaded.getValue().localSectionIndex, c.localSectionIndex);
        else
            EXPECT_TRUE (loaded.getValue() == TargetedWaveStatus{});
    }

    // A record that lacks its section index is an empty slot.
    SimpleStateModel<TargetedWaveStatus> leaf (TargetedWaveStatus{ PanFlexerId, 0, Defs::Band::high });
    auto tree = encodeStatus (leaf);
    tree.removeChild (tree.getChildWithProperty ("id", "localSectionIndex"), nullptr);
    SimpleStateModel<TargetedWaveStatus> loaded;
    decodeStatus (tree, loaded);
    EXPECT_EQ (loaded.getValue().localSectionIndex, -1);
    EXPECT_EQ (loaded.getValue().flexerId, PanFlexerId);
}

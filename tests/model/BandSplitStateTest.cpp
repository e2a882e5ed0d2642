#include "ModuleStateTestSupport.h"

using namespace ModuleStateTest;

TEST (BandSplitState, NewSplitHasOneBandAndEncodesItsDefaults)
{
    BandSplitState split;
    EXPECT_EQ (split.lowFrequencyParameter.getValueText(), "Off");
    EXPECT_EQ (split.highFrequencyParameter.getValueText(), "Off");
    EXPECT_EQ (split.selectedBand.getValueIndex(), 1);

    const auto tree = encodeObject (split);
    EXPECT_EQ (tree.getType().toString(), "BandSplitState");
    expectChildren (tree,
                    { { "float", "lowFrequencyParameter", 0.0 },
                      { "int", "lowSlope", 0 },
                      { "float", "highFrequencyParameter", 1.0 },
                      { "int", "highSlope", 0 },
                      { "int", "selectedBand", 1 },
                      { "bool", "soloSelectedBand", false } });
}

TEST (BandSplitState, SplitTextsAreFrequenciesOnTheTenOctaveAxis)
{
    BandSplitState split;
    struct Case
    {
        const FloatState& leaf;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { split.lowFrequencyParameter, 0.5f, "659Hz" },   // 20.6 Hz x 32
        { split.lowFrequencyParameter, 1.0f, "21.1kHz" }, // only 0 is "Off" for the low split
        { split.highFrequencyParameter, 0.0f, "20.6Hz" }, // only 1 is "Off" for the high split
        { split.highFrequencyParameter, 0.1f, "41.2Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.leaf, c.value), c.text) << c.value;

    EXPECT_NEAR (BandSplitState::splitFrequency (0.5f), 659.255f, 0.01f);
}

TEST (BandSplitState, SlopesHaveNames)
{
    BandSplitState split;
    EXPECT_EQ (split.lowSlope.getTextForIndex (0), "6dB");
    EXPECT_EQ (split.lowSlope.getTextForIndex (1), "12dB");
    EXPECT_EQ (split.highSlope.getTextForIndex (2), "24dB");
    EXPECT_EQ (split.highSlope.getConverter().fromText ("12dB"), 1);
    EXPECT_EQ (split.selectedBand.getValueText(), "1");
}

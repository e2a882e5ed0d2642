#include <gtest/gtest.h>

#include "tables/NameTables.h"

namespace
{
struct NamedValue
{
    const char* table;
    const NameTables::ValueNameList& (*list)();
    int count;
    int value;
    const char* name;
};

const NamedValue namedValues[] = {
    { "time step mode", NameTables::getTimeStepModeNames, 2, 1, "Instant" },
    { "time max offset", NameTables::getTimeMaxOffsetNames, 8, 0, "As LFO Length" },
    { "time max offset", NameTables::getTimeMaxOffsetNames, 8, 5, "5ms" },
    { "delay time centre", NameTables::getDelayTimeCenterNames, 20, 7, "3/16" },
    { "delay time centre", NameTables::getDelayTimeCenterNames, 20, 11, "1/4d" },
    { "delay time centre", NameTables::getDelayTimeCenterNames, 20, 19, "16/4" },
    { "drive style", NameTables::getDriveStyleNames, 12, 10, "Saw Fold" },
    { "drive style", NameTables::getDriveStyleNames, 12, 11, "Extreme Fold" },
    { "shift range", NameTables::getFrequencyShifterShiftRangeNames, 8, 4, "18000 Hz" },
    { "shift range", NameTables::getFrequencyShifterShiftRangeNames, 8, 5, "1 Bar" },
    { "shift range", NameTables::getFrequencyShifterShiftRangeNames, 8, 7, "1/16" },
    { "shift stages", NameTables::getShiftNumStagesNames, 7, 6, "256" },
    { "transient boost", NameTables::getTransientBoostNames, 3, 1, "Soft" },
    { "liquid type", NameTables::getLiquidTypeNames, 3, 2, "Phaser" },
    { "crossover slope", NameTables::getCrossoverSlopeNames, 3, 1, "12dB" },
    { "grain size", NameTables::getWsolaGrainSizeNames, 3, 2, "Long" },
    { "pan law", NameTables::getPanModeNames, 5, 4, "Combined" },
    { "filter type", NameTables::getFilterTypeNames, 20, 16, "Clean Notch 24dB" },
};
} // namespace

TEST (NameTables, EveryTableIsDenseAndNamesMapBothWays)
{
    for (const auto& row : namedValues)
    {
        SCOPED_TRACE (row.table);
        const auto& list = row.list();
        ASSERT_EQ ((int)list.size(), row.count);
        for (int i = 0; i < row.count; ++i)
            EXPECT_EQ (list[(size_t)i].value, i);

        EXPECT_EQ (NameTables::nameOf (list, row.value), row.name);
        EXPECT_EQ (NameTables::valueOf (list, row.name), row.value);
    }
}

TEST (NameTables, UnknownValuesAndNamesDoNotReadPastTheTable)
{
    const auto& drive = NameTables::getDriveStyleNames();
    EXPECT_EQ (NameTables::nameOf (drive, 12), "12");
    EXPECT_EQ (NameTables::nameOf (drive, -1), "-1");
    EXPECT_FALSE (NameTables::valueOf (drive, "soft clip").has_value());
    EXPECT_FALSE (NameTables::valueOf (drive, "").has_value());
}

TEST (NameTables, BandAndNoteNames)
{
    EXPECT_EQ (NameTables::getBandNames(), juce::StringArray ({ "Low", "Mid", "High" }));
    EXPECT_EQ (NameTables::getBandName (2), "High");
    EXPECT_EQ (NameTables::getBandName (3), "");
    EXPECT_EQ (NameTables::getBandName (-1), "");

    const auto& notes = NameTables::getNoteNames();
    ASSERT_EQ (notes.size(), 12);
    EXPECT_EQ (notes[0], "C");
    EXPECT_EQ (notes[1], "C#");
    EXPECT_EQ (notes[69 % 12], "A");
    EXPECT_EQ (notes[11], "B");
}

#pragma once

#include "core/JuceHeaders.h"

/** Display names shared by several subsystems: bands, MIDI notes and the value names of the enumerated module
    settings that carry names of their own.

    These are texts only: a state document stores an enumerated setting as its number, never as its name. Every
    table is built once on first use and read-only afterwards. Any thread. */
namespace NameTables
{
/** One row of a value-name table. */
struct ValueName
{
    int value = 0;
    juce::String name;
};

using ValueNameList = std::vector<ValueName>;

/** "Low", "Mid", "High", indexed by band (0 low, 1 mid, 2 high). */
const juce::StringArray& getBandNames();

/** The name of band 0..2; an empty text for any other index. */
juce::String getBandName (int band);

/** "C", "C#", ... "B": the twelve note names, indexed by note number modulo 12. */
const juce::StringArray& getNoteNames();

/** The Time module's step modes: 0 "Smooth", 1 "Instant". */
const ValueNameList& getTimeStepModeNames();

/** The Time module's largest offsets: 0 "As LFO Length" ... 7 "40ms" (the millisecond ranges are named by the delay
    the bottom of the wave reaches). */
const ValueNameList& getTimeMaxOffsetNames();

/** The Delay module's delay time centres: 0 "1/128" ... 19 "16/4". */
const ValueNameList& getDelayTimeCenterNames();

/** The Drive module's shaping styles: 0 "Soft Clip" ... 11 "Extreme Fold". */
const ValueNameList& getDriveStyleNames();

/** The Shift module's shift ranges: 0 "1 Hz" ... 4 "18000 Hz", 5 "1 Bar", 6 "1/4", 7 "1/16". */
const ValueNameList& getFrequencyShifterShiftRangeNames();

/** The Shift module's stage counts: 0 "4" ... 6 "256". */
const ValueNameList& getShiftNumStagesNames();

/** The Limiter's transient boost: 0 "Off", 1 "Soft", 2 "Hard". */
const ValueNameList& getTransientBoostNames();

/** The Liquid module's types: 0 "Off", 1 "Flanger", 2 "Phaser". */
const ValueNameList& getLiquidTypeNames();

/** The crossover slopes: 0 "6dB", 1 "12dB", 2 "24dB". */
const ValueNameList& getCrossoverSlopeNames();

/** The Pitch module's WSOLA grain sizes: 0 "Short", 1 "Medium", 2 "Long". */
const ValueNameList& getWsolaGrainSizeNames();

/** The Pan module's pan laws: 0 "3dB", 1 "4.5dB", 2 "6dB", 3 "0dB", 4 "Combined". */
const ValueNameList& getPanModeNames();

/** The Filter module's twenty filter types: 0 "Clean LP 6dB" ... 19 "Clean Peak 24dB". */
const ValueNameList& getFilterTypeNames();

/** The name registered for `value` in `list`, or the value as a decimal number when the list has none. */
juce::String nameOf (const ValueNameList& list, int value);

/** The value registered under exactly `name` (the first row wins), or nothing. */
std::optional<int> valueOf (const ValueNameList& list, const juce::String& name);
} // namespace NameTables

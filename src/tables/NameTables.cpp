#include "tables/NameTables.h"

namespace NameTables
{
namespace
{
ValueNameList makeList (std::initializer_list<const char*> names)
{
    ValueNameList list;
    list.reserve (names.size());
    int value = 0;
    for (auto* name : names)
        list.push_back ({ value++, juce::String (name) });
    return list;
}
} // namespace

const juce::StringArray& getBandNames()
{
    static const juce::StringArray names{ "Low", "Mid", "High" };
    return names;
}

juce::String getBandName (int band)
{
    const auto& names = getBandNames();
    return juce::isPositiveAndBelow (band, names.size()) ? names[band] : juce::String();
}

const juce::StringArray& getNoteNames()
{
    static const juce::StringArray names{ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

const ValueNameList& getTimeStepModeNames()
{
    static const auto list = makeList ({ "Smooth", "Instant" });
    return list;
}

const ValueNameList& getTimeMaxOffsetNames()
{
    static const auto list =
        makeList ({ "As LFO Length", "1 Bar", "2 Bars", "4 Bars", "8 Bars", "5ms", "20ms", "40ms" });
    return list;
}

const ValueNameList& getDelayTimeCenterNames()
{
    static const auto list =
        makeList ({ "1/128", "1/64", "1/32",  "1/16t", "1/16", "2/16t", "2/16", "3/16", "4/16t", "4/16",
                    "5/16",  "1/4d", "8/16t", "8/16",  "4/4t", "4/4",   "6/4",  "8/4t", "8/4",   "16/4" });
    return list;
}

const ValueNameList& getDriveStyleNames()
{
    static const auto list = makeList ({ "Soft Clip",
                                         "Smooth Clip",
                                         "Hard Clip",
                                         "Soft Square",
                                         "Hard Square",
                                         "Soft Rectify",
                                         "Hard Rectify",
                                         "Skew Fold",
                                         "Sine Fold",
                                         "Triangle Fold",
                                         "Saw Fold",
                                         "Extreme Fold" });
    return list;
}

const ValueNameList& getFrequencyShifterShiftRangeNames()
{
    static const auto list = makeList ({ "1 Hz", "10 Hz", "100 Hz", "1000 Hz", "18000 Hz", "1 Bar", "1/4", "1/16" });
    return list;
}

const ValueNameList& getShiftNumStagesNames()
{
    static const auto list = makeList ({ "4", "8", "16", "32", "64", "128", "256" });
    return list;
}

const ValueNameList& getTransientBoostNames()
{
    static const auto list = makeList ({ "Off", "Soft", "Hard" });
    return list;
}

const ValueNameList& getLiquidTypeNames()
{
    static const auto list = makeList ({ "Off", "Flanger", "Phaser" });
    return list;
}

const ValueNameList& getCrossoverSlopeNames()
{
    static const auto list = makeList ({ "6dB", "12dB", "24dB" });
    return list;
}

const ValueNameList& getWsolaGrainSizeNames()
{
    static const auto list = makeList ({ "Short", "Medium", "Long" });
    return list;
}

const ValueNameList& getPanModeNames()
{
    static const auto list = makeList ({ "3dB", "4.5dB", "6dB", "0dB", "Combined" });
    return list;
}

const ValueNameList& getFilterTypeNames()
{
    static const auto list =
        makeList ({ "Clean LP 6dB",    "Clean LP 12dB",    "Warm LP 12dB",    "Clean LP 24dB",   "Warm LP 24dB",
                    "Clean HP 6dB",    "Clean HP 12dB",    "Warm HP 12dB",    "Clean HP 24dB",   "Warm HP 24dB",
                    "Clean BP 12dB",   "Warm BP 12dB",     "Clean BP 24dB",   "Warm BP 24dB",    "Clean Notch 12dB",
                    "Warm Notch 12dB", "Clean Notch 24dB", "Warm Notch 24dB", "Clean Peak 12dB", "Clean Peak 24dB" });
    return list;
}

juce::String nameOf (const ValueNameList& list, int value)
{
    for (const auto& row : list)
        if (row.value == value)
            return row.name;

    return juce::String (value);
}

std::optional<int> valueOf (const ValueNameList& list, const juce::String& name)
{
    for (const auto& row : list)
        if (row.name == name)
            return row.value;

    return std::nullopt;
}
} // namespace NameTables

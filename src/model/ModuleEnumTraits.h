#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "state/EnumTraits.h"
#include "state/StateStringConverters.h"
#include "tables/NameTables.h"

// The value counts of the shared module enumerations, for their state leaves and per-band arrays.
/** A module slot holds a module 0..15; 16 (none) is not one of its values. */
template <>
struct EnumValueCount<FlexerId>
{
    static constexpr int value = numFlexerIds;
};

template <>
struct EnumValueCount<Defs::Band>
{
    static constexpr int value = Defs::numBands;
};

template <>
struct EnumValueCount<Defs::LfoLength>
{
    static constexpr int value = Defs::numLfoLengths;
};

template <>
struct EnumValueCount<Defs::AutomatedWaveButton>
{
    static constexpr int value = Defs::numAutomatedWaveButtons;
};

template <>
struct EnumValueCount<Defs::DriveStyle>
{
    static constexpr int value = Defs::numDriveStyles;
};

template <>
struct EnumValueCount<Defs::DelayTimeCenter>
{
    static constexpr int value = Defs::numDelayTimeCenters;
};

template <>
struct EnumValueCount<Defs::TimeMaxOffset>
{
    static constexpr int value = Defs::numTimeMaxOffsets;
};

template <>
struct EnumValueCount<Defs::TimeStepMode>
{
    static constexpr int value = Defs::numTimeStepModes;
};

template <>
struct EnumValueCount<Defs::FrequencyShifterShiftRange>
{
    static constexpr int value = Defs::numFrequencyShifterShiftRanges;
};

template <>
struct EnumValueCount<Defs::ReverbDelaySync>
{
    static constexpr int value = Defs::numReverbDelaySyncs;
};

/** A new name converter for E filled from a value-name table, in table order (the first registration of a name
    wins). Each leaf that shows names holds its own converter. */
template <typename E>
std::shared_ptr<const IntBasedStateStringConverter> makeEnumConverter (const NameTables::ValueNameList& names)
{
    std::vector<std::pair<E, juce::String>> pairs;
    pairs.reserve (names.size());
    for (const auto& row : names)
        pairs.emplace_back (static_cast<E> (row.value), row.name);

    return std::make_shared<const EnumStateStringConverter<E>> (pairs);
}

#pragma once

#include "state/EnumTraits.h"

#include <cstdint>

/** How the rate of a section's LFO is given: tempo-synced bar fraction, free rate in hertz, or the MIDI note. */
enum class LfoTimingMode : std::int32_t
{
    Beat = 0,
    Hz = 1,
    Note = 2
};

/** Whether and how triggers restart a section's LFO. */
enum class LfoTriggerMode : std::int32_t
{
    Free = 0,
    Loop = 1,
    OneShot = 2
};

/** What triggers a section's LFO while its trigger mode is Loop or OneShot. */
enum class LfoTriggerSource : std::int32_t
{
    Midi = 0,
    Audio = 1
};

/** The grain size of the Pitch module's WSOLA engine ("Short", "Medium", "Long"). */
enum class WsolaGrainSize : std::int32_t
{
    Short = 0,
    Medium = 1,
    Long = 2
};

template <>
struct EnumValueCount<LfoTimingMode>
{
    static constexpr int value = 3;
};

template <>
struct EnumValueCount<LfoTriggerMode>
{
    static constexpr int value = 3;
};

template <>
struct EnumValueCount<LfoTriggerSource>
{
    static constexpr int value = 2;
};

template <>
struct EnumValueCount<WsolaGrainSize>
{
    static constexpr int value = 3;
};

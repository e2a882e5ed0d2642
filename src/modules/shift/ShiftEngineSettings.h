#pragma once

#include "dsp/Port.h"
#include "state/IntBasedState.h"

#include <cstdint>

/** The fixed settings that every frequency-shifter engine of the process shares. None is saved, bound to a host
    parameter or shown; each stays at its first value, which is the only one that occurs. Their values carry no
    names: the texts are the decimal digits. */
enum class FrequencyShifterTransitionBandwidth : std::int32_t
{
    first = 0
};

enum class FrequencyShifterModWave : std::int32_t
{
    first = 0
};

enum class FrequencyShifterSpreadMode : std::int32_t
{
    first = 0
};

namespace Defs
{
/** A delay-time choice whose first value is no delay. */
enum class DelayTimeWith0 : std::int32_t
{
    none = 0
};
} // namespace Defs

template <>
struct EnumValueCount<FrequencyShifterTransitionBandwidth>
{
    static constexpr int value = 2;
};

template <>
struct EnumValueCount<Defs::DelayTimeWith0>
{
    static constexpr int value = 17;
};

template <>
struct EnumValueCount<FrequencyShifterModWave>
{
    static constexpr int value = 7;
};

template <>
struct EnumValueCount<FrequencyShifterSpreadMode>
{
    static constexpr int value = 2;
};

/** The process-wide inputs of the Shift module's engines: the four enumerated settings, two switches that hold false
    and four constant mono blocks (0.5, 0, 1 and a second 1). Nothing writes them after they are made. */
struct ShiftEngineSettings
{
    EnumState<FrequencyShifterSpreadMode>& spreadMode;
    EnumState<FrequencyShifterModWave>& modulationWave;
    BoolState& switch1;
    EnumState<Defs::DelayTimeWith0>& delayTime;
    const MonoPort& constantHalf;
    BoolState& switch2;
    const MonoPort& constantZero;
    const MonoPort& constantOne;
    EnumState<FrequencyShifterTransitionBandwidth>& transitionBandwidth;
    const MonoPort& constantOneSecond;

    /** The one set of the process, made on first use (each object under its own one-time guard, in the order of the
        members) and destroyed at process exit. Any thread. */
    static const ShiftEngineSettings& get();
};

#pragma once

#include "state/ArrayModel.h"

#include <cstdint>

namespace Defs
{
/** The audio engine's auto-suspend stage: 0 processing, 1 about to suspend (the module processors skip their audio),
    2 suspended (the chunk loop skips the module chain). Written by the chunk loop on the audio side only. */
enum class AutoSuspendLevel : std::int32_t
{
    processing = 0,
    aboutToSuspend = 1,
    suspended = 2
};
} // namespace Defs

template <>
struct EnumValueCount<Defs::AutoSuspendLevel>
{
    static constexpr int value = 3;
};

/** How the LFO wave oscillators read their wave table: 0 the nearest entry, 1 and 2 cubic interpolation (the
    oscillators render 2 like 1). */
enum class WaveOscQuality : std::int32_t
{
    nearest = 0,
    cubic = 1,
    cubicHigh = 2
};

template <>
struct EnumValueCount<WaveOscQuality>
{
    static constexpr int value = 3;
};

#pragma once

#include "state/EnumTraits.h"

#include <cstdint>

/** The filter engine's 31 types: 0 bypass; 1..20 the Filter module's types ("Clean LP 6dB" .. "Clean Peak 24dB",
    in the order of its type menu); 21..24 the phaser in mode 1 and 25..28 in mode 0 with 4, 8, 12, 16 stages;
    29 the flanger comb with positive and 30 with negative feedback. */
enum class FilterWrapperType : std::int32_t
{
    bypass = 0,
    cleanLp6 = 1,
    cleanLp12 = 2,
    warmLp12 = 3,
    cleanLp24 = 4,
    warmLp24 = 5,
    cleanHp6 = 6,
    cleanHp12 = 7,
    warmHp12 = 8,
    cleanHp24 = 9,
    warmHp24 = 10,
    cleanBp12 = 11,
    warmBp12 = 12,
    cleanBp24 = 13,
    warmBp24 = 14,
    cleanNotch12 = 15,
    warmNotch12 = 16,
    cleanNotch24 = 17,
    warmNotch24 = 18,
    cleanPeak12 = 19,
    cleanPeak24 = 20,
    phaserMix4 = 21,
    phaserMix8 = 22,
    phaserMix12 = 23,
    phaserMix16 = 24,
    phaserWet4 = 25,
    phaserWet8 = 26,
    phaserWet12 = 27,
    phaserWet16 = 28,
    combPositive = 29,
    combNegative = 30
};

template <>
struct EnumValueCount<FilterWrapperType>
{
    static constexpr int value = 31;
};

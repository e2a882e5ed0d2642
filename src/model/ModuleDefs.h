#pragma once

#include <cstdint>

/** Enumerations shared by the module states, their processing and their editors. Each is a dense numbering
    0..N-1, stored in documents as its number. */
namespace Defs
{
/** The three bands of every module. */
enum class Band : std::int32_t
{
    low = 0,
    mid = 1,
    high = 2
};

/** Tempo-synced LFO length as a fraction of a 4/4 bar; 15 is one bar (see getLfoLengthFraction). */
enum class LfoLength : std::int32_t
{
    oneOver128 = 0,
    oneOver64,
    oneOver32,
    sixteenthTriplet,
    sixteenth,
    sixteenthDotted,
    eighthTriplet,
    eighth,
    eighthDotted,
    quarterTriplet,
    quarter,
    quarterDotted,
    halfTriplet,
    half,
    threeQuarters,
    oneBar,
    oneAndAHalfBars,
    twoBars,
    threeBars,
    fourBars,
    eightBars,
    sixteenBars,
    thirtyTwoBars
};

/** The section wave choice that the host may automate: 0 none, n = 1..9 the user wave n-1. */
enum class AutomatedWaveButton : std::int32_t
{
    none = 0,
    button1,
    button2,
    button3,
    button4,
    button5,
    button6,
    button7,
    button8,
    button9
};

/** The Drive module's twelve waveshaping styles. */
enum class DriveStyle : std::int32_t
{
    softClip = 0,
    smoothClip,
    hardClip,
    softSquare,
    hardSquare,
    softRectify,
    hardRectify,
    skewFold,
    sineFold,
    triangleFold,
    sawFold,
    extremeFold
};

/** The Delay module's twenty delay time centres ("1/128" .. "16/4"). */
enum class DelayTimeCenter : std::int32_t
{
    first = 0,
    threeSixteenths = 7,
    last = 19
};

/** The Time module's largest offset per band. */
enum class TimeMaxOffset : std::int32_t
{
    asLfoLength = 0,
    oneBar,
    twoBars,
    fourBars,
    eightBars,
    twoAndAHalfMs,
    tenMs,
    twentyMs
};

/** The Time module's treatment of vertical jumps of the wave. */
enum class TimeStepMode : std::int32_t
{
    smooth = 0,
    instant
};

/** The Shift module's shift span: five frequency spans, then three note lengths. */
enum class FrequencyShifterShiftRange : std::int32_t
{
    oneHz = 0,
    tenHz,
    hundredHz,
    thousandHz,
    eighteenThousandHz,
    oneBar,
    quarter,
    sixteenth
};

/** The Reverb module's pre-delay mode: 0 free, 1..4 synchronised to 1/16, 1/8, 3/16 and 1/4 of a bar. */
enum class ReverbDelaySync : std::int32_t
{
    free = 0,
    sixteenth,
    eighth,
    threeSixteenths,
    quarter
};

/** The numbers of values of the enumerations above. */
inline constexpr int numBands = 3;
inline constexpr int numLfoLengths = 23;
inline constexpr int numAutomatedWaveButtons = 10;
inline constexpr int numDriveStyles = 12;
inline constexpr int numDelayTimeCenters = 20;
inline constexpr int numTimeMaxOffsets = 8;
inline constexpr int numTimeStepModes = 2;
inline constexpr int numFrequencyShifterShiftRanges = 8;
inline constexpr int numReverbDelaySyncs = 5;
} // namespace Defs

#include "modules/shift/ShiftEngineSettings.h"

namespace ShiftEngineSettingsDetail
{
MonoPort makeConstant (float value)
{
    MonoPort port;
    port.setConstant (value);
    return port;
}
} // namespace ShiftEngineSettingsDetail

const ShiftEngineSettings& ShiftEngineSettings::get()
{
    using ShiftEngineSettingsDetail::makeConstant;
    static EnumState<FrequencyShifterSpreadMode> spreadMode;
    static EnumState<FrequencyShifterModWave> modulationWave;
    static BoolState switch1{ false };
    static EnumState<Defs::DelayTimeWith0> delayTime;
    static const MonoPort constantHalf = makeConstant (0.5f);
    static BoolState switch2{ false };
    static const MonoPort constantZero = makeConstant (0.0f);
    static const MonoPort constantOne = makeConstant (1.0f);
    static EnumState<FrequencyShifterTransitionBandwidth> transitionBandwidth;
    static const MonoPort constantOneSecond = makeConstant (1.0f);
    static const ShiftEngineSettings settings{ spreadMode,          modulationWave,   switch1,      delayTime,
                                               constantHalf,        switch2,          constantZero, constantOne,
                                               transitionBandwidth, constantOneSecond };
    return settings;
}

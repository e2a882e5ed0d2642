#pragma once

#include "model/ModuleStateIncludes.h"

/** The Shift module's sections per band. */
enum class ShiftFlexerSectionIndex : std::int32_t
{
    shift = 0,
    feedback = 1
};

/** The number of shifter stages: value k runs 4 x 2^k stages ("4" .. "256"). */
enum class ShiftFlexerNumStages : std::int32_t
{
    stages4 = 0,
    stages8,
    stages16,
    stages32,
    stages64,
    stages128,
    stages256
};

template <>
struct EnumValueCount<ShiftFlexerNumStages>
{
    static constexpr int value = 7;
};

/** One band of the frequency shifter (module 13); its type name is the full class name "ShiftFlexerBandState". */
class ShiftFlexerBandState : public FlexerBandState<ShiftFlexerBandState, ShiftFlexerSectionIndex>
{
public:
    static constexpr int numSections = 2;

    ShiftFlexerBandState();
    ~ShiftFlexerBandState() override;

    EnumState<ShiftFlexerNumStages> numStages;
    BoolState antiAlias;
    EnumState<Defs::FrequencyShifterShiftRange> shiftRange;
    FlexerSectionEnvState shift;
    NormalisedFloatState spread;
    FlexerSectionEnvState feedback;
    NormalisedFloatState delayTime;
    NormalisedFloatState delaySpread;
    BoolState syncOnTrigger;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Shift module state ("ShiftState"). The module is defined but not offered; its state is always saved. */
class ShiftFlexerState : public FlexerState<ShiftFlexerState, ShiftFlexerBandState>
{
public:
    explicit ShiftFlexerState (OwnerList* owner);
    ~ShiftFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

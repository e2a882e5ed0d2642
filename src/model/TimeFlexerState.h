#pragma once

#include "model/ModuleStateIncludes.h"

/** The history ring of a Time band, handed over at run time by the product context. */
class RingBuffer;

/** The Time module's sections per band. */
enum class TimeFlexerSectionIndex : std::int32_t
{
    time = 0
};

/** One band of the Time module (module 0): its time lane, the largest offset, the step mode and the run-time
    history ring (never saved). */
class TimeFlexerBandState : public FlexerBandState<TimeFlexerBandState, TimeFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    TimeFlexerBandState();
    ~TimeFlexerBandState() override;

    FlexerSectionState time;
    EnumState<Defs::TimeMaxOffset> delayTimeMax;
    EnumState<Defs::TimeStepMode> stepMode;
    TransferState<RingBuffer> ringBufferContainer;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Time module state ("TimeState"). */
class TimeFlexerState : public FlexerState<TimeFlexerState, TimeFlexerBandState>
{
public:
    explicit TimeFlexerState (OwnerList* owner);
    ~TimeFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

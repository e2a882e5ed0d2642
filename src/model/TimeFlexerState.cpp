#include "model/TimeFlexerState.h"

TimeFlexerBandState::TimeFlexerBandState()
    : FlexerBandState (TimeFlexerId)
    , time (this, 0)
    , delayTimeMax (Defs::TimeMaxOffset::asLfoLength,
                    makeEnumConverter<Defs::TimeMaxOffset> (NameTables::getTimeMaxOffsetNames()))
    , stepMode (Defs::TimeStepMode::smooth, makeEnumConverter<Defs::TimeStepMode> (NameTables::getTimeStepModeNames()))
{
}

TimeFlexerBandState::~TimeFlexerBandState() = default;

const TypeDescriptor& TimeFlexerBandState::getStaticDescriptor()
{
    using Self = TimeFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("TimeBandState")
                                          .withMember ("time", &Self::time)
                                          .withMember ("delayTimeMax", &Self::delayTimeMax)
                                          .withMember ("stepMode", &Self::stepMode)
                                          .withMember ("ringBufferContainer", &Self::ringBufferContainer));
    return *descriptor;
}

TimeFlexerState::TimeFlexerState (OwnerList* owner)
    : FlexerState (owner, TimeFlexerId)
{
}

TimeFlexerState::~TimeFlexerState() = default;

const TypeDescriptor& TimeFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("TimeState"));
    return *descriptor;
}

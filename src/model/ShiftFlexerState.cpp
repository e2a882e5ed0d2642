#include "model/ShiftFlexerState.h"

#include "state/ValueTexts.h"

ShiftFlexerBandState::ShiftFlexerBandState()
    : FlexerBandState (ShiftFlexerId)
    , numStages (ShiftFlexerNumStages::stages4,
                 makeEnumConverter<ShiftFlexerNumStages> (NameTables::getShiftNumStagesNames()))
    , antiAlias (false)
    , shiftRange (
          Defs::FrequencyShifterShiftRange::thousandHz,
          makeEnumConverter<Defs::FrequencyShifterShiftRange> (NameTables::getFrequencyShifterShiftRangeNames()))
    , shift (this, 0)
    , spread (0.0f, StringConverterFactory::createForFloat (&percentToText))
    , feedback (this, 1)
    , delayTime (0.0f, StringConverterFactory::createForFloat (&ModuleValueTexts::shiftDelayTimeToText))
    , delaySpread (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::shiftDelaySpreadToText))
    , syncOnTrigger (false)
{
}

ShiftFlexerBandState::~ShiftFlexerBandState() = default;

const TypeDescriptor& ShiftFlexerBandState::getStaticDescriptor()
{
    using Self = ShiftFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("ShiftFlexerBandState")
                                          .withMember ("numStages", &Self::numStages)
                                          .withMember ("antiAlias", &Self::antiAlias)
                                          .withMember ("shiftRange", &Self::shiftRange)
                                          .withMember ("shift", &Self::shift)
                                          .withMember ("spread", &Self::spread)
                                          .withMember ("feedback", &Self::feedback)
                                          .withMember ("delayTime", &Self::delayTime)
                                          .withMember ("delaySpread", &Self::delaySpread)
                                          .withMember ("syncOnTrigger", &Self::syncOnTrigger));
    return *descriptor;
}

ShiftFlexerState::ShiftFlexerState (OwnerList* owner)
    : FlexerState (owner, ShiftFlexerId)
{
}

ShiftFlexerState::~ShiftFlexerState() = default;

const TypeDescriptor& ShiftFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("ShiftState"));
    return *descriptor;
}

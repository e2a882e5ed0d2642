#include "model/PitchFlexerState.h"

PitchFlexerBandState::PitchFlexerBandState()
    : FlexerBandState (PitchFlexerId)
    , pitch (this, 0)
    , formant (this, 1)
    , grainSizeWsola (WsolaGrainSize::Short, makeEnumConverter<WsolaGrainSize> (NameTables::getWsolaGrainSizeNames()))
    , grainSizeCyclic (0.5f)
    , linkFormant (true)
    , fillGaps (1.0f)
{
}

PitchFlexerBandState::~PitchFlexerBandState() = default;

const TypeDescriptor& PitchFlexerBandState::getStaticDescriptor()
{
    using Self = PitchFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("PitchBandState")
                                          .withMember ("pitch", &Self::pitch)
                                          .withMember ("formant", &Self::formant)
                                          .withMember ("grainSizeWsola", &Self::grainSizeWsola)
                                          .withMember ("grainSizeCyclic", &Self::grainSizeCyclic)
                                          .withMember ("linkFormant", &Self::linkFormant)
                                          .withMember ("fillGaps", &Self::fillGaps));
    return *descriptor;
}

PitchFlexerState::PitchFlexerState (OwnerList* owner, std::shared_ptr<const IntBasedStateStringConverter> modeConverter)
    : FlexerState (owner, PitchFlexerId)
    , mode (PitchFlexerMode::Wsola,
            modeConverter != nullptr ? std::move (modeConverter) : IntBasedStateStringConverter::getShared())
    , waveIsSnapped (false)
{
}

PitchFlexerState::~PitchFlexerState() = default;

const TypeDescriptor& PitchFlexerState::getStaticDescriptor()
{
    using Self = PitchFlexerState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("PitchState")
                                          .withMember ("mode", &Self::mode)
                                          .withMember ("waveIsSnapped", &Self::waveIsSnapped));
    return *descriptor;
}

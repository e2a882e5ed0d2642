#include "model/VolumeFlexerState.h"

VolumeFlexerBandState::VolumeFlexerBandState()
    : FlexerBandState (VolumeFlexerId)
    , volume (this, 0)
    , gain (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::volumeGainToText))
{
}

VolumeFlexerBandState::~VolumeFlexerBandState() = default;

const TypeDescriptor& VolumeFlexerBandState::getStaticDescriptor()
{
    using Self = VolumeFlexerBandState;
    static const auto descriptor = TypeDescriptorBuilder::build (
        startDescriptor ("VolumeBandState").withMember ("volume", &Self::volume).withMember ("gain", &Self::gain));
    return *descriptor;
}

VolumeFlexerState::VolumeFlexerState (OwnerList* owner)
    : FlexerState (owner, VolumeFlexerId)
    , showSidechain (true)
{
}

VolumeFlexerState::~VolumeFlexerState() = default;

const TypeDescriptor& VolumeFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        startDescriptor ("VolumeState").withMember ("showSidechain", &VolumeFlexerState::showSidechain));
    return *descriptor;
}

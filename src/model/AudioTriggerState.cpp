#include "model/AudioTriggerState.h"

AudioTriggerState::AudioTriggerState() = default;
AudioTriggerState::~AudioTriggerState() = default;

const TypeDescriptor& AudioTriggerState::getStaticDescriptor()
{
    using Self = AudioTriggerState;
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<Self, ComplexStateModelDescriptor<Self>> ("AudioTriggerState")
            .withMember ("active", &Self::active)
            .withMember ("useSidechain", &Self::useSidechain)
            .withMember ("hpCutoff", &Self::hpCutoff)
            .withMember ("lpCutoff", &Self::lpCutoff)
            .withMember ("threshold", &Self::threshold)
            .withMember ("detail", &Self::detail)
            .withMember ("delay", &Self::delay)
            .withMember ("algorithm", &Self::algorithm)
            .withMember ("midiOutNote", &Self::midiOutNote)
            .withMember ("setupIsVisible", &Self::setupIsVisible)
            .withFlag (TransientFlag));
    return *descriptor;
}

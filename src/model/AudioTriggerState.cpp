#include "model/AudioTriggerState.h"

#include "tables/SharedConstants.h"

AudioTriggerState::AudioTriggerState() = default;
AudioTriggerState::~AudioTriggerState() = default;

juce::String AudioTriggerState::thresholdToText (float x)
{
    if (x == 0.0f)
        return SharedConstants::minusInfinityGainText;
    return toStringWithSignificantDigits (3, 6.0f * std::log2 (std::abs (x))) + "dB";
}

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

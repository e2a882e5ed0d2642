#include "model/MidiState.h"

MidiState::MidiState() = default;
MidiState::~MidiState() = default;

const TypeDescriptor& MidiState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<MidiState, ComplexStateModelDescriptor<MidiState>> ("MidiState")
            .withMember ("inDevice", &MidiState::inDevice)
            .withMember ("inChannel", &MidiState::inChannel));
    return *descriptor;
}

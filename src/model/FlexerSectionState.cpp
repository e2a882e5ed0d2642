#include "model/FlexerSectionState.h"

#include "model/FlexerBandStateBase.h"

FlexerSectionState::FlexerSectionState (FlexerBandStateBase* band, int localSectionIndex)
    : m_flexerId (band != nullptr ? band->getFlexerId() : NoFlexerId)
    , m_localSectionIndex (localSectionIndex)
{
    if (band != nullptr)
        band->addSection (this);
}

FlexerSectionState::~FlexerSectionState() = default;

ClassDescriptorBuilder<FlexerSectionState, ComplexStateModelDescriptor<FlexerSectionState>>
FlexerSectionState::buildDescriptor()
{
    ClassDescriptorBuilder<FlexerSectionState, ComplexStateModelDescriptor<FlexerSectionState>> builder (
        "SectionState");
    builder.withMember ("lfo", &FlexerSectionState::lfo);
    return builder;
}

const TypeDescriptor& FlexerSectionState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (buildDescriptor());
    return *descriptor;
}

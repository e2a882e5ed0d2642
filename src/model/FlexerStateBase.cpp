#include "model/FlexerStateBase.h"

FlexerStateBase::FlexerStateBase (OwnerList* owner, FlexerId flexerId)
    : visible (false)
    , on (false)
    , selectedWaveGroup (0)
    , dirty (false)
    , m_flexerId (flexerId)
{
    if (owner != nullptr)
    {
        m_listIndex = (int)owner->size();
        owner->push_back (this);
    }
}

FlexerStateBase::~FlexerStateBase() = default;

ClassDescriptorBuilder<FlexerStateBase, ComplexStateModelDescriptor<FlexerStateBase>> FlexerStateBase::buildDescriptor()
{
    ClassDescriptorBuilder<FlexerStateBase, ComplexStateModelDescriptor<FlexerStateBase>> builder ("FlexerState");
    builder.withMember ("VISIBLE", &FlexerStateBase::visible)
        .withMember ("on", &FlexerStateBase::on)
        .withMember ("split", &FlexerStateBase::split)
        .withMember ("selectedWaveGroup", &FlexerStateBase::selectedWaveGroup)
        .withMember ("loadedPerFlexerPresetHash", &FlexerStateBase::loadedPerFlexerPresetHash)
        .withFlag (OptionalMemberTag)
        .withMember ("perFlexerPresetName", &FlexerStateBase::perFlexerPresetName)
        .withFlag (OptionalMemberTag)
        .withMember ("dirty", &FlexerStateBase::dirty)
        .withFlag (OptionalMemberTag);
    return builder;
}

const TypeDescriptor& FlexerStateBase::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (buildDescriptor());
    return *descriptor;
}

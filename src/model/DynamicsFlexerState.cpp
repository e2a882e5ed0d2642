#include "model/DynamicsFlexerState.h"

DynamicsFlexerBandState::DynamicsFlexerBandState()
    : FlexerBandState (DynamicsFlexerId)
    , dynamics (this, 0)
{
    auto& follower = dynamics.envelopeFollower;
    follower.active.overrideDefault (true);
    follower.threshold.overrideDefault (0.5f);
    follower.autoRelease.overrideDefault (true);
    follower.autoMakeup.overrideDefault (true);
    follower.makeup.overrideDefault (0.5f);
}

DynamicsFlexerBandState::~DynamicsFlexerBandState() = default;

const TypeDescriptor& DynamicsFlexerBandState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        startDescriptor ("DynamicsBandState").withMember ("dynamics", &DynamicsFlexerBandState::dynamics));
    return *descriptor;
}

DynamicsFlexerState::DynamicsFlexerState (OwnerList* owner)
    : FlexerState (owner, DynamicsFlexerId)
{
}

DynamicsFlexerState::~DynamicsFlexerState() = default;

const TypeDescriptor& DynamicsFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("DynamicsState"));
    return *descriptor;
}

#include "model/FlexerSectionEnvState.h"

#include "model/FlexerBandStateBase.h"
#include "model/FlexerLookups.h"

namespace
{
const FlexerSectionConfig& rowOf (FlexerBandStateBase* band, int sectionIndex)
{
    initFlexerConfigTable();
    const auto id = band != nullptr ? band->getFlexerId() : NoFlexerId;
    // The lookup falls back to a valid row, so a misplaced section still gets a follower.
    return getFlexerSectionConfig ({ id, sectionIndex });
}
} // namespace

FlexerSectionEnvState::FlexerSectionEnvState (FlexerBandStateBase* band, int sectionIndex)
    : FlexerSectionState (band, sectionIndex)
    , envelopeFollower (rowOf (band, sectionIndex))
{
}

FlexerSectionEnvState::~FlexerSectionEnvState() = default;

const TypeDescriptor& FlexerSectionEnvState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<FlexerSectionEnvState, ComplexStateModelDescriptor<FlexerSectionEnvState>> (
            "SectionEnvState")
            .inheriting (FlexerSectionState::buildDescriptor())
            .withMember ("envelopeFollower", &FlexerSectionEnvState::envelopeFollower));
    return *descriptor;
}

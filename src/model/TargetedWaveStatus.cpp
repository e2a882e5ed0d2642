#include "model/TargetedWaveStatus.h"

#include "model/FlexerSectionCounts.h"
#include "model/RecordLeafDescriptor.h"
#include "state/ClassDescriptorBuilder.h"

namespace
{
bool isValidBand (Defs::Band band) noexcept
{
    const auto index = static_cast<std::int32_t> (band);
    return index >= 0 && index < 3;
}
} // namespace

bool TargetedWaveStatus::isAssigned() const noexcept
{
    return isValidBand (band) && isValidSection (flexerId, localSectionIndex);
}

const TypeDescriptor& TargetedWaveStatus::getRecordDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        ClassDescriptorBuilder<TargetedWaveStatus, ClassDescriptor<TargetedWaveStatus>> ("TargetedWaveStatus")
            .withMember ("flexerId", &TargetedWaveStatus::flexerId)
            .withMember ("localSectionIndex", &TargetedWaveStatus::localSectionIndex)
            .withMember ("band", &TargetedWaveStatus::band));
    return *descriptor;
}

bool TargetedWaveStatus::isUsableDecodedRecord (const TargetedWaveStatus& status) noexcept
{
    if (! isValidFlexerId (status.flexerId) || ! isValidBand (status.band))
        return false;
    if (status.localSectionIndex == emptySlot || status.localSectionIndex == unassignedWave)
        return true;
    return isValidSection (status.flexerId, status.localSectionIndex);
}

template <>
const TypeDescriptor& SimpleStateModel<TargetedWaveStatus>::getStaticDescriptor()
{
    static const RecordLeafDescriptor<TargetedWaveStatus> descriptor;
    return descriptor;
}

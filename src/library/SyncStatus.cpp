#include "library/SyncStatus.h"

#include "model/RecordLeafDescriptor.h"
#include "state/ClassDescriptorBuilder.h"

const TypeDescriptor& SyncStatus::getRecordDescriptor()
{
    static const auto descriptor =
        TypeDescriptorBuilder::build (ClassDescriptorBuilder<SyncStatus, ClassDescriptor<SyncStatus>> ("SyncStatus")
                                          .withMember ("message", &SyncStatus::message)
                                          .withMember ("progress", &SyncStatus::progress)
                                          .withMember ("state", &SyncStatus::state));
    return *descriptor;
}

template <>
const TypeDescriptor& SimpleStateModel<SyncStatus>::getStaticDescriptor()
{
    static const RecordLeafDescriptor<SyncStatus> descriptor;
    return descriptor;
}

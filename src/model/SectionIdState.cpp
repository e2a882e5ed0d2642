#include "model/SectionIdState.h"

#include "model/FlexerSectionCounts.h"
#include "model/RecordLeafDescriptor.h"
#include "state/ClassDescriptorBuilder.h"

const TypeDescriptor& SectionId::getRecordDescriptor()
{
    static const auto descriptor =
        TypeDescriptorBuilder::build (ClassDescriptorBuilder<SectionId, ClassDescriptor<SectionId>> ("SectionId")
                                          .withMember ("flexerId", &SectionId::flexerId)
                                          .withMember ("localSectionIndex", &SectionId::localSectionIndex));
    return *descriptor;
}

bool SectionId::isUsableDecodedRecord (const SectionId& section) noexcept
{
    return isValidSection (section.flexerId, section.localSectionIndex);
}

template <>
const TypeDescriptor& SimpleStateModel<SectionId>::getStaticDescriptor()
{
    static const RecordLeafDescriptor<SectionId> descriptor;
    return descriptor;
}

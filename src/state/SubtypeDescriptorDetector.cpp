#include "state/SubtypeDescriptorDetector.h"

#include "state/SequenceDescriptors.h"

const SubtypeDescriptor*
SubtypeDescriptorDetector::detect (const void* pointee,
                                   const std::vector<std::unique_ptr<SubtypeDescriptor>>& list) const
{
    if (list.empty())
        return nullptr;
    if (pointee != nullptr)
        for (const auto& entry : list)
            if (entry->isInstance (pointee))
                return entry.get();
    return list.front().get();
}

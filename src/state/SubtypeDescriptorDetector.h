#pragma once

#include <memory>
#include <vector>

class SubtypeDescriptor;

/** Picks, for a pointee of a polymorphic state member, the subtype descriptor that describes it. Every subtype list
    gets one: the one its owner supplies, else this default. Any thread (it keeps no state). */
class SubtypeDescriptorDetector
{
public:
    virtual ~SubtypeDescriptorDetector() = default;

    /** The list's default descriptor (its first) for a null pointee; otherwise the first descriptor in list order
        that accepts the pointee, or the default when none does. Null only for an empty list. */
    virtual const SubtypeDescriptor* detect (const void* pointee,
                                             const std::vector<std::unique_ptr<SubtypeDescriptor>>& list) const;
};

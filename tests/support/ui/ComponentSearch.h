#pragma once

#include "core/JuceHeaders.h"

namespace TestSupport
{
/** The first component of type T at or below `root` (itself included, depth first, children in order), or null. */
template <typename T>
T* findDescendant (juce::Component& root)
{
    if (auto* found = dynamic_cast<T*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findDescendant<T> (*child))
            return found;
    return nullptr;
}

/** The first component of type T at or below `root` (depth first, children in order) that `accept` takes, or null. */
template <typename T, typename Accept>
T* findDescendant (juce::Component& root, const Accept& accept)
{
    if (auto* found = dynamic_cast<T*> (&root); found != nullptr && accept (*found))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findDescendant<T> (*child, accept))
            return found;
    return nullptr;
}
} // namespace TestSupport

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
} // namespace TestSupport

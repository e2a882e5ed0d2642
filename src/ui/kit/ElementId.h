#pragma once

#include "core/JuceHeaders.h"

/** The address of a part inside a composite control: an index of 0 or more, or (index -1) a name. */
struct ElementId
{
    ElementId (int indexToUse) noexcept
        : index (indexToUse)
    {
    }

    ElementId (const juce::Identifier& nameToUse)
        : index (-1)
        , name (nameToUse)
    {
    }

    bool isIndexed() const noexcept { return index >= 0; }

    int index;
    juce::Identifier name;
};

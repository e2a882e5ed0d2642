#pragma once

#include "ui/kit/elements/LabelElement.h"

namespace TestSupport
{
/** The texts of every label below `component` (itself included), in child order: what a dialog layer shows. */
inline juce::StringArray labelTextsBelow (juce::Component& component)
{
    juce::StringArray texts;
    if (auto* label = dynamic_cast<LabelElement*> (&component))
        texts.add (label->getCurrentText());
    for (auto* child : component.getChildren())
        texts.addArray (labelTextsBelow (*child));
    return texts;
}
} // namespace TestSupport

#pragma once

#include "ui/kit/elements/LabelElement.h"
#include "ui/kit/elements/TextElement.h"

namespace TestSupport
{
/** The texts of every label and text block below `component` (itself included), in child order: what a dialog layer
    shows (a dialog's title line, and its messages, where a title too long for its line goes on). */
inline juce::StringArray labelTextsBelow (juce::Component& component)
{
    juce::StringArray texts;
    if (auto* label = dynamic_cast<LabelElement*> (&component))
        texts.add (label->getCurrentText());
    if (auto* text = dynamic_cast<TextElement*> (&component))
        texts.add (text->getText());
    for (auto* child : component.getChildren())
        texts.addArray (labelTextsBelow (*child));
    return texts;
}
} // namespace TestSupport

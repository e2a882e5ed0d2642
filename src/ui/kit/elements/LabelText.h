#pragma once

#include "core/JuceHeaders.h"

class ValueAdapter;

/** What a label shows: a fixed text, a text made from the bound value, or the value's own text. */
class LabelText
{
public:
    enum Kind
    {
        fixed = 0,
        fromProvider = 1,
        valueText = 2
    };

    LabelText (const juce::String& text = {});
    LabelText (const char* text);
    /** A text from the value's integer (step) value; an empty function shows the value's own text. */
    LabelText (std::function<juce::String (int)> fromIndex);
    /** A text from the value's normalised float value; an empty function shows the value's own text. */
    LabelText (std::function<juce::String (float)> fromValue);

    /** The text for the adapter (null: empty unless fixed). */
    juce::String getText (const ValueAdapter* adapter) const;
    int getKind() const noexcept { return m_kind; }

private:
    int m_kind = fixed;
    juce::String m_text;
    std::function<juce::String (const ValueAdapter&)> m_provider;
};

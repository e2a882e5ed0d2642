#pragma once

#include "core/JuceHeaders.h"

/** Where preferences live: text values by application identifier and key. Implementations are safe to
    call from any thread.
*/
class AbstractPreferenceStore
{
public:
    virtual ~AbstractPreferenceStore() = default;

    /** The stored text, or the empty string when the key has no value. */
    virtual juce::String getValue (const juce::String& applicationIdentifier, const juce::String& key) = 0;

    /** Stores the text and writes it through at once, so other instances and processes see it. */
    virtual void
    setValue (const juce::String& applicationIdentifier, const juce::String& key, const juce::String& value) = 0;
};

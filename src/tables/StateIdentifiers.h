#pragma once

#include "core/JuceHeaders.h"

/** Element types and property names of the state document (the value-tree encoding of the state tree).
    Any thread: built once when the plug-in is loaded and never changed. */
namespace StateIdentifiers
{
/** Property holding the member key under which the parent holds an element. */
extern const juce::Identifier id;
/** Property of a leaf element holding its value. */
extern const juce::Identifier value;
/** Property set to true on the element of a pointer member that holds no object. */
extern const juce::Identifier empty;
/** Property of a versioned root element holding its version text. */
extern const juce::Identifier version;

/** Element type of a boolean leaf. */
extern const juce::Identifier boolType;
/** Element type of a list of child elements (arrays and sequences). */
extern const juce::Identifier enumerationType;
/** Element type of an integer leaf; enumerated states are stored as their number. */
extern const juce::Identifier intType;
/** Element type of a float leaf. */
extern const juce::Identifier floatType;
/** Element type of a text leaf. */
extern const juce::Identifier stringType;
/** Element type of the document root. */
extern const juce::Identifier pluginState;

/** Member key of the child element holding the parameter values of an older document. */
extern const juce::String parameters;
} // namespace StateIdentifiers

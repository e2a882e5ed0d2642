#pragma once

#include "core/JuceHeaders.h"

/** Names under which composite controls register their parts and find them again. A named `ElementId`
    carries one of these; identical texts share one pooled identifier, so lookups compare pointers. */
namespace PartKeys
{
inline const juce::Identifier FRONT{ "FRONT" };
inline const juce::Identifier FRONT1{ "FRONT1" };
inline const juce::Identifier FRONT2{ "FRONT2" };
inline const juce::Identifier FRONT3{ "FRONT3" };
inline const juce::Identifier CAPTION{ "CAPTION" };
inline const juce::Identifier LABEL{ "LABEL" };
inline const juce::Identifier VALUE{ "VALUE" };
inline const juce::Identifier CAPTION1{ "CAPTION1" };
inline const juce::Identifier LABEL1{ "LABEL1" };
inline const juce::Identifier VALUE1{ "VALUE1" };
inline const juce::Identifier BACK{ "BACK" };
inline const juce::Identifier BACK1{ "BACK1" };
inline const juce::Identifier BACK2{ "BACK2" };
inline const juce::Identifier BACK3{ "BACK3" };
inline const juce::Identifier LEFT{ "LEFT" };
inline const juce::Identifier CENTER{ "CENTER" };
inline const juce::Identifier RIGHT{ "RIGHT" };
inline const juce::Identifier HANDLE{ "HANDLE" };
inline const juce::Identifier BAR{ "BAR" };
inline const juce::Identifier SLOT{ "SLOT" };
inline const juce::Identifier SHADOW{ "SHADOW" };

/** Parts of the single-line text entry. */
inline const juce::Identifier BACK_ELEMENT{ "BACK_ELEMENT" };
inline const juce::Identifier EMPTY_ELEMENT{ "EMPTY_ELEMENT" };
/** Parts of the tip strip. */
inline const juce::Identifier TEXT_ELEMENT{ "TEXT_ELEMENT" };
inline const juce::Identifier LEFT_GRADIENT_ELEMENT{ "LEFT_GRADIENT_ELEMENT" };
inline const juce::Identifier RIGHT_GRADIENT_ELEMENT{ "RIGHT_GRADIENT_ELEMENT" };
} // namespace PartKeys

/** The region name of a clickable link in marked-up texts. */
inline const juce::Identifier linkRegionName{ "link" };

/** Characters the preset browser's text fields accept. */
namespace InputCharacters
{
/** Pack teaser texts: letters, blank, digits, brackets, dash, underscore, line breaks and punctuation (77). */
inline const juce::String packText{
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789()-_\n\r,;.:/!'\""
};
/** Preset, pack and search names (68). */
inline const juce::String name{ "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789()-|&" };
/** Names of new packs: the name characters plus "@&". */
inline const juce::String newPackName{ name + "@&" };
} // namespace InputCharacters

#pragma once

#include "core/JuceHeaders.h"

/** The default branches that document upgrades insert, as they looked at the version of the step that inserts them.
    Each call parses a fresh, parentless tree whose leaves hold their values as text (the decoder converts them like
    any stored value). The texts are embedded resources written by tools/templates/generate.py. Any thread. */
namespace UpgradeTemplates
{
enum class Kind
{
    liquidBand,
    filterBand,
    oscilloscopeBand,
    noisePitchSection,
    shiftBand,
    reverbBand,
    delayBand,
    envelopeFollower,
    limiterState,
    limiterBand,
    pitchState,
    pitchBand
};

/** The template's XML text (one line of ASCII). */
juce::String getText (Kind kind);

/** A freshly parsed tree of the template (invalid only if the text were malformed). */
juce::ValueTree parse (Kind kind);

/** An "enumeration" list named `name` holding the parsed template and two deep copies of it (low, mid, high). */
juce::ValueTree makeThreeBands (Kind bandKind, const juce::String& name = "bands");
} // namespace UpgradeTemplates

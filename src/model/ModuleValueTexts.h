#pragma once

#include "core/JuceHeaders.h"

/** Value-to-text functions of module settings, each taking the stored normalised value (0..1). Plain functions
    referenced by the module states' converters. Any thread. */
namespace ModuleValueTexts
{
/** Dry and wet amounts joined by ":": "100:100" at 0.5, "100:0" at 0, "0:100" at 1. */
juce::String dryWetToText (float x);
/** (2x - 1) x 12 dB: "-12.0dB" .. "12.0dB". */
juce::String widthGainToText (float x);
/** 48x - 12 dB: "-12.0dB" at 0, "0.00dB" at 0.25, "36.0dB" at 1. */
juce::String oscilloscopeGainToText (float x);
/** -12 dB at 0, 0 dB at 0.5, +36 dB at 1, two significant digits. */
juce::String inputGainToText (float x);
/** -36 dB at 0, 0 dB at 0.5, +12 dB at 1, two significant digits. */
juce::String outputGainToText (float x);
/** 200x - 100 cut toward zero, no unit. */
juce::String toneToText (float x);
/** The time 0.1 x^2 seconds. */
juce::String shiftDelayTimeToText (float x);
/** "off" at 0.5, otherwise |2x - 1| x 100 with four digits, "%", and " L" or " R". */
juce::String shiftDelaySpreadToText (float x);
/** "off" at 0.5, otherwise "x", |2x - 1| x 2 with three digits, and " L" or " R". */
juce::String delayStereoOffsetToText (float x);
/** (2x - 1) x 24 dB with three digits: the Volume band's trim. */
juce::String volumeGainToText (float x);
/** The Haas delay t(x) = (max(0, 2x(1 - 2x)) + 40x^3) / 1000 seconds, as a time. */
juce::String haasTimeToText (float x);
/** The Haas delay in seconds for a Haas range x. */
float haasTimeSeconds (float x);
/** The Reverb's response length after its size x, as a percentage of the loaded one: 2^(2x - 1), "100%" at 0.5. */
juce::String reverbSizeToText (float x);
/** The Reverb's stereo width: the side signal times 2x, "Mono" at 0, "100%" at 0.5, "200%" at 1. */
juce::String reverbWidthToText (float x);
} // namespace ModuleValueTexts

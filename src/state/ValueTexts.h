#pragma once

#include "core/JuceHeaders.h"

// The value-to-text functions of continuous parameters. Formatters take the stored normalised value (normally 0 to
// 1); frequencyToText, timeToText and shortTimeToText take hertz or seconds. Plain functions, referenced by address
// from state constructors and catalogue records. Any thread.

/** v with n significant digits, cut to n + 1 characters (n + 2 when negative) and without a trailing point; integer
    digits are never dropped (12345 at 3 digits is "12300"). */
juce::String toStringWithSignificantDigits (int n, float v);

juce::String frequencyToText (float hz);
juce::String timeToText (float seconds);
juce::String shortTimeToText (float seconds);

juce::String normalisedFrequencyToText (float x);
juce::String frequencyWithUnitToText (float x);
juce::String frequencyOffAtMaxToText (float x);
juce::String frequencyOffAtMinToText (float x);
juce::String lfoRateToText (float x);

juce::String bitDepthToText (float x);
juce::String bitDepthToTextWithoutMax (float x);

juce::String periodOfRateToText (float x);
juce::String timeSquare0To500msToText (float x);
juce::String timeCube0To200msToText (float x);
juce::String timeExp10msTo10sToText (float x);
juce::String timeExp50msTo2sToText (float x);
juce::String timeSquare0To100msToText (float x);
juce::String timeBlend0To40msToText (float x);
juce::String offsetPlusMinus4msToText (float x);
juce::String timeOrNoteValueToText (float x);

juce::String gainMinus60To0DecibelToText (float x);
juce::String linearGainToDecibelText (float x);
juce::String amplitudeToDecibelText (float x);
juce::String gainPlusMinus12DecibelToText (float x);
juce::String gainPlusMinus24DecibelToText (float x);
juce::String gainMinus12To36DecibelToText (float x);
juce::String gainMinus36To12DecibelToText (float x);
juce::String gainLinearMinus12To36DecibelToText (float x);
juce::String ratioToText (float x);

juce::String threeDigitsToText (float x);
juce::String bipolarToText (float x);
juce::String bipolar100ToText (float x);
juce::String doubledFactorToText (float x);
juce::String stereoFactorToText (float x);

juce::String percentToText (float x);
juce::String percentOrOffToText (float x);
juce::String percent200ToText (float x);
juce::String percent400ToText (float x);
juce::String percent800ToText (float x);
juce::String percentFallingHalfToText (float x);
juce::String percentRisingHalfToText (float x);
juce::String percentExponentialToText (float x);
juce::String bipolarPercentToText (float x);
juce::String bipolarPercent100ToText (float x);
juce::String bipolarPercent200ToText (float x);
juce::String bipolarPercent400ToText (float x);
juce::String bipolarPercent800ToText (float x);
juce::String invertedPercent100ToText (float x);
juce::String invertedPercent200ToText (float x);
juce::String invertedPercent400ToText (float x);
juce::String invertedPercent800ToText (float x);
juce::String panPercentToText (float x);
juce::String widthPercentToText (float x);

juce::String panToText (float x);
juce::String mixRatioToText (float x);
juce::String octavesToText (float x);
juce::String semitonesIntegerToText (float x);
juce::String semitonesToText (float x);

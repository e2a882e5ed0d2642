#pragma once

#include "core/JuceHeaders.h"

/** The value texts that the factory wave libraries put on their flat reference waves: the
    texts a lane's own value formatter shows for the lane's bottom, centre or top.

    They follow the lanes' formatters exactly (frequency, resample rate, semitones, "-Inf")
    so a library caption reads like the lane's value display. Any thread.
*/
namespace WaveValueTexts
{
/** "-Inf": the text of a gain of zero. */
const juce::String& minusInfinity();

/** The normalised ten-octave frequency v (0..1) as "20.6Hz" .. "21.1kHz". */
juce::String frequencyWithUnitToText (float v);

/** The normalised resample rate v (0..1): "8.82Hz" at 0, "44.1kHz" at exactly 1. */
juce::String normalisedFrequencyToText (float v);

/** The normalised pitch v (0..1) as semitones from -24 to +24 with two decimals: "+24.00st" at 1. */
juce::String semitonesToText (float v);
} // namespace WaveValueTexts

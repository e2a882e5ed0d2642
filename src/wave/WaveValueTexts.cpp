#include "wave/WaveValueTexts.h"

#include <cmath>

namespace
{
// The lowest frequency of the normalised ten-octave scale (MIDI note 16).
constexpr double lowestFrequency = 20.60172230705437;

juce::String frequencyToText (float f)
{
    if (f >= 1000.0f)
        return juce::String::toDecimalStringWithSignificantFigures (f / 1000.0f, 3) + "k";

    if (f >= 1.0f)
        return juce::String::toDecimalStringWithSignificantFigures (f, 3);

    return juce::String::toDecimalStringWithSignificantFigures (f, 4);
}
} // namespace

namespace WaveValueTexts
{
const juce::String& minusInfinity()
{
    static const juce::String text ("-Inf");
    return text;
}

juce::String frequencyWithUnitToText (float v)
{
    // The power in single precision, the product in double, the result back in single.
    const auto power = std::exp2 (10.0f * v);
    const auto f = (float)((double)power * lowestFrequency);
    return frequencyToText (f) + "Hz";
}

juce::String normalisedFrequencyToText (float v)
{
    if (v == 1.0f)
        return "44.1kHz";

    const auto f = std::exp (5.2406768798828125f * v + 5.458648681640625f) - 225.9600067138672f;
    return frequencyToText (std::max (1.0e-12f, f)) + "Hz";
}

juce::String semitonesToText (float v)
{
    const auto semitones = 48.0f * v - 24.0f;
    return (semitones > 0.0f ? "+" : "") + juce::String (semitones, 2) + "st";
}
} // namespace WaveValueTexts

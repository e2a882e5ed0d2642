#include "state/ValueTexts.h"

#include <gtest/gtest.h>

namespace
{
struct TextCase
{
    const char* call;
    juce::String actual;
    const char* expected;
};

void expectTexts (const std::vector<TextCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, juce::String (c.expected)) << c.call;
}
} // namespace

TEST (ValueTexts, SignificantDigits)
{
    expectTexts ({
        { "sig(3, 12.345)", toStringWithSignificantDigits (3, 12.345f), "12.3" },
        { "sig(3, 999.6)", toStringWithSignificantDigits (3, 999.6f), "1000" },
        { "sig(3, 100)", toStringWithSignificantDigits (3, 100.0f), "100" },
        { "sig(3, 0.5)", toStringWithSignificantDigits (3, 0.5f), "0.50" },
        { "sig(3, -12.345)", toStringWithSignificantDigits (3, -12.345f), "-12.3" },
        { "sig(3, 0.012345)", toStringWithSignificantDigits (3, 0.012345f), "0.01" },
        { "sig(3, 0)", toStringWithSignificantDigits (3, 0.0f), "0.00" },
        { "sig(2, 0)", toStringWithSignificantDigits (2, 0.0f), "0.0" },
        // Integer digits are never dropped.
        { "sig(3, 12345)", toStringWithSignificantDigits (3, 12345.0f), "12300" },
        { "sig(3, -12345)", toStringWithSignificantDigits (3, -12345.0f), "-12300" },
        { "sig(2, 4)", toStringWithSignificantDigits (2, 4.0f), "4.0" },
    });
}

TEST (ValueTexts, BuildingBlocks)
{
    expectTexts ({
        { "frequencyToText(1000)", frequencyToText (1000.0f), "1.00k" },
        { "frequencyToText(999.9)", frequencyToText (999.9f), "1000" },
        { "frequencyToText(0.5)", frequencyToText (0.5f), "0.500" },
        { "timeToText(0.25)", timeToText (0.25f), "250ms" },
        { "timeToText(1.5)", timeToText (1.5f), "1.50s" },
        { "shortTimeToText(0)", shortTimeToText (0.0f), "0.0ms" },
        { "shortTimeToText(0.00005)", shortTimeToText (0.00005f), "0.050ms" },
    });
}

TEST (ValueTexts, Formatters)
{
    expectTexts ({
        { "normalisedFrequencyToText(1)", normalisedFrequencyToText (1.0f), "44.1kHz" },
        { "bitDepthToText(1)", bitDepthToText (1.0f), "Max" },
        { "bitDepthToTextWithoutMax(1)", bitDepthToTextWithoutMax (1.0f), "16.0" },
        { "bitDepthToText(0)", bitDepthToText (0.0f), "1.00" },
        { "linearGainToDecibelText(0)", linearGainToDecibelText (0.0f), "-Inf dB" },
        { "amplitudeToDecibelText(0)", amplitudeToDecibelText (0.0f), "-Inf" },
        { "panToText(0)", panToText (0.0f), "R" },
        { "panToText(1)", panToText (1.0f), "L" },
        { "panToText(0.5)", panToText (0.5f), "C" },
        { "panToText(0.25)", panToText (0.25f), "50R" },
        { "panToText(0.48)", panToText (0.48f), "4.0R" },
        { "octavesToText(0.5)", octavesToText (0.5f), "+0 Octaves" },
        { "octavesToText(0)", octavesToText (0.0f), "-3 Octaves" },
        { "octavesToText(0.6667)", octavesToText (0.6667f), "+1 Octave" },
        { "octavesToText(1/3)", octavesToText (1.0f / 3.0f), "-1 Octave" },
        { "octavesToText(5/6)", octavesToText (5.0f / 6.0f), "+2 Octaves" },
        { "semitonesToText(1)", semitonesToText (1.0f), "+24.00st" },
        { "semitonesToText(0.5)", semitonesToText (0.5f), "0.00st" },
        { "semitonesIntegerToText(0)", semitonesIntegerToText (0.0f), "-24st" },
        { "mixRatioToText(0)", mixRatioToText (0.0f), "100:0" },
        { "mixRatioToText(0.25)", mixRatioToText (0.25f), "100:50" },
        { "mixRatioToText(0.5)", mixRatioToText (0.5f), "100:100" },
        { "mixRatioToText(1)", mixRatioToText (1.0f), "0:100" },
        { "timeOrNoteValueToText(0.7)", timeOrNoteValueToText (0.7f), "1/8" },
        { "timeOrNoteValueToText(0.5)", timeOrNoteValueToText (0.5f), "150ms" },
        { "timeOrNoteValueToText(1.5)", timeOrNoteValueToText (1.5f), "" },
        { "invertedPercent100ToText(0)", invertedPercent100ToText (0.0f), "-100%" },
        { "percentExponentialToText(0)", percentExponentialToText (0.0f), "50%" },
        { "percentExponentialToText(1)", percentExponentialToText (1.0f), "200%" },
        { "frequencyWithUnitToText(0)", frequencyWithUnitToText (0.0f), "20.6Hz" },
        { "frequencyWithUnitToText(1)", frequencyWithUnitToText (1.0f), "21.1kHz" },
        { "lfoRateToText(0)", lfoRateToText (0.0f), "0.020Hz" },
        { "frequencyOffAtMaxToText(1)", frequencyOffAtMaxToText (1.0f), "Off" },
        { "frequencyOffAtMinToText(0)", frequencyOffAtMinToText (0.0f), "Off" },
        { "stereoFactorToText(0.5)", stereoFactorToText (0.5f), "off" },
        { "stereoFactorToText(1)", stereoFactorToText (1.0f), "x2.00 R" },
        { "panPercentToText(0)", panPercentToText (0.0f), "100.0% L" },
        { "widthPercentToText(0)", widthPercentToText (0.0f), "Mono" },
        { "widthPercentToText(0.5)", widthPercentToText (0.5f), "100%" },
        { "ratioToText(0)", ratioToText (0.0f), "100 : 1" },
        { "ratioToText(1)", ratioToText (1.0f), "1.00 : 1" },
        { "gainMinus60To0DecibelToText(0)", gainMinus60To0DecibelToText (0.0f), "-60.0dB" },
        { "bipolarToText(0.5)", bipolarToText (0.5f), "0.00" },
        { "bipolarPercentToText(0.5)", bipolarPercentToText (0.5f), "0%" },
        { "percentOrOffToText(0)", percentOrOffToText (0.0f), "Off" },
        { "percentToText(0.5)", percentToText (0.5f), "50%" },
    });
}

#include "state/ValueTexts.h"

#include "tables/SharedConstants.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
juce::String intText (float v)
{
    return juce::String ((int)v);
}

/** The integer nearest to v, halves away from zero, as the octave and semitone texts round. */
int roundHalfAway (float v)
{
    return (int)(v + std::copysign (0.49999997f, v));
}
} // namespace

juce::String toStringWithSignificantDigits (int n, float v)
{
    if (v == 0.0f)
        return "0.0" + juce::String::repeatedString ("0", std::max (0, n - 2));

    const auto d = n - (int)std::ceil (std::log10 (std::abs (v)));
    const auto s = std::pow (10.0, (double)d);
    const auto product = (double)v * s;
    const auto r = std::trunc (product + std::copysign (0.49999999999999994, product));

    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed, std::ios::floatfield);
    stream.precision (std::max (d, 0));
    stream << r / s;

    juce::String text (stream.str());

    // Keep n significant characters (plus the point and the sign), but never cut into the integer digits.
    auto keep = n + 1 + (v < 0.0f ? 1 : 0);
    const auto point = text.indexOfChar ('.');
    keep = std::max (keep, point >= 0 ? point : text.length());
    text = text.substring (0, keep);

    while (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

juce::String frequencyToText (float hz)
{
    if (hz >= 1000.0f)
        return toStringWithSignificantDigits (3, hz / 1000.0f) + "k";
    if (hz >= 1.0f)
        return toStringWithSignificantDigits (3, hz);
    return toStringWithSignificantDigits (4, hz);
}

juce::String timeToText (float seconds)
{
    if (std::abs (seconds) >= 1.0f)
        return toStringWithSignificantDigits (3, seconds) + "s";
    return toStringWithSignificantDigits (3, seconds * 1000.0f) + "ms";
}

juce::String shortTimeToText (float seconds)
{
    if (seconds == 0.0f)
        return "0.0ms";
    if (seconds >= 1.0f)
        return toStringWithSignificantDigits (3, seconds) + "s";
    return toStringWithSignificantDigits (seconds < 0.0001f ? 4 : 3, seconds * 1000.0f) + "ms";
}

juce::String normalisedFrequencyToText (float x)
{
    if (x == 1.0f)
        return "44.1kHz";
    const auto hz = std::exp (5.2406768798828125f * x + 5.458648681640625f) - 225.9600067138672f;
    return frequencyToText (std::max (1e-12f, hz)) + "Hz";
}

juce::String frequencyWithUnitToText (float x)
{
    const auto power = std::pow (2.0f, 10.0f * x);
    return frequencyToText ((float) (SharedConstants::lowestScaleFrequency * (double) power)) + "Hz";
}

juce::String frequencyOffAtMaxToText (float x)
{
    return x == 1.0f ? juce::String ("Off") : frequencyWithUnitToText (x);
}

juce::String frequencyOffAtMinToText (float x)
{
    return x == 0.0f ? juce::String ("Off") : frequencyWithUnitToText (x);
}

juce::String lfoRateToText (float x)
{
    return frequencyToText (0.02f * std::pow (2.0f, 18.0f * x)) + "Hz";
}

juce::String bitDepthToTextWithoutMax (float x)
{
    const auto bits = std::log2 (65534.0f * (0.00042724609375f * x + 0.99957275390625f * std::pow (x, 32.0f)) + 2.0f);
    return toStringWithSignificantDigits (3, bits);
}

juce::String bitDepthToText (float x)
{
    return x == 1.0f ? juce::String ("Max") : bitDepthToTextWithoutMax (x);
}

juce::String periodOfRateToText (float x)
{
    return timeToText (1.0f / (0.02f * std::pow (2.0f, 18.0f * (1.0f - x))));
}

juce::String timeSquare0To500msToText (float x)
{
    return shortTimeToText (0.5f * x * x);
}

juce::String timeCube0To200msToText (float x)
{
    return shortTimeToText (0.19999f * x * x * x + 0.00001f);
}

juce::String timeExp10msTo10sToText (float x)
{
    return shortTimeToText (std::exp (4.5198107f * x - 2.207275f) - 0.1f);
}

juce::String timeExp50msTo2sToText (float x)
{
    return shortTimeToText (std::exp (2.6390572f * x - 1.89712f) - 0.1f);
}

juce::String timeSquare0To100msToText (float x)
{
    return timeToText (0.1f * x * x);
}

juce::String timeBlend0To40msToText (float x)
{
    return timeToText ((std::max (0.0f, (1.0f - 2.0f * x) * 2.0f * x) + 40.0f * x * x * x) / 1000.0f);
}

juce::String offsetPlusMinus4msToText (float x)
{
    return timeToText (0.008f * x - 0.004f);
}

juce::String timeOrNoteValueToText (float x)
{
    if (x <= 0.5f)
        return timeToText (0.15f * (2.0f * x) * (2.0f * x));
    if (x <= 0.625f)
        return "1/16";
    if (x <= 0.75f)
        return "1/8";
    if (x <= 0.875f)
        return "1/8 D";
    if (x <= 1.0f)
        return "1/4";
    return {};
}

juce::String gainMinus60To0DecibelToText (float x)
{
    return toStringWithSignificantDigits (3, 60.0f * x - 60.0f) + "dB";
}

juce::String linearGainToDecibelText (float x)
{
    if (x == 0.0f)
        return juce::String (SharedConstants::minusInfinityGainText) + " dB";
    return toStringWithSignificantDigits (3, 6.0f * std::log2 (std::max (std::abs (x), 1e-12f))) + "dB";
}

juce::String amplitudeToDecibelText (float x)
{
    if (x == 0.0f)
        return SharedConstants::minusInfinityGainText;
    return toStringWithSignificantDigits (3, -6.0f * std::log2 (1.0f / x)) + "dB";
}

juce::String gainPlusMinus12DecibelToText (float x)
{
    return toStringWithSignificantDigits (3, (2.0f * x - 1.0f) * 12.0f) + "dB";
}

juce::String gainPlusMinus24DecibelToText (float x)
{
    return toStringWithSignificantDigits (3, (2.0f * x - 1.0f) * 24.0f) + "dB";
}

juce::String gainMinus12To36DecibelToText (float x)
{
    const auto v = 2.0f * (x - 0.5f);
    return toStringWithSignificantDigits (2, std::min (v, 0.0f) * 12.0f + std::max (v, 0.0f) * 36.0f) + "dB";
}

juce::String gainMinus36To12DecibelToText (float x)
{
    const auto v = 2.0f * (x - 0.5f);
    return toStringWithSignificantDigits (2, std::min (v, 0.0f) * 36.0f + std::max (v, 0.0f) * 12.0f) + "dB";
}

juce::String gainLinearMinus12To36DecibelToText (float x)
{
    return toStringWithSignificantDigits (3, 48.0f * x - 12.0f) + "dB";
}

juce::String ratioToText (float x)
{
    return toStringWithSignificantDigits (3, 1.0f / (1.0f - std::min (0.99f, 1.0f - x))) + " : 1";
}

juce::String threeDigitsToText (float x)
{
    return toStringWithSignificantDigits (3, x);
}

juce::String bipolarToText (float x)
{
    return x == 0.5f ? juce::String ("0.00") : toStringWithSignificantDigits (3, 2.0f * x - 1.0f);
}

juce::String bipolar100ToText (float x)
{
    return intText (200.0f * x - 100.0f);
}

juce::String doubledFactorToText (float x)
{
    return "x" + toStringWithSignificantDigits (3, 2.0f * x);
}

juce::String stereoFactorToText (float x)
{
    if (x == 0.5f)
        return "off";
    return "x" + toStringWithSignificantDigits (3, 2.0f * std::abs (2.0f * x - 1.0f)) + (x > 0.5f ? " R" : " L");
}

juce::String percentToText (float x)
{
    return intText (100.0f * x) + "%";
}

juce::String percentOrOffToText (float x)
{
    return x == 0.0f ? juce::String ("Off") : percentToText (x);
}

juce::String percent200ToText (float x)
{
    return intText (200.0f * x) + "%";
}

juce::String percent400ToText (float x)
{
    return intText (400.0f * x) + "%";
}

juce::String percent800ToText (float x)
{
    return intText (800.0f * x) + "%";
}

juce::String percentFallingHalfToText (float x)
{
    return intText (100.0f * std::min (1.0f, 2.0f - 2.0f * x)) + "%";
}

juce::String percentRisingHalfToText (float x)
{
    return intText (100.0f * std::min (1.0f, 2.0f * x)) + "%";
}

juce::String percentExponentialToText (float x)
{
    if (x == 0.5f)
        return "100%";
    return intText (100.0f * std::pow (2.0f, 2.0f * x - 1.0f)) + "%";
}

juce::String bipolarPercentToText (float x)
{
    if (x == 0.5f)
        return "0%";
    return toStringWithSignificantDigits (2, 200.0f * x - 100.0f) + "%";
}

juce::String bipolarPercent100ToText (float x)
{
    return intText (200.0f * x - 100.0f) + "%";
}

juce::String bipolarPercent200ToText (float x)
{
    return intText (400.0f * x - 200.0f) + "%";
}

juce::String bipolarPercent400ToText (float x)
{
    return intText (800.0f * x - 400.0f) + "%";
}

juce::String bipolarPercent800ToText (float x)
{
    return intText (1600.0f * x - 800.0f) + "%";
}

juce::String invertedPercent100ToText (float x)
{
    return juce::String (-(int)(100.0f * (1.0f - x))) + "%";
}

juce::String invertedPercent200ToText (float x)
{
    return juce::String (-(int)(200.0f * (1.0f - x))) + "%";
}

juce::String invertedPercent400ToText (float x)
{
    return juce::String (-(int)(400.0f * (1.0f - x))) + "%";
}

juce::String invertedPercent800ToText (float x)
{
    return juce::String (-(int)(800.0f * (1.0f - x))) + "%";
}

juce::String panPercentToText (float x)
{
    if (x == 0.5f)
        return "off";
    return toStringWithSignificantDigits (4, 100.0f * std::abs (2.0f * x - 1.0f)) + "%" + (x < 0.5f ? " L" : " R");
}

juce::String widthPercentToText (float x)
{
    return x == 0.0f ? juce::String ("Mono") : intText (200.0f * x) + "%";
}

juce::String panToText (float x)
{
    const auto y = 1.0f - x;
    if (y == 0.0f)
        return "L";
    if (y == 0.5f)
        return "C";
    if (y == 1.0f)
        return "R";

    auto v = 200.0f * y - 100.0f;
    juce::String side = "R";
    if (y < 0.5f)
    {
        side = "L";
        v = -v;
    }
    const auto number = v < 10.0f ? toStringWithSignificantDigits (2, v) : intText (v);
    return number + side;
}

juce::String mixRatioToText (float x)
{
    const auto a = x <= 0.5f ? 100 : (int)(100.0f * (2.0f - 2.0f * x));
    const auto b = x >= 0.5f ? 100 : (int)(200.0f * x);
    return juce::String (a) + ":" + juce::String (b);
}

juce::String octavesToText (float x)
{
    const auto n = roundHalfAway (6.0f * x - 3.0f);
    if (n < -1)
        return juce::String (n) + " Octaves";
    if (n == -1)
        return "-1 Octave";
    if (n == 1)
        return "+1 Octave";
    return "+" + juce::String (n) + " Octaves";
}

juce::String semitonesIntegerToText (float x)
{
    const auto n = roundHalfAway (48.0f * x - 24.0f);
    return (n > 0 ? "+" : "") + juce::String (n) + "st";
}

juce::String semitonesToText (float x)
{
    const auto v = 48.0f * x - 24.0f;
    return (v > 0.0f ? "+" : "") + juce::String (v, 2) + "st";
}

#include "model/ModuleValueTexts.h"

#include "state/ValueTexts.h"

namespace ModuleValueTexts
{
juce::String dryWetToText (float x)
{
    const int dry = x <= 0.5f ? 100 : (int)((2.0f - 2.0f * x) * 100.0f);
    const int wet = x >= 0.5f ? 100 : (int)(2.0f * x * 100.0f);
    return juce::String (dry) + ":" + juce::String (wet);
}

juce::String widthGainToText (float x)
{
    return toStringWithSignificantDigits (3, ((x + x) - 1.0f) * 12.0f) + "dB";
}

juce::String oscilloscopeGainToText (float x)
{
    return toStringWithSignificantDigits (3, 48.0f * x - 12.0f) + "dB";
}

juce::String inputGainToText (float x)
{
    const auto y = (x - 0.5f) * 2.0f;
    return toStringWithSignificantDigits (2, 36.0f * std::max (y, 0.0f) + 12.0f * std::min (y, 0.0f)) + "dB";
}

juce::String outputGainToText (float x)
{
    const auto y = (x - 0.5f) * 2.0f;
    return toStringWithSignificantDigits (2, 12.0f * std::max (y, 0.0f) + 36.0f * std::min (y, 0.0f)) + "dB";
}

juce::String toneToText (float x)
{
    return juce::String ((int)(200.0f * x - 100.0f));
}

juce::String shiftDelayTimeToText (float x)
{
    return timeToText (x * x * 0.1f);
}

juce::String shiftDelaySpreadToText (float x)
{
    if (x == 0.5f)
        return "off";

    return toStringWithSignificantDigits (4, std::abs (2.0f * x - 1.0f) * 100.0f) + "%" + (x < 0.5f ? " L" : " R");
}

juce::String delayStereoOffsetToText (float x)
{
    if (x == 0.5f)
        return "off";

    const auto a = std::abs (2.0f * x - 1.0f) * 2.0f;
    return "x" + toStringWithSignificantDigits (3, a) + (x > 0.5f ? " R" : " L");
}

juce::String volumeGainToText (float x)
{
    return toStringWithSignificantDigits (3, (2.0f * x - 1.0f) * 24.0f) + "dB";
}

float haasTimeSeconds (float x)
{
    return (std::max (0.0f, 2.0f * x * (1.0f - 2.0f * x)) + 40.0f * x * x * x) / 1000.0f;
}

juce::String haasTimeToText (float x)
{
    return timeToText (haasTimeSeconds (x));
}
juce::String reverbSizeToText (float x)
{
    const auto factor = x == 0.5f ? 1.0 : std::pow (2.0, 2.0 * (double) x - 1.0);
    return juce::String (juce::roundToInt (100.0 * factor)) + "%";
}

juce::String reverbWidthToText (float x)
{
    if (x <= 0.0f)
        return "Mono";
    return juce::String (juce::roundToInt (200.0f * x)) + "%";
}

} // namespace ModuleValueTexts

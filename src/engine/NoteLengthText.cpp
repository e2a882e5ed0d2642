#include "engine/NoteLengthText.h"

namespace
{
/** The rounding step of a scaled value: 1, 10, 100 or 1,000 for 0 to 3 decimals; beyond that
    100 for an even and 1,000 for an odd number of decimals. */
float roundingMultiplier (unsigned int decimals) noexcept
{
    switch (decimals)
    {
        case 0:
            return 1.0f;
        case 1:
            return 10.0f;
        case 2:
            return 100.0f;
        case 3:
            return 1000.0f;
        default:
            return (decimals % 2 == 0) ? 100.0f : 1000.0f;
    }
}

/** Rounds half away from zero in float, nudged just below one half so that a value a rounding
    error above x.5 does not carry over. */
float roundHalfAway (float y) noexcept
{
    const float sign = (y > 0.0f) ? 1.0f : ((y < 0.0f) ? -1.0f : 0.0f);
    return std::trunc (y + 0.49999997f * sign);
}

float scaledValue (float y, unsigned int decimals) noexcept
{
    const float m = roundingMultiplier (decimals);
    return roundHalfAway (y * m) / m;
}

juce::String scaledText (float value, unsigned int decimals)
{
    return juce::String (value, static_cast<int> (decimals));
}
} // namespace

juce::String formatNoteLengthText (LfoLengthFraction length, int divisions, unsigned int decimals, float factor)
{
    const int numerator = length.num;
    const int denominator = length.den;

    if (factor == 1.0f)
    {
        if (denominator == 1)
        {
            if (numerator == 1)
                return "4/4";
            if (numerator == 2)
                return "8/4";
            return juce::String (numerator) + " Bars";
        }

        return juce::String (numerator) + "/" + juce::String (denominator);
    }

    jassert (divisions > 0);
    const int safeDivisions = juce::jmax (1, divisions);

    if (numerator % safeDivisions == 0 && denominator == 1)
    {
        const float bars = scaledValue (static_cast<float> (numerator) * factor, decimals);

        if (decimals == 0 && bars == 1.0f)
            return "1 Bar";

        return scaledText (bars, decimals) + " Bars";
    }

    // The grid a fraction is written over: triplet grids count in thirds, eighths in quarters.
    int grid = safeDivisions;
    if (safeDivisions % 3 == 0 && numerator % 3 == 0)
        grid = safeDivisions / 3;
    else if (safeDivisions == 8)
        grid = 4;

    const float steps = scaledValue (static_cast<float> (numerator * grid) * factor, decimals);
    return scaledText (steps, decimals) + "/" + juce::String (grid * denominator);
}

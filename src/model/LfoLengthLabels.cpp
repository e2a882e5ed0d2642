#include "model/LfoLengthLabels.h"

namespace LfoLengthLabels
{
namespace
{
constexpr std::array<Fraction, Defs::numLfoLengths> fractions{ {
    { 1, 128 }, { 1, 64 }, { 1, 32 }, { 1, 24 }, { 1, 16 }, { 3, 32 }, { 1, 12 }, { 1, 8 },
    { 3, 16 },  { 1, 6 },  { 1, 4 },  { 3, 8 },  { 1, 3 },  { 1, 2 },  { 3, 4 },  { 1, 1 },
    { 3, 2 },   { 2, 1 },  { 3, 1 },  { 4, 1 },  { 8, 1 },  { 16, 1 }, { 32, 1 },
} };
} // namespace

std::optional<Fraction> getFraction (int lengthValue)
{
    if (!juce::isPositiveAndBelow (lengthValue, (int)fractions.size()))
        return std::nullopt;

    return fractions[(size_t)lengthValue];
}

juce::String getLabel (int lengthValue)
{
    if (auto fraction = getFraction (lengthValue))
        return labelOfFraction (*fraction);

    return {};
}

juce::String labelOfFraction (Fraction fraction)
{
    const auto n = fraction.numerator;
    const auto d = fraction.denominator;

    if (d % 3 == 0)
        return juce::String (n) + "/" + juce::String (2 * d / 3) + "T";

    if (n % 3 == 0)
    {
        if (n == 3 && d == 1)
            return "3 Bars";
        if (n == 3 && d == 2)
            return "1.5 Bars";
        if (n == 3 && d == 4)
            return "3/4";
        return juce::String (n / 3) + "/" + juce::String (d / 2) + "d";
    }

    if (d == 1)
        return n == 1 ? juce::String ("1 Bar") : juce::String (n) + " Bars";

    return juce::String (n) + "/" + juce::String (d);
}
} // namespace LfoLengthLabels

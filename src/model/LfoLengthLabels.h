#pragma once

#include "core/JuceHeaders.h"
#include "model/ModuleDefs.h"

/** The tempo-synced LFO lengths as fractions of a 4/4 bar, and the labels of the LFO panel's length control. Any
    thread. */
namespace LfoLengthLabels
{
/** A bar fraction in lowest terms. */
struct Fraction
{
    int numerator = 1;
    int denominator = 1;
};

/** The bar fraction of length value 0..22 (1/128 to 32 bars; 15 is one bar), or nothing outside that range. */
std::optional<Fraction> getFraction (int lengthValue);

/** The label of length value 0..22 ("1/16T", "1/8d", "1 Bar", "32 Bars"), or an empty text outside that range. */
juce::String getLabel (int lengthValue);

/** The label of a bar fraction n/d in lowest terms, by the rules of the length control: triplets (d a multiple of
    3) as n "/" 2d/3 "T", dotted values (n a multiple of 3) as n/3 "/" d/2 "d" with the named exceptions 3/1, 3/2 and
    3/4, whole bars as "1 Bar" or n " Bars", the rest as n "/" d. */
juce::String labelOfFraction (Fraction fraction);
} // namespace LfoLengthLabels

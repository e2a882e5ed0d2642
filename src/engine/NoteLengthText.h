#pragma once

#include "core/JuceHeaders.h"
#include "dsp/LfoLength.h"

/** The short text that labels a position on a time axis.

    `length` is the whole length as a fraction of a bar (an LFO length), `divisions` (> 0) the number of grid divisions
   of it, `factor` the position to label as a fraction of the length (exactly 1.0 labels the whole length) and
   `decimals` the decimal places of a scaled value.

    The whole length is written as "4/4" (one bar), "8/4" (two bars), "n Bars" or "n/d"; other
    positions as a bar count ("1 Bar", "2.5 Bars") when the length is whole bars divisible by the
    divisions, else as a fraction over the grid ("3/16", "6.0/32"). Any thread.
*/
juce::String formatNoteLengthText (LfoLengthFraction length, int divisions, unsigned int decimals, float factor);

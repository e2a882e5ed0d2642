#pragma once

#include "core/JuceHeaders.h"

// Measures of the factory presets' renders that run over every take the render tests play, in a unit the build
// compiles with optimisation (FactoryPresetMeasures.cpp; the test code around them compiles without).
namespace FactoryPresetMeasures
{
/** What `output` leaves beyond a gain and a lag of `reference` (both of one length), as a fraction of its RMS: the RMS
    of the output less the reference at the lag (within 50 ms either way) and the gain that match it best, over the
    output's RMS; sqrt (1 - r^2) for their best correlation r. A preset that only changes the level, or delays the
    sound, leaves nothing. The lag is found from the cross-correlation of both channels (by transform), the fraction
    then computed exactly at that lag. */
double beyondAGainOf (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& reference);

/** A stretch whose output stands still (a frozen read point holds one sample): the largest mean of windows, 5 ms
    apart, where the output holds a level while nothing moves around it. A 45 ms window that barely moves at all (under
    0.3 % of its level: a held sample) counts at once, so a read point stuck for 50 ms or more is caught; 50 ms windows
    that move under a tenth of their level count only where they run on for more than 120 ms. A tape stop's or a
    spin's approach to rest and its brief halt at the bar line (under 30 ms, under 100 ms with the approach, at 120
    BPM) are the effect itself, and at a slower `tempo` they last as much longer: the run counts beyond 120 ms times
    120 / tempo there. A read point that lingers near standstill for longer is heard as a held tone. */
double standingStill (const juce::AudioBuffer<float>& output, double rate, double tempo = 120.0);

/** The RMS of `length` samples of every channel from `start`. */
double rmsOf (const juce::AudioBuffer<float>& buffer, int start, int length);

/** The RMS of `length` samples of the side signal (left minus right, halved) from `start`. */
double sideRmsOf (const juce::AudioBuffer<float>& buffer, int start, int length);

/** The RMS of `a - b` over both channels, the two of one length. */
double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace FactoryPresetMeasures

#pragma once

#include "core/JuceHeaders.h"
#include "dsp/FftPffft.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** The long-window spectrum of a response: what a tone held longer than the response meets. A held sine comes out at
    the response's gain at its own frequency; the ear hears the third of an octave around it. */
namespace ResponseSpectrum
{
/** The thirds of an octave a steady tone is heard in, from the one at 25 Hz to the one at 20 kHz. */
inline const double lowest = 25.0 * std::pow (2.0, -1.0 / 6.0);
inline const double highest = 20000.0 * std::pow (2.0, 1.0 / 6.0);

/** The power at each frequency of one channel, from a transform of at least twice its length: bin k lies at
    k x rate / size (bins 1 to size / 2 - 1; the zero-frequency and half-rate terms are left at 0). */
struct Power
{
    std::vector<double> bins;
    int size = 0;
    double rate = 48000.0;

    double frequencyOf (int bin) const { return bin * rate / size; }
    int binOf (double hertz) const { return (int) std::lround (hertz * size / rate); }
};

/** (FactoryPresetMeasures.cpp, compiled with optimisation, as is `largestExcessOf`: a response's spectrum has a
    million bins.) */
Power powerOf (const float* samples, int length, double rate);

/** The single frequency that stands highest over the mean power of the third of an octave around it (from a sixth
    of an octave under it to a sixth over it), between `lowest` and `highest`. */
struct Excess
{
    double decibels = -200.0;
    double frequency = 0.0;
};

Excess largestExcessOf (const Power& power);

/** The `count` loudest single frequencies of the responses' channels together (the largest power in any of them),
    each more than a third of an octave from the others, between `lowest` and `highest`; the loudest first. */
inline std::vector<double> loudestFrequenciesOf (const std::vector<Power>& channels, int count)
{
    const auto& first = channels.front();
    std::vector<double> loudest (first.bins.size(), 0.0);
    for (const auto& channel : channels)
        for (size_t bin = 0; bin < loudest.size(); ++bin)
            loudest[bin] = std::max (loudest[bin], channel.bins[bin]);
    const int from = std::max (1, first.binOf (lowest));
    const int to = std::min ((int) loudest.size() - 1, first.binOf (highest));
    std::vector<double> found;
    while ((int) found.size() < count)
    {
        int best = -1;
        for (int bin = from; bin <= to; ++bin)
        {
            const auto hertz = first.frequencyOf (bin);
            const bool apart =
                std::all_of (found.begin(),
                             found.end(),
                             [hertz] (double other) { return std::abs (std::log2 (hertz / other)) > 1.0 / 3.0; });
            if (apart && (best < 0 || loudest[(size_t) bin] > loudest[(size_t) best]))
                best = bin;
        }
        if (best < 0)
            break;
        found.push_back (first.frequencyOf (best));
    }
    return found;
}
} // namespace ResponseSpectrum

#pragma once

#include "dsp/FftPffft.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** A sine of `amplitude` whose every peak lies halfway between two samples: its samples miss the tone's peak by as
    much as they can (at a quarter of the rate they sit 45 degrees either side of it, 3 dB under it). */
inline std::vector<float> sineBetweenItsSamples (int length, double frequency, double rate, double amplitude)
{
    const double step = 2.0 * 3.141592653589793 * frequency / rate;
    std::vector<float> values ((size_t) length);
    for (int i = 0; i < length; ++i)
        values[(size_t) i] = (float) (amplitude * std::sin (step * (i - 0.5) + 0.5 * 3.141592653589793));
    return values;
}

/** A tone's frequency at a sample rate. */
struct ToneAtARate
{
    double rate, frequency;
};

/** Tones at a quarter of the rate, at 44.1 and 48 kHz, and near it, where a read between samples meets a tone's
    peaks furthest from its samples, and a tone at an eighth of the rate (its samples 22.5 degrees either side). */
constexpr ToneAtARate tonesNearAQuarterOfTheRate[] = {
    { 48000.0, 12000.0 }, { 48000.0, 11000.0 }, { 48000.0, 6000.0 }, { 44100.0, 11025.0 }, { 44100.0, 10000.0 }
};

/** What a listener meets in a tone that has been through a processor, measured over a stretch of its output. */
struct ToneFigures
{
    /** The stretch's RMS against the tone's (amplitude / sqrt 2), dB. */
    double level = 0.0;
    /** The stretch's largest magnitude against the tone's amplitude, dB. */
    double peak = 0.0;
    /** The share of samples (0..1) whose magnitude another sample within 8 of it repeats: a clipped tone's flat
        tops, where a moving read of a tone meets each magnitude once. */
    double held = 0.0;
    /** The power that lies outside [low, high] Hz against the whole, dB (a Hann-windowed FFT of the largest power of
        two that fits the stretch, at most 65,536 samples, from its start). */
    double distortion = 0.0;
};

inline ToneFigures toneFiguresOf (
    const std::vector<float>& signal, size_t begin, size_t end, double rate, double amplitude, double low, double high)
{
    ToneFigures figures;
    double sum = 0.0, largest = 0.0;
    int held = 0;
    for (size_t i = begin; i < end; ++i)
    {
        const double x = std::abs ((double) signal[i]);
        sum += x * x;
        largest = std::max (largest, x);
        bool repeated = false;
        for (size_t j = i > begin + 8 ? i - 8 : begin; j < std::min (end, i + 9) && ! repeated; ++j)
            repeated = j != i && x > 0.0 && std::abs (std::abs ((double) signal[j]) - x) <= 1.0e-6 * x;
        held += repeated ? 1 : 0;
    }
    const double count = (double) (end - begin);
    figures.level = 10.0 * std::log10 (sum / count / (0.5 * amplitude * amplitude));
    figures.peak = 20.0 * std::log10 (largest / amplitude);
    figures.held = held / count;

    int size = 1;
    while (size * 2 <= (int) (end - begin) && size < 65536)
        size *= 2;
    FftPffft fft (size);
    auto in = FftPffft::allocate (size);
    auto out = FftPffft::allocate (size);
    for (int i = 0; i < size; ++i)
        in[(size_t) i] =
            signal[begin + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / size));
    fft.forwardOrdered (in.get(), out.get());
    double inside = 0.0, outside = 0.0;
    for (int bin = 1; bin < size / 2; ++bin)
    {
        const double power = (double) out[(size_t) (2 * bin)] * out[(size_t) (2 * bin)]
                             + (double) out[(size_t) (2 * bin + 1)] * out[(size_t) (2 * bin + 1)];
        const double frequency = bin * rate / size;
        (frequency >= low && frequency <= high ? inside : outside) += power;
    }
    figures.distortion = 10.0 * std::log10 (std::max (outside, 1.0e-30) / (inside + outside));
    return figures;
}

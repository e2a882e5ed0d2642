#pragma once

#include "dsp/FftPffft.h"

#include <cmath>
#include <vector>

/** The frequency of the strongest partial of a signal: a Hann-windowed FFT of the largest power of two that fits
    (at most 65,536 samples, taken from the end), the peak bin refined by a parabola through the log magnitudes of it
    and its neighbours. */
inline double
spectrumPeakFrequency (const std::vector<float>& signal, double sampleRate, double minimumFrequency = 20.0)
{
    int size = 1;
    while (size * 2 <= (int) signal.size() && size < 65536)
        size *= 2;
    FftPffft fft (size);
    auto in = FftPffft::allocate (size);
    auto out = FftPffft::allocate (size);
    const size_t start = signal.size() - (size_t) size;
    for (int i = 0; i < size; ++i)
        in[(size_t) i] =
            signal[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / size));
    fft.forwardOrdered (in.get(), out.get());
    const auto magnitude = [&] (int bin)
    { return std::log (std::hypot ((double) out[(size_t) (2 * bin)], (double) out[(size_t) (2 * bin + 1)]) + 1e-30); };
    const int first = std::max (2, (int) (minimumFrequency * size / sampleRate));
    int best = first;
    for (int bin = first; bin < size / 2 - 1; ++bin)
        if (magnitude (bin) > magnitude (best))
            best = bin;
    const double a = magnitude (best - 1), b = magnitude (best), c = magnitude (best + 1);
    const double denominator = a - 2.0 * b + c;
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (best + offset) * sampleRate / size;
}

/** Distance of a frequency from a target in cents. */
inline double centsBetween (double frequency, double target)
{
    return 1200.0 * std::log2 (frequency / target);
}

#include "FactoryPresetMeasures.h"
#include "ResponseSpectrum.h"

#include "dsp/FftPffft.h"

#include <algorithm>
#include <cmath>

namespace FactoryPresetMeasures
{
double beyondAGainOf (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& reference)
{
    const int length = output.getNumSamples();
    const int reach = (int) (0.05 * 48000.0); // 50 ms at the renders' own rate
    int size = 32;
    while (size < 2 * length)
        size <<= 1;
    FftPffft fft (size);
    auto a = FftPffft::allocate (size), b = FftPffft::allocate (size), product = FftPffft::allocate (size),
         sum = FftPffft::allocate (size);
    std::fill_n (sum.get(), size, 0.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        // The output against the reference reversed: their convolution is the cross-correlation, lag l at
        // l + length - 1.
        std::fill_n (a.get(), size, 0.0f);
        std::fill_n (b.get(), size, 0.0f);
        std::copy_n (output.getReadPointer (channel), length, a.get());
        for (int i = 0; i < length; ++i)
            b[(size_t) i] = reference.getSample (channel, length - 1 - i);
        fft.forwardOrdered (a.get(), a.get());
        fft.forwardOrdered (b.get(), b.get());
        fft.multiplySpectra (a.get(), b.get(), product.get(), FftPffft::ordered);
        for (int i = 0; i < size; ++i)
            sum[(size_t) i] += product[(size_t) i];
    }
    fft.transform (sum.get(), sum.get(), true, FftPffft::ordered);
    int lag = 0;
    float best = 0.0f;
    for (int l = -reach; l <= reach; ++l)
        if (std::abs (sum[(size_t) (l + length - 1)]) > best)
        {
            best = std::abs (sum[(size_t) (l + length - 1)]);
            lag = l;
        }
    double cross = 0.0, referenceEnergy = 0.0, outputEnergy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const double y = output.getSample (channel, i);
            const double x = i - lag >= 0 && i - lag < length ? reference.getSample (channel, i - lag) : 0.0;
            cross += x * y;
            referenceEnergy += x * x;
            outputEnergy += y * y;
        }
    if (! (outputEnergy > 0.0))
        return 0.0;
    if (! (referenceEnergy > 0.0))
        return 1.0;
    return std::sqrt (std::max (0.0, 1.0 - cross * cross / (referenceEnergy * outputEnergy)));
}

double standingStill (const juce::AudioBuffer<float>& output, double rate, double tempo)
{
    const int hop = (int) (0.005 * rate);
    const int held = (int) (0.045 * rate);
    const int window = (int) (0.05 * rate);
    const int longest = (int) (0.12 * std::max (1.0, 120.0 / tempo) * rate);
    // The RMS of the motion around `mean` of `length` samples of a channel from `start`.
    const auto motionOf = [&output] (int channel, int start, int length, double mean)
    {
        const auto* samples = output.getReadPointer (channel, start);
        double motion = 0.0;
        for (int i = 0; i < length; ++i)
            motion += (samples[i] - mean) * (samples[i] - mean);
        return std::sqrt (motion / length);
    };
    double worst = 0.0;
    for (int channel = 0; channel < 2; ++channel)
    {
        int runStart = -1;
        double runLevel = 0.0;
        for (int start = 0; start + window <= output.getNumSamples(); start += hop)
        {
            // The means of the held stretch and of the window that starts with it, the window's sum going on from
            // the held one's in the same order.
            const auto* samples = output.getReadPointer (channel, start);
            double sum = 0.0;
            for (int i = 0; i < held; ++i)
                sum += samples[i];
            const double heldMean = sum / held;
            for (int i = held; i < window; ++i)
                sum += samples[i];
            const double mean = sum / window;
            if (motionOf (channel, start, held, heldMean) < 0.003 * std::abs (heldMean))
                worst = juce::jmax (worst, std::abs (heldMean));
            if (motionOf (channel, start, window, mean) >= 0.1 * std::abs (mean))
            {
                runStart = -1;
                continue;
            }
            if (runStart < 0)
            {
                runStart = start;
                runLevel = 0.0;
            }
            runLevel = juce::jmax (runLevel, std::abs (mean));
            if (start + window - runStart > longest)
                worst = juce::jmax (worst, runLevel);
        }
    }
    return worst;
}

double rmsOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel, start);
        for (int i = 0; i < length; ++i)
            sum += (double) samples[i] * samples[i];
    }
    return std::sqrt (sum / (length * buffer.getNumChannels()));
}

double sideRmsOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        const auto side = 0.5 * ((double) left[i] - right[i]);
        sum += side * side;
    }
    return std::sqrt (sum / length);
}

double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto *x = a.getReadPointer (channel), *y = b.getReadPointer (channel);
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double difference = (double) x[i] - y[i];
            sum += difference * difference;
        }
    }
    return std::sqrt (sum / (2 * a.getNumSamples()));
}
} // namespace FactoryPresetMeasures

namespace ResponseSpectrum
{
Power powerOf (const float* samples, int length, double rate)
{
    Power power;
    power.rate = rate;
    power.size = 32;
    while (power.size < 2 * length)
        power.size <<= 1;
    FftPffft fft (power.size);
    auto buffer = FftPffft::allocate (power.size);
    std::copy_n (samples, length, buffer.get());
    fft.forwardOrdered (buffer.get(), buffer.get());
    power.bins.assign ((size_t) power.size / 2, 0.0);
    for (int bin = 1; bin < power.size / 2; ++bin)
        power.bins[(size_t) bin] = (double) buffer[(size_t) (2 * bin)] * buffer[(size_t) (2 * bin)]
                                   + (double) buffer[(size_t) (2 * bin + 1)] * buffer[(size_t) (2 * bin + 1)];
    return power;
}

Excess largestExcessOf (const Power& power)
{
    std::vector<double> sums (power.bins.size() + 1, 0.0);
    for (size_t bin = 0; bin < power.bins.size(); ++bin)
        sums[bin + 1] = sums[bin] + power.bins[bin];
    const int last = (int) power.bins.size() - 1;
    const double below = std::pow (2.0, -1.0 / 6.0), above = std::pow (2.0, 1.0 / 6.0);
    Excess largest;
    for (int bin = std::max (1, power.binOf (lowest)); bin <= std::min (last, power.binOf (highest)); ++bin)
    {
        const int from = std::max (1, (int) std::floor (bin * below));
        const int to = std::min (last, (int) std::ceil (bin * above));
        const double mean = (sums[(size_t) to + 1] - sums[(size_t) from]) / (to - from + 1);
        if (! (mean > 0.0))
            continue;
        const double excess = 10.0 * std::log10 (std::max (1.0e-30, power.bins[(size_t) bin]) / mean);
        if (excess > largest.decibels)
            largest = { excess, power.frequencyOf (bin) };
    }
    return largest;
}
} // namespace ResponseSpectrum

// The two costliest steps of making and measuring the factory presets' material, in a unit of their own that the
// build compiles with optimisation (the test code around them compiles without): every render test measures the true
// peak of each take it plays, and the mastered mix runs its limiter a dozen times to find its drive.
#include "FactoryPresetMaterials.h"

#include <deque>

namespace FactoryPresetMaterials::Detail
{
std::vector<double> truePeaksOf (const juce::AudioBuffer<float>& buffer)
{
    constexpr int phases = 8, crossings = 32;
    const int length = buffer.getNumSamples();
    // kernel[p][k]: the weight of sample i + k - crossings + 1 at i + p / phases.
    std::vector<std::vector<double>> kernel ((size_t) phases, std::vector<double> (2 * crossings, 0.0));
    for (int p = 1; p < phases; ++p)
    {
        double sum = 0.0;
        for (int k = 0; k < 2 * crossings; ++k)
        {
            const double x = (double) (k - crossings + 1) - (double) p / phases;
            const double sinc = std::sin (juce::MathConstants<double>::pi * x) / (juce::MathConstants<double>::pi * x);
            const double w = (x + crossings) / (2.0 * crossings);
            const double window = 0.35875 - 0.48829 * std::cos (twoPi * w) + 0.14128 * std::cos (2.0 * twoPi * w)
                                  - 0.01168 * std::cos (3.0 * twoPi * w);
            kernel[(size_t) p][(size_t) k] = sinc * window;
            sum += sinc * window;
        }
        for (auto& weight : kernel[(size_t) p])
            weight /= sum;
    }
    std::vector<double> peaks ((size_t) length, 0.0);
    // Each channel with silence either side, as far as the kernel reaches.
    std::vector<double> padded ((size_t) (length + 2 * crossings), 0.0);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < length; ++i)
            padded[(size_t) (i + crossings)] = samples[i];
        for (int i = 0; i < length; ++i)
        {
            double peak = std::abs ((double) samples[i]);
            const double* around = padded.data() + i + 1;
            for (int p = 1; p < phases; ++p)
            {
                double value = 0.0;
                const double* weights = kernel[(size_t) p].data();
                for (int k = 0; k < 2 * crossings; ++k)
                    value += weights[k] * around[k];
                peak = std::max (peak, std::abs (value));
            }
            peaks[(size_t) i] = std::max (peaks[(size_t) i], peak);
        }
    }
    return peaks;
}

juce::AudioBuffer<float>
limited (const juce::AudioBuffer<float>& sum, const std::vector<double>& peaks, double hot, double rate)
{
    juce::AudioBuffer<float> buffer (sum);
    buffer.applyGain ((float) hot);
    const int length = buffer.getNumSamples();
    // The gain each sample needs (never above 1), the least of it over the look-ahead either side (so that the mean
    // below, over a look-ahead either side, stays under what each sample needs), then a release that only slows the
    // gain's rise. The least over the window slides with it: a queue of the samples that may still be the least, their
    // needs rising from its front.
    const int ahead = (int) std::lround (0.0015 * rate);
    std::vector<double> needed ((size_t) length), least ((size_t) length);
    for (int i = 0; i < length; ++i)
        needed[(size_t) i] = std::min (1.0, 1.0 / std::max (hot * peaks[(size_t) i], 1.0e-9));
    std::deque<int> candidates;
    for (int j = 0; j < std::min (length, ahead); ++j)
    {
        while (! candidates.empty() && needed[(size_t) candidates.back()] >= needed[(size_t) j])
            candidates.pop_back();
        candidates.push_back (j);
    }
    for (int i = 0; i < length; ++i)
    {
        if (const int entering = i + ahead; entering < length)
        {
            while (! candidates.empty() && needed[(size_t) candidates.back()] >= needed[(size_t) entering])
                candidates.pop_back();
            candidates.push_back (entering);
        }
        while (candidates.front() < i - ahead)
            candidates.pop_front();
        least[(size_t) i] = needed[(size_t) candidates.front()];
    }
    const double release = 1.0 - std::exp (-1.0 / (0.08 * rate));
    double gain = 1.0, total = 0.0;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = -ahead; i < length; ++i)
    {
        if (i + ahead < length)
            total += least[(size_t) (i + ahead)];
        if (i - ahead - 1 >= 0)
            total -= least[(size_t) (i - ahead - 1)];
        if (i < 0)
            continue;
        const int count = std::min (length - 1, i + ahead) - std::max (0, i - ahead) + 1;
        gain = std::min (total / count, gain + (1.0 - gain) * release);
        left[i] = (float) (left[i] * gain);
        right[i] = (float) (right[i] * gain);
    }
    return buffer;
}
} // namespace FactoryPresetMaterials::Detail

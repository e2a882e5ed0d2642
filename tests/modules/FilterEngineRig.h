#pragma once

#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"
#include "engine/AudioMath.h"
#include "modules/filter/FilterWrapper.h"

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

/** One filter engine over its own parameter block, with "AudioMath" and "FilterAudioMath" at a chosen rate
    (transport stopped). Ports start constant: cutoff 0.5, stereo offset 0.5, resonance 0; the warm model's
    settings are the Filter module's defaults (safe resonance on, drive 0.182575, curve 0). */
struct FilterEngineRig
{
    ServiceProvider services;
    AudioMath* audioMath = nullptr;
    FilterAudioMath* filterMath = nullptr;
    MonoPort cutoff, stereoOffset, resonance;
    BoolState safeResonance{ true };
    FloatState drive{ 0.182575f };
    EnumState<KorgClippingCurve> clippingCurve;
    EnumState<FilterWrapperType> type;
    StereoPort audio;
    std::unique_ptr<AudioNode> root;
    std::unique_ptr<FilterWrapper> wrapper;

    explicit FilterEngineRig (double sampleRate = 48000.0)
    {
        auto math = std::make_unique<AudioMath> (services);
        audioMath = math.get();
        audioMath->setSampleRate (512, sampleRate);
        services.addService<AudioMath> (ServiceDomain::shared, std::move (math));
        auto filter = std::make_unique<FilterAudioMath> (sampleRate);
        filterMath = filter.get();
        services.addService<FilterAudioMath> (ServiceDomain::shared, std::move (filter));

        cutoff.setConstant (0.5f);
        stereoOffset.setConstant (0.5f);
        resonance.setConstant (0.0f);

        root = std::make_unique<AudioNode> (services);
        FilterWrapperParameters parameters;
        parameters.cutoff = &cutoff;
        parameters.stereoOffset = &stereoOffset;
        parameters.resonance = &resonance;
        parameters.safeResonance = &safeResonance;
        parameters.drive = &drive;
        parameters.clippingCurve = &clippingCurve;
        parameters.filterType = &type;
        parameters.audio = &audio;
        wrapper = std::make_unique<FilterWrapper> (root.get(), parameters);
    }

    void setType (int value) { type.set (static_cast<FilterWrapperType> (value)); }

    /** Changes the host rate as a prepare call does: "AudioMath" tells its listeners, "FilterAudioMath" follows. */
    void setSampleRate (double sampleRate)
    {
        audioMath->setSampleRate (512, sampleRate);
        filterMath->sampleRateChanged (sampleRate);
    }

    /** Starts the host transport. */
    void play()
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (120.0);
        position.setPpqPosition (0.0);
        position.setIsPlaying (true);
        audioMath->syncToHost (position, 512);
    }

    /** Runs a stereo signal (left = right unless given) through the engine in chunks of at most `chunk`. */
    std::vector<float> run (const std::vector<float>& input, int chunk = 512, std::vector<float>* right = nullptr)
    {
        std::vector<float> output (input.size());
        for (std::size_t start = 0; start < input.size(); start += (std::size_t) chunk)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) chunk, input.size() - start);
            audio.setVarying (true);
            for (int i = 0; i < n; ++i)
            {
                audio.getChannel (0)[i] = input[start + (std::size_t) i];
                audio.getChannel (1)[i] =
                    right != nullptr ? (*right)[start + (std::size_t) i] : input[start + (std::size_t) i];
            }
            wrapper->process (n);
            for (int i = 0; i < n; ++i)
            {
                output[start + (std::size_t) i] = audio.getChannel (0)[i];
                if (right != nullptr)
                    (*right)[start + (std::size_t) i] = audio.getChannel (1)[i];
            }
        }
        return output;
    }
};

namespace FilterEngineTestSignals
{
inline std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude)
{
    std::vector<float> samples ((std::size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(std::size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * frequency * i / sampleRate);
    return samples;
}

/** Hann-windowed complex amplitude of `frequency` over the last `span` samples. */
inline std::complex<double> toneAt (const std::vector<float>& x, double frequency, double sampleRate, int span)
{
    std::complex<double> sum;
    const auto start = x.size() - (std::size_t) span;
    for (int i = 0; i < span; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / (span - 1));
        const double phase = -2.0 * std::numbers::pi * frequency * (double) (start + (std::size_t) i) / sampleRate;
        sum += window * (double) x[start + (std::size_t) i] * std::polar (1.0, phase);
    }
    return sum;
}

/** Gain in dB of a filter for a steady sine: output tone over input tone. */
inline double gainDb (
    const std::vector<float>& input, const std::vector<float>& output, double frequency, double sampleRate, int span)
{
    return 20.0
           * std::log10 (std::abs (toneAt (output, frequency, sampleRate, span))
                         / std::abs (toneAt (input, frequency, sampleRate, span)));
}
} // namespace FilterEngineTestSignals

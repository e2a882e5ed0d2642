// Times the filter engine as the Filter and Liquid modules run it: three bands (one engine each) over 20 s of
// stereo noise at 48 kHz in 512-sample chunks, and prints nanoseconds per stereo frame for the whole module. The
// time counted is the thread's CPU time, so that a machine busy with other work inflates the figure less.

#include "../tools/ToolUsage.h"
#include "core/ServiceProvider.h"
#include "dsp/FilterAudioMath.h"
#include "engine/AudioMath.h"
#include "modules/filter/FilterWrapper.h"

#include <array>
#include <ctime>
#include <iostream>
#include <memory>
#include <random>

namespace
{
double threadSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

struct Band
{
    MonoPort cutoff, stereoOffset, resonance;
    BoolState safeResonance{ true };
    FloatState drive{ 0.182575f };
    EnumState<KorgClippingCurve> clippingCurve;
    EnumState<FilterWrapperType> type;
    StereoPort audio;
    std::unique_ptr<FilterWrapper> wrapper;
};

/** The lane settings of a timed run: cutoff, stereo offset and resonance, and whether the cutoff sweeps. */
struct Lanes
{
    float cutoff = 0.5f;
    float stereoOffset = 0.6f;
    float resonance = 0.5f;
    bool sweep = false;
};

double nanosecondsPerFrame (FilterWrapperType type, const Lanes& lanes)
{
    constexpr double sampleRate = 48000.0;
    constexpr int chunk = 512;
    constexpr int frames = 20 * 48000;

    ServiceProvider services;
    auto math = std::make_unique<AudioMath> (services);
    math->setSampleRate (chunk, sampleRate);
    services.addService<AudioMath> (ServiceDomain::shared, std::move (math));
    services.addService<FilterAudioMath> (ServiceDomain::shared, std::make_unique<FilterAudioMath> (sampleRate));
    AudioNode root (services);

    std::array<Band, 3> bands;
    for (auto& band : bands)
    {
        band.cutoff.setConstant (lanes.cutoff);
        band.stereoOffset.setConstant (lanes.stereoOffset);
        band.resonance.setConstant (lanes.resonance);
        band.type.set (type);
        FilterWrapperParameters parameters{ &band.cutoff, &band.stereoOffset,  &band.resonance, &band.safeResonance,
                                            &band.drive,  &band.clippingCurve, &band.type,      &band.audio };
        band.wrapper = std::make_unique<FilterWrapper> (&root, parameters);
    }

    std::mt19937 generator (1);
    std::uniform_real_distribution<float> noise (-0.25f, 0.25f);
    double seconds = 0.0;
    for (int start = 0; start < frames; start += chunk)
    {
        for (auto& band : bands)
        {
            band.audio.setVarying (true);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < chunk; ++i)
                    band.audio.getChannel (channel)[i] = noise (generator);
            if (lanes.sweep)
            {
                band.cutoff.setVarying (true);
                for (int i = 0; i < chunk; ++i)
                    band.cutoff[i] = 0.3f + 0.4f * (float) ((start + i) % 48000) / 48000.0f;
            }
        }

        const auto before = threadSeconds();
        for (auto& band : bands)
            band.wrapper->process (chunk);
        seconds += threadSeconds() - before;
    }
    return seconds * 1.0e9 / frames;
}
} // namespace

// With no argument: the Filter's 24 dB warm low-pass and the Liquid's phaser and flanger, each with a constant and a
// swept cutoff; then every Filter type with the module's linked stereo offset at three resonance settings. "types"
// times only the Filter types.
static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage = "usage: kestrelon_filter_benchmark [types]\n"
                                     "Times the filter engine as the Filter and Liquid modules run it; \"types\" "
                                     "times every filter type only.\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    const bool typesOnly = argc == 2 && std::strcmp (argv[1], "types") == 0;
    if (argc > 2 || (argc == 2 && ! typesOnly))
        return ToolUsage::print (usage, false);
    juce::ScopedJuceInitialiser_GUI juce;
    const struct
    {
        const char* name;
        FilterWrapperType type;
    } cases[] = { { "Filter, Warm LP 24dB", FilterWrapperType::warmLp24 },
                  { "Liquid, phaser 16 stages", FilterWrapperType::phaserWet16 },
                  { "Liquid, flanger", FilterWrapperType::combPositive } };

    if (! typesOnly)
        for (const auto& c : cases)
            for (bool sweep : { false, true })
                std::cout << c.name << (sweep ? ", swept cutoff" : ", constant cutoff")
                          << ", 3 bands: " << nanosecondsPerFrame (c.type, { 0.5f, 0.6f, 0.5f, sweep })
                          << " ns per stereo frame (target under 150)" << std::endl;

    std::cout << "Every Filter type, 3 bands, linked offset, cutoff 0.5; ns per stereo frame at resonance 0 / 0.5 / 1"
              << std::endl;
    for (int type = 1; type <= 20; ++type)
    {
        std::cout << "type " << type;
        for (float resonance : { 0.0f, 0.5f, 1.0f })
            std::cout << "  " << nanosecondsPerFrame (static_cast<FilterWrapperType> (type), { 0.5f, 0.5f, resonance })
                      << std::flush;
        std::cout << std::endl;
    }
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_filter_benchmark", benchmarkMain (argc, argv));
}

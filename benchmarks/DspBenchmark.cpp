// Times two DSP blocks at 48 kHz in 512-sample chunks and prints nanoseconds per stereo frame:
// the three-band split with dry/wet per band (both splits at 24 dB, identity band clients, mix 0.7), and the
// zero-latency convolution with a 3 s impulse response.

#include "../tools/ToolUsage.h"
#include "core/JuceHeaders.h"
#include "core/ServiceProvider.h"
#include "dsp/ConvolutionReverb.h"
#include "dsp/IdentityBandClient.h"
#include "dsp/MultibandDryWetKestrelon.h"
#include "dsp/TransportInputs.h"
#include "model/BandSplitState.h"
#include "model/ModuleDefs.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

#include <chrono>
#include <iostream>

namespace
{
constexpr int dspBenchmarkChunk = 512;

void fillNoise (StereoPort& port, juce::Random& random)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < dspBenchmarkChunk; ++i)
            port.getChannel (c)[i] = random.nextFloat() * 0.5f - 0.25f;
    port.setVarying (true);
}

template <typename Body>
double nanosecondsPerFrame (int frames, StereoPort& port, Body&& body)
{
    juce::Random random (1);
    double seconds = 0.0;
    for (int done = 0; done < frames; done += dspBenchmarkChunk)
    {
        fillNoise (port, random);
        const auto before = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - before).count();
    }
    return seconds * 1.0e9 / frames;
}
} // namespace

static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage = "usage: kestrelon_dsp_benchmark\n"
                                     "Times the three-band split and the zero-latency convolution at 48 kHz "
                                     "(nanoseconds per stereo frame).\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    if (argc > 1)
        return ToolUsage::print (usage, false);
    juce::ScopedJuceInitialiser_GUI juce;
    ServiceProvider services;
    AudioNode root (services);
    TransportInputs transport;
    transport.sampleRate = 48000.0;

    // Band chain.
    FloatState lowState{ 0.3f }, highState{ 0.7f };
    EnumState<CrossoverFilterSlope> lowSlope{ CrossoverFilterSlope::dB24 }, highSlope{ CrossoverFilterSlope::dB24 };
    EnumState<Defs::Band> selected{ Defs::Band::mid };
    BoolState solo{ false };
    MonoPort lowPosition, highPosition, masterMix;
    std::array<MonoPort, 3> mix;
    lowPosition.setConstant (0.3f);
    highPosition.setConstant (0.7f);
    masterMix.setConstant (1.0f);
    for (auto& m : mix)
        m.setConstant (0.7f);
    StereoPort audio, side;
    std::array<StereoPort, 3> bands;
    std::array<std::unique_ptr<IdentityBandClient>, 3> clients;
    for (int b = 0; b < 3; ++b)
        clients[(size_t) b] = std::make_unique<IdentityBandClient> (&root, AudioClient::Ports{ &bands[(size_t) b] });

    MultibandDryWetKestrelon::Ports ports;
    ports.lowFrequency = { &lowPosition, &lowState };
    ports.lowSlope = &lowSlope;
    ports.highFrequency = { &highPosition, &highState };
    ports.highSlope = &highSlope;
    ports.selectedBand = &selected;
    ports.soloSelectedBand = &solo;
    for (int b = 0; b < 3; ++b)
        ports.mix[(size_t) b] = &mix[(size_t) b];
    ports.mixScale = &masterMix;
    ports.audio = &audio;
    ports.scopeSidePort = &side;
    ports.bands = bands.data();
    MultibandDryWetKestrelon chain (
        &root,
        transport,
        ports,
        [&clients] (int b) -> AudioClient& { return *clients[(size_t) b]; },
        DryWet::Mode::linear,
        true,
        false);

    const int frames = 48000 * 20;
    const double chainNs = nanosecondsPerFrame (frames, audio, [&chain] { chain.process (dspBenchmarkChunk); });

    // Convolution with a 3 s decaying noise response, as the impulse-response preparation would segment it.
    const int irLength = 3 * 48000;
    juce::AudioBuffer<float> ir (2, irLength);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < irLength; ++i)
            ir.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.05f * std::exp (-4.0f * (float) i / irLength));
    StereoPort convolved;
    const std::pair<int, const char*> sizes[] = { { 1024, "1,024" }, { 4096, "4,096" } };
    std::cout << "Band chain, 3 bands at 24 dB with dry/wet: " << chainNs << " ns per stereo frame" << std::endl;
    for (const auto& [fftSize, label] : sizes)
    {
        auto response =
            std::make_shared<SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (fftSize), ir, 1.0f, irLength);
        FastStereoConvolution fresh (&root, AudioClient::Ports{ &convolved }, transport, nullptr);
        fresh.setImpulseResponse (response.get());
        const double ns = nanosecondsPerFrame (frames, convolved, [&fresh] { fresh.process (dspBenchmarkChunk); });
        std::cout << "Convolution, 3 s response, FFT size " << label << ": " << ns << " ns per stereo frame"
                  << std::endl;
    }
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_dsp_benchmark", benchmarkMain (argc, argv));
}

#include "modules/noise/NoiseFlexerProcessor.h"
#include "engine/KestrelonContext.h"
#include "engine/NoiseDefinitionLoader.h"
#include "model/NoiseFlexerState.h"

#include "support/MessageLoop.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/UserNoiseHome.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <complex>
#include <numeric>

using namespace ModuleTestHelpers;

namespace
{
constexpr double noiseTestPi = 3.14159265358979323846;
constexpr auto bands = { Defs::Band::low, Defs::Band::mid, Defs::Band::high };

/** A sampled noise holding a sine of `cycles` whole periods over `length` samples (so it loops seamlessly), in one
    channel, or two with the second channel's sine inverted. */
NoiseDefinitionPtr makeSineNoise (double rate, int length, int cycles, float amplitude, bool basic, int channels = 1)
{
    auto definition = std::make_shared<NoiseFlexerNoiseDefinition>();
    NoiseFlexerNoiseDefinition::Samples samples;
    samples.sampleRate = rate;
    samples.gain = 1.0f;
    for (int c = 0; c < channels; ++c)
    {
        NoiseFlexerNoiseDefinition::Channel channel;
        channel.samples.allocate (length);
        channel.length = length;
        for (int i = 0; i < length; ++i)
        {
            const double x = amplitude * std::sin (2.0 * noiseTestPi * cycles * i / length) * (c == 0 ? 1.0 : -1.0);
            channel.samples.data()[i] = (std::int16_t) std::lround (x * 32767.0);
        }
        samples.channels.push_back (std::move (channel));
    }
    definition->source = std::move (samples);
    definition->basic = basic;
    return definition;
}

/** The Noise module alone, every band playing `definition` (on the audio side) with its volume lane at 1, the
    filters open (lp 1, hp 0), the given splits and the transport running or standing. */
struct NoiseRig
{
    explicit NoiseRig (double rate = 48000.0, float lowSplit = 0.0f, float highSplit = 1.0f)
        : instance ("N", rate)
    {
        showAlone (instance, NoiseFlexerId, lowSplit, highSplit);
        instance.processor->setPlayHead (&head);
        inBothTrees (instance,
                     [] (PluginState& state)
                     {
                         for (auto b : bands)
                         {
                             auto& band = *state.noise.getBand (b);
                             band.hpCutoff.set (0.0f);
                             band.lpCutoff.set (1.0f);
                         }
                     });
        for (auto b : bands)
        {
            drawConstantWave (instance, instance.audio().noise.getBand (b)->volume.lfo, 1.0f);
            drawConstantWave (instance, instance.audio().noise.getBand (b)->pitch.lfo, 0.0f);
        }
    }

    /** Hands the definition to both trees, as the loader does through the message side; the message side's hand-over
        also replaces any earlier one still on its way. */
    void play (const NoiseDefinitionPtr& definition)
    {
        for (auto b : bands)
        {
            instance.message().noise.getBand (b)->noiseDefinition.set (definition);
            instance.audio().noise.getBand (b)->noiseDefinition.set (definition);
        }
    }

    void set (const std::function<void (NoiseFlexerBandState&)>& change)
    {
        inBothTrees (instance,
                     [&] (PluginState& state)
                     {
                         for (auto b : bands)
                             change (*state.noise.getBand (b));
                     });
    }

    /** 24 dB crossovers, with the high band's solo on or off. */
    void useSteepSplits (bool highSolo)
    {
        inBothTrees (instance,
                     [&] (PluginState& state)
                     {
                         state.noise.split.lowSlope.set (CrossoverFilterSlope::dB24);
                         state.noise.split.highSlope.set (CrossoverFilterSlope::dB24);
                         state.noise.getBand (Defs::Band::high)->solo.set (highSolo);
                     });
    }

    NoiseFlexerProcessor& noise() { return *processorOf<NoiseFlexerProcessor> (instance, NoiseFlexerId); }

    /** Runs blocks of silence (or of a constant input) and returns both output channels after `skip` blocks. */
    std::array<std::vector<float>, 2> run (int blocks, int skip, float input = 0.0f)
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        std::array<std::vector<float>, 2> out;
        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, 512);
            instance.processor->processBlock (buffer, midi);
            if (block >= skip)
                for (int c = 0; c < 2; ++c)
                    out[(size_t) c].insert (out[(size_t) c].end(),
                                            buffer.getReadPointer (c) - 0,
                                            buffer.getReadPointer (c) + 512);
        }
        return out;
    }

    ProductTestInstance instance;
    TestPlayHead head;
};

float rms (const std::vector<float>& x, float offset = 0.0f)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) (v - offset) * (v - offset);
    return (float) std::sqrt (sum / (double) x.size());
}

/** The amplitude of a sine of `frequency` in a signal (a single-bin DFT over the whole signal). */
float amplitudeAt (const std::vector<float>& x, double frequency, double rate)
{
    std::complex<double> sum;
    for (size_t i = 0; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * noiseTestPi * frequency * (double) i / rate);
    return (float) (2.0 * std::abs (sum) / (double) x.size());
}

/** Upward zero crossings per second. */
double frequencyOf (const std::vector<float>& x, double rate)
{
    std::vector<double> crossings;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            crossings.push_back ((double) i - 1.0 + (double) -x[i - 1] / (double) (x[i] - x[i - 1]));
    if (crossings.size() < 2)
        return 0.0;
    return rate * (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
}

/** The lag-1 autocorrelation of a signal. */
float neighbourCorrelation (const std::vector<float>& x)
{
    double product = 0.0, energy = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        product += (double) x[i] * x[i - 1];
        energy += (double) x[i] * x[i];
    }
    return (float) (product / energy);
}
} // namespace

TEST (NoiseFlexerProcessor, WhiteNoiseLevelFollowsTheHostGainParameter)
{
    struct Case
    {
        float gain;
        float factor; // 0.5 x 2^((60 g - 48) / 6)
    };
    for (auto c : { Case{ 0.8f, 0.5f }, Case{ 1.0f, 2.0f }, Case{ 0.0f, 1.0f / 512.0f } })
    {
        SCOPED_TRACE (c.gain);
        NoiseRig rig (44100.0);
        ASSERT_NE (processorOf<NoiseFlexerProcessor> (rig.instance, NoiseFlexerId), nullptr) << "Noise runs its own";
        rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName));
        auto* parameter = rig.instance.findParameter ("Noise Mid Gain");
        ASSERT_NE (parameter, nullptr);
        rig.run (4, 4); // a module that becomes active starts with its values in place; later changes glide
        parameter->setValueNotifyingHost (c.gain);
        // The trim glides at about 11.46 Hz per pole: one block (11.6 ms) covers about 5 % of a step.
        rig.run (1, 1);
        const auto& port = portsOf (rig.instance, NoiseFlexerId).getParameterPort (1, "gain")->buffer;
        const float moved = (port.isVarying() ? port[511] : port[0]) - 0.8f;
        EXPECT_LE (std::abs (moved), 0.1f * std::abs (c.gain - 0.8f)) << "a slow glide";
        const auto out = rig.run (120, 40); // the smoothed gain settles first

        // At 44.1 kHz every output sample is a new value of the generator (standard deviation 0.0496).
        EXPECT_NEAR (rms (out[0]),
                     GaussianNoiseGenerator::sigma * c.factor,
                     0.03f * GaussianNoiseGenerator::sigma * c.factor);
        EXPECT_LT (std::abs (neighbourCorrelation (out[0])), 0.035f); // five standard errors of 20,480 samples
        EXPECT_EQ (out[0], out[1]) << "mono by default";
    }
}

TEST (NoiseFlexerProcessor, WhiteNoiseAboveFortyFourKilohertzIsInterpolatedFromThatRate)
{
    NoiseRig rig (96000.0);
    rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName));
    rig.set ([] (NoiseFlexerBandState& band) { band.isMono.set (false); });
    const auto out = rig.run (60, 20);
    // Each 44.1 kHz value spans more than two output samples, so neighbours are strongly alike.
    EXPECT_GT (neighbourCorrelation (out[0]), 0.6f);
    EXPECT_NE (out[0], out[1]) << "stereo noise draws each channel its own values";
    EXPECT_NEAR (rms (out[0]), rms (out[1]), 0.1f * rms (out[0]));
}

TEST (NoiseFlexerProcessor, TransportAndDuckingDecideWhetherNoisePlays)
{
    struct Case
    {
        bool playing;
        bool followerActive;
        EnvelopeFollowerKestrelonMode mode;
        float expectedFactor; // of the noise level with the transport running and no ducking
    };
    const Case cases[] = {
        { true, false, EnvelopeFollowerKestrelonMode::Multiply, 1.0f },
        { false, false, EnvelopeFollowerKestrelonMode::Multiply, 0.0f },
        { false, true, EnvelopeFollowerKestrelonMode::Add, 0.0f },
        { false, true, EnvelopeFollowerKestrelonMode::Multiply, 4.0f }, // ducking: +12 dB and regardless of transport
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.playing << c.followerActive << (int) c.mode);
        NoiseRig rig (44100.0);
        rig.head.playing = c.playing;
        rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName));
        rig.set (
            [&] (NoiseFlexerBandState& band)
            {
                band.volume.envelopeFollower.active.set (c.followerActive);
                band.volume.envelopeFollower.mode.set (c.mode);
                // On silent input the follower leaves the lane at 2 x offset - 1: fully open.
                band.volume.envelopeFollower.offset.set (1.0f);
            });
        // Silent input for more than a second: a module that plays must keep the plug-in from suspending.
        const auto out = rig.run (200, 160);
        // The seed differs from run to run: the measured level of noise wanders by about 1 %; allow 5 %.
        EXPECT_NEAR (rms (out[0]),
                     c.expectedFactor * 0.5f * GaussianNoiseGenerator::sigma,
                     std::max (0.05f * c.expectedFactor, 0.04f) * 0.5f * GaussianNoiseGenerator::sigma);
        EXPECT_EQ (rig.noise().hasTail(), c.expectedFactor > 0.0f) << "pending output agrees with what plays";
        if (c.expectedFactor > 0.0f)
            EXPECT_EQ (rig.instance.audio().autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::processing);
    }

    // A band that starts to duck wakes a plug-in that silence put to sleep, and then plays.
    NoiseRig rig (44100.0);
    rig.head.playing = false;
    rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName));
    rig.run (200, 200);
    ASSERT_NE (rig.instance.audio().autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::processing);
    rig.set (
        [] (NoiseFlexerBandState& band)
        {
            band.volume.envelopeFollower.mode.set (EnvelopeFollowerKestrelonMode::Multiply);
            band.volume.envelopeFollower.offset.set (1.0f);
            band.volume.envelopeFollower.active.set (true);
        });
    const auto out = rig.run (100, 60);
    EXPECT_EQ (rig.instance.audio().autoSuspendLevel.getValue(), Defs::AutoSuspendLevel::processing);
    EXPECT_NEAR (rms (out[0]),
                 4.0f * 0.5f * GaussianNoiseGenerator::sigma,
                 0.05f * 4.0f * 0.5f * GaussianNoiseGenerator::sigma);
}

TEST (NoiseFlexerProcessor, FiltersShapeASampledSine)
{
    // A 1 kHz sine at the host rate is copied sample for sample; each filter stage is a bilinear one-pole whose
    // response at f is 1 / (1 + j tan (pi f / fs) / tan (pi fc / fs)), fc = 20.6 Hz x 1024^x.
    const double rate = 48000.0, f = 1000.0;
    const auto stage = [&] (double x)
    {
        const double fc = 20.60172230705437 * std::pow (1024.0, x);
        return 1.0 / std::complex<double> (1.0, std::tan (noiseTestPi * f / rate) / std::tan (noiseTestPi * fc / rate));
    };
    const auto lowPass = [&] (double x) { return stage (x) * stage (x); };
    const auto highPass = [&] (double x) { return (1.0 - stage (x)) * (1.0 - stage (x)); };
    struct Case
    {
        float lp, hp;
        std::complex<double> response;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 1.0 },                              // both open
        { 0.995f, 0.0f, 0.75 * lowPass (0.995) + 0.25 },  // 75 % low-passed, 25 % unfiltered
        { 0.5f, 0.0f, lowPass (0.5) },                    // fully low-passed at 659 Hz
        { 1.0f, 0.254f, highPass (0.254) },               // the default high-pass at about 120 Hz
        { 1.0f, 0.005f, 0.75 * highPass (0.005) + 0.25 }, // 75 % high-passed, 25 % unfiltered
        { 0.3f, 0.6f, lowPass (0.6) * highPass (0.6) },   // the low-pass never goes below the high-pass
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lp << " " << c.hp);
        NoiseRig rig (rate);
        rig.play (makeSineNoise (rate, 4800, 100, 0.5f, true));
        rig.set (
            [&] (NoiseFlexerBandState& band)
            {
                band.lpCutoff.set (c.lp);
                band.hpCutoff.set (c.hp);
            });
        const auto out = rig.run (100, 60);
        EXPECT_NEAR (amplitudeAt (out[0], f, rate), 0.5 * 0.5 * std::abs (c.response), 0.004);
    }
}

TEST (NoiseFlexerProcessor, AFilesEdgesComeOutOfTheHighPassWhole)
{
    // A user's 55 Hz sawtooth (a 16-bit file at 48 kHz, a second of whole periods from -0.5 to 0.5) through the
    // band's high-pass at 0.5 (659 Hz) at gain 0.8 (x0.5): the band plays the file's values through the two high-pass
    // stages (bilinear one-poles at the cut-off) sample for sample, so every fall of the saw, which the stages pass
    // whole, reaches about twice the file's level through the gain. Held at the file's peak, each edge lost 6 dB.
    const UserNoiseHome home;
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> saw (1, 48000);
    for (int i = 0; i < saw.getNumSamples(); ++i)
        saw.setSample (0, i, (float) (std::fmod (55.0 * i / rate, 1.0) - 0.5));
    const auto path = home.writeSound ("Saw.wav", saw);
    ASSERT_TRUE (path.isNotEmpty());

    NoiseRig rig (rate);
    auto& context = *rig.instance.processor->getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
    context.getNoiseFiles().rescanFiles();
    rig.set (
        [] (NoiseFlexerBandState& band)
        {
            band.hpCutoff.set (0.5f);
            band.gain.set (0.8f);
        });
    for (auto b : bands)
        rig.instance.message().noise.getBand (b)->file.set (path,
                                                            StateUpdateContext::make (StateUpdateContext::userEdit));
    const auto& played = rig.instance.audio().noise.getBand (Defs::Band::mid)->noiseDefinition;
    ASSERT_TRUE (TestSupport::runMessageLoopUntil (
        [&]
        {
            rig.run (1, 1);
            return ! context.isPreparingFiles() && played.getValue() != nullptr
                   && played.getValue()->getSamples() != nullptr;
        }))
        << "the file did not reach the audio side";
    // The smoothed cut-off and gain settle, then the band starts from rest (the chain's first block after a reset
    // is silent).
    rig.run (100, 100);
    rig.instance.processor->reset();
    rig.run (1, 1);
    const auto start = rig.noise().getPlaybackPosition();
    const auto out = rig.run (200, 0);

    const auto& file = played.getValue()->getSamples()->channels[0];
    const double w = std::tan (noiseTestPi * 20.60172230705437 * std::pow (1024.0, 0.5) / rate), k = w / (1.0 + w);
    double z1 = 0.0, z2 = 0.0, loudest = 0.0, worst = 0.0;
    for (size_t i = 0; i < out[0].size(); ++i)
    {
        const double x = 0.5 * file.samples.data()[(start + (std::int64_t) i) % file.length] / 32768.0;
        const double v1 = (x - z1) * k, l1 = z1 + v1;
        z1 = l1 + v1;
        const double h1 = x - l1;
        const double v2 = (h1 - z2) * k, l2 = z2 + v2;
        z2 = l2 + v2;
        const double expected = h1 - l2;
        loudest = std::max (loudest, (double) std::abs (out[0][i]));
        worst = std::max (worst, std::abs (out[0][i] - expected));
    }
    std::printf ("loudest %.3f (the file's level through the gain: 0.25), largest difference %.2g\n", loudest, worst);
    EXPECT_LT (worst, 1.0e-4) << "the band does not play the file through its high-pass";
    EXPECT_GT (loudest, 1.8 * 0.25) << "the edges are cut";
}

TEST (NoiseFlexerProcessor, SampledNoisePlaysFromThePositionAndThePitchLaneSetsItsRate)
{
    struct Case
    {
        double hostRate;
        float pitchY; // the lane plays (y + 1) / 2; ratio 2^(4 p - 2)
        bool locked;
        double expectedHz;
    };
    const Case cases[] = {
        { 48000.0, 0.0f, false, 1000.0 }, // at rest: sample for sample
        { 44100.0, 0.0f, false, 1000.0 }, // resampled to the host rate
        { 48000.0, 1.0f, false, 4000.0 }, // ratio 4, windowed-sinc read
        { 48000.0, -1.0f, false, 250.0 }, // ratio 1/4
        { 48000.0, 1.0f, true, 1000.0 },  // a locked noise ignores the pitch lane
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hostRate << " " << c.pitchY << " " << c.locked);
        NoiseRig rig (c.hostRate);
        rig.play (makeSineNoise (48000.0, 4800, 100, 0.5f, c.locked));
        for (auto b : bands)
            drawConstantWave (rig.instance, rig.instance.audio().noise.getBand (b)->pitch.lfo, c.pitchY);
        rig.run (4, 4);
        const auto start = rig.noise().getPlaybackPosition();
        const auto out = rig.run (60, 0);
        EXPECT_NEAR (frequencyOf (out[0], c.hostRate), c.expectedHz, 0.002 * c.expectedHz);
        EXPECT_NEAR (amplitudeAt (out[0], c.expectedHz, c.hostRate), 0.25, 0.01) << "gain 0.8 halves the noise";

        if (c.hostRate == 48000.0 && c.pitchY == 0.0f)
        {
            const auto noise = makeSineNoise (48000.0, 4800, 100, 0.5f, c.locked);
            const auto& samples = noise->getSamples()->channels[0];
            for (int i = 0; i < 2048; ++i)
                ASSERT_EQ (out[0][(size_t) i], 0.5f * samples.samples.data()[(start + i) % 4800] / 32768.0f)
                    << "sample " << i;
        }
    }
}

TEST (NoiseFlexerProcessor, MonoAndStereoChannelsOfASampledNoise)
{
    struct Case
    {
        int channels;
        bool mono;
        float rightSign; // right output relative to the left
    };
    // The filters keep each channel's memories apart: open, the default high-pass (the unblended form, both channels
    // stepped together) and a high-pass blended with the unfiltered noise.
    for (const float hp : { 0.0f, 0.254f, 0.005f })
        for (auto c : { Case{ 2, true, 1.0f }, Case{ 2, false, -1.0f }, Case{ 1, false, 1.0f } })
        {
            SCOPED_TRACE (testing::Message() << c.channels << c.mono << " hp " << hp);
            NoiseRig rig;
            rig.play (makeSineNoise (48000.0, 4800, 100, 0.5f, true, c.channels));
            rig.set (
                [&] (NoiseFlexerBandState& band)
                {
                    band.isMono.set (c.mono);
                    band.hpCutoff.set (hp);
                });
            const auto out = rig.run (4, 2);
            ASSERT_GT (rms (out[0]), 0.01f);
            for (size_t i = 0; i < out[0].size(); ++i)
                ASSERT_EQ (out[1][i], c.rightSign * out[0][i]) << "sample " << i;
        }
}

TEST (NoiseFlexerProcessor, SteepSplitsAddTheNoiseToTheUnsplitSignal)
{
    // At 24 dB the crossover's bands sum to an allpass of the input; the Noise module leaves its input unsplit
    // unless something is soloed.
    struct Case
    {
        bool bandSolo;
        bool identical;
    };
    for (auto c : { Case{ false, true }, Case{ true, false } })
    {
        SCOPED_TRACE (c.bandSolo);
        NoiseRig rig (48000.0, 0.3f, 0.7f);
        rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::offName));
        rig.useSteepSplits (c.bandSolo);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 512);
        bool identical = true;
        for (int block = 0; block < 20; ++block)
        {
            fillSines (buffer, block * 512, 0.5f, 0.4f, 0.2f);
            juce::AudioBuffer<float> input (buffer);
            rig.instance.processor->processBlock (buffer, midi);
            for (int c2 = 0; c2 < 2; ++c2)
                for (int i = 0; i < 512; ++i)
                    identical = identical && buffer.getSample (c2, i) == input.getSample (c2, i);
        }
        EXPECT_EQ (identical, c.identical);
    }

    // With noise on, the output is the input plus each band's noise: the three bands start from the same seed, so
    // at open filters the same white noise arrives three times.
    NoiseRig rig (44100.0, 0.3f, 0.7f);
    rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName));
    rig.useSteepSplits (false);
    const auto out = rig.run (60, 20, 0.25f);
    EXPECT_NEAR (std::accumulate (out[0].begin(), out[0].end(), 0.0) / (double) out[0].size(), 0.25, 0.01);
    EXPECT_NEAR (rms (out[0], 0.25f),
                 3.0f * 0.5f * GaussianNoiseGenerator::sigma,
                 0.1f * 0.5f * GaussianNoiseGenerator::sigma);
    EXPECT_EQ (rig.noise().getBandClient (0).getNoise().getChannel (0)[7],
               rig.noise().getBandClient (2).getNoise().getChannel (0)[7]);
}

TEST (NoiseFlexerProcessor, OffNoiseAddsNothingAndSilencesASoloBand)
{
    NoiseRig rig;
    rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::offName));
    EXPECT_FALSE (rig.noise().hasTail());
    auto out = rig.run (4, 2, 0.25f);
    for (float v : out[0])
        ASSERT_EQ (v, 0.25f);
    rig.set ([] (NoiseFlexerBandState& band) { band.solo.set (true); });
    out = rig.run (4, 2, 0.25f);
    for (float v : out[0])
        ASSERT_EQ (v, 0.0f);
}

namespace
{
/** White noise made one value at a time, as the generator's values are defined and drawn within four standard
    deviations: per band four history values per channel from the seed, then per output sample a new value (or pair)
    at every 44.1 kHz tick and the Catmull-Rom between the second and third history value; at 44.1 kHz and below one
    value (or pair) per sample. */
struct WhiteNoiseOneByOne
{
    explicit WhiteNoiseOneByOne (std::uint32_t seed)
    {
        generator.fill (seed);
        for (auto& channel : history)
            for (auto& value : channel)
                value = draw();
    }

    float draw()
    {
        const float bound = 4.0f * GaussianNoiseGenerator::sigma;
        return std::clamp (generator.next(), -bound, bound);
    }

    static float catmullRom (const std::array<float, 4>& h, float f)
    {
        const float a = h[0], b = h[1], c = h[2], d = h[3];
        return b
               + f
                     * (0.5f * (c - a)
                        + f * ((a - 2.5f * b + 2.0f * c - 0.5f * d) + f * (1.5f * (b - c) + 0.5f * (d - a))));
    }

    void push (std::array<float, 4>& h) { h = { h[1], h[2], h[3], draw() }; }

    void run (bool mono, double rate, int n, std::vector<float>& left, std::vector<float>& right)
    {
        if (! mono && spare)
        {
            generator.next();
            spare = false;
        }
        for (int i = 0; i < n; ++i)
        {
            if (rate > 44100.0)
            {
                if (phase >= 1.0f)
                {
                    push (history[0]);
                    if (mono)
                        spare = ! spare;
                    else
                        push (history[1]);
                    phase -= 1.0f;
                }
                left.push_back (catmullRom (history[0], phase));
                right.push_back (mono ? left.back() : catmullRom (history[1], phase));
                phase += (float) (44100.0 / rate);
            }
            else if (mono)
            {
                left.push_back (draw());
                right.push_back (left.back());
                spare = ! spare;
            }
            else
            {
                left.push_back (draw());
                right.push_back (draw());
            }
        }
    }

    GaussianNoiseGenerator generator;
    std::array<std::array<float, 4>, 2> history{};
    bool spare = false;
    float phase = 0.0f;
};
} // namespace

TEST (NoiseFlexerProcessor, WhiteNoiseIsTheSeededSequenceValueByValueWhateverTheBlockSizes)
{
    // The band makes a range's white noise in one go; it must equal the noise made one value at a time, across
    // ranges of any length and a switch between mono and stereo (which drops a pair's unused second value).
    struct Case
    {
        double rate;
        bool startMono;
    };
    for (auto c : { Case{ 96000.0, true }, Case{ 48000.0, false }, Case{ 44100.0, true }, Case{ 32000.0, false } })
    {
        SCOPED_TRACE (c.rate);
        NoiseRig rig (c.rate);
        rig.play (NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName));
        WhiteNoiseOneByOne reference (rig.noise().getRandomSeed());
        const auto& noise = rig.noise().getBandClient (1).getNoise();

        std::vector<float> made[2], expected[2];
        const int sizes[] = { 512, 37, 1, 200, 511, 64, 3, 512, 129 };
        juce::MidiBuffer midi;
        bool mono = c.startMono;
        for (int round = 0; round < 4; ++round)
        {
            rig.set ([mono] (NoiseFlexerBandState& band) { band.isMono.set (mono); });
            for (int n : sizes)
            {
                juce::AudioBuffer<float> buffer (2, n);
                buffer.clear();
                rig.instance.processor->processBlock (buffer, midi);
                if (! noise.isVarying())
                    continue; // not yet playing: the generator stands still
                for (int ch = 0; ch < 2; ++ch)
                    made[ch].insert (made[ch].end(), noise.getChannel (ch), noise.getChannel (ch) + n);
                reference.run (mono, c.rate, n, expected[0], expected[1]);
            }
            mono = ! mono;
        }
        ASSERT_GT (made[0].size(), 4000u);
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (made[ch].size(), expected[ch].size());
            for (size_t i = 0; i < made[ch].size(); ++i)
                ASSERT_NEAR (made[ch][i], 0.5f * expected[ch][i], 1.0e-7f) << "channel " << ch << ", sample " << i;
        }
    }
}

TEST (NoiseFlexerProcessor, EachInstanceDrawsItsOwnNoiseUntilARestartFromOneSeedRepeatsAPlay)
{
    // Two instances playing side by side draw different white noise and start a sampled noise at different points;
    // restarted from one seed, whatever each played before, they play the same samples, a white noise and a sampled
    // noise read at four times its rate alike.
    const auto sampled = makeSineNoise (48000.0, 4801, 37, 0.5f, false);
    for (const bool white : { true, false })
    {
        SCOPED_TRACE (white ? "white" : "sampled at ratio 4");
        NoiseRig first, second;
        for (auto* rig : { &first, &second })
        {
            rig->play (white ? NoiseDefinitionLoader::makeGenerated (NoiseDefinitionLoader::whiteName) : sampled);
            if (! white)
                for (auto b : bands)
                    drawConstantWave (rig->instance, rig->instance.audio().noise.getBand (b)->pitch.lfo, 1.0f);
        }
        EXPECT_NE (first.noise().getRandomSeed(), second.noise().getRandomSeed());
        const auto apart = first.run (7, 3), other = second.run (13, 9);
        EXPECT_NE (apart[0], other[0]) << "two instances play alike";

        first.noise().restartFrom (4242u);
        second.noise().restartFrom (4242u);
        EXPECT_EQ (first.noise().getRandomSeed(), 4242u);
        EXPECT_EQ (first.noise().getPlaybackPosition(), 4242);
        const auto again = first.run (6, 0), repeated = second.run (6, 0);
        EXPECT_GT (rms (again[0]), 0.01f);
        EXPECT_EQ (again[0], repeated[0]);
        EXPECT_EQ (again[1], repeated[1]);
    }
}

#include "FactoryLibrary.h"
#include "LibraryTestSupport.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "model/AllFlexerStates.h"

#include <gtest/gtest.h>

#include <map>

// Every factory preset played as a musician auditions it: a drum-and-pad loop through the assembled processor while the
// host's transport plays at 120 BPM, measured against the same loop through "Init".
namespace FactoryPresetRenderDetail
{
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 512;
constexpr int renderLength = 4 * 48000;

/** A transport that plays from the start at 120 BPM and moves on with every block. */
struct PlayingTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / renderRate);
        info.setPpqPosition ((double) samples / renderRate * 2.0);
        info.setPpqPositionOfLastBarStart (std::floor ((double) samples / renderRate * 2.0 / 4.0) * 4.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{ 4, 4 });
        return info;
    }

    juce::int64 samples = 0;
};

/** Four seconds of drums (kick on every beat, snare on two and four, closed hats on the eighths) over a stereo pad (an
    A minor chord of detuned saws, each ear its own detuning), peaking at -2.9 dBFS. */
const juce::AudioBuffer<float>& drumsAndPad()
{
    static const auto signal = []
    {
        juce::AudioBuffer<float> buffer (2, renderLength);
        buffer.clear();
        juce::Random random (1234);
        const auto twoPi = juce::MathConstants<double>::twoPi;
        const int beat = (int) (renderRate * 0.5);
        for (int i = 0; i < renderLength; ++i)
        {
            const double t = i / renderRate;
            const int inBeat = i % beat;
            const int beatIndex = i / beat;
            const double tb = inBeat / renderRate;
            const double kick =
                std::sin (twoPi * (50.0 * tb + 60.0 * 0.03 * (1.0 - std::exp (-tb / 0.03)))) * std::exp (-tb / 0.12);
            const double noise = random.nextDouble() * 2.0 - 1.0;
            const double snare = (beatIndex % 2 == 1) ? noise * std::exp (-tb / 0.07) * 0.6 : 0.0;
            const int inEighth = i % (beat / 2);
            const double hat = noise * std::exp (-(inEighth / renderRate) / 0.015) * 0.25;
            for (int channel = 0; channel < 2; ++channel)
            {
                double pad = 0.0;
                for (double frequency : { 220.0, 261.63, 329.63 })
                {
                    const double detuned = frequency * (channel == 0 ? 1.004 : 0.996);
                    const double phase = std::fmod (detuned * t, 1.0);
                    pad += (2.0 * phase - 1.0) * 0.12;
                }
                buffer.setSample (channel, i, (float) (0.7 * kick + snare + hat * (channel == 0 ? 1.0 : 0.8) + pad));
            }
        }
        // A gentle low-pass on the pad's saws and the hats: a mix, not a test tone.
        for (int channel = 0; channel < 2; ++channel)
        {
            float z = 0.0f;
            for (int i = 0; i < renderLength; ++i)
            {
                z += 0.35f * (buffer.getSample (channel, i) - z);
                buffer.setSample (channel, i, z);
            }
        }
        buffer.applyGain (juce::Decibels::decibelsToGain (-2.9f) / buffer.getMagnitude (0, renderLength));
        return buffer;
    }();
    return signal;
}

/** The RMS of the side signal (left minus right, halved) over the whole loop. */
double sideRmsOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        const auto side = 0.5 * ((double) buffer.getSample (0, i) - buffer.getSample (1, i));
        sum += side * side;
    }
    return std::sqrt (sum / length);
}

double rmsOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / (length * buffer.getNumChannels()));
}

struct Rendered
{
    juce::AudioBuffer<float> output;
    int latency = 0;
};

PresetManager& managerOf (ProductTestInstance& instance)
{
    return *instance.processor->getServiceProvider().getService<PresetManager> (ServiceDomain::shared);
}

/** Loads the factory preset of that name, waits until its responses and noises reached the audio side, and plays the
    loop through it from the transport's start. */
Rendered render (const juce::String& name, const juce::AudioBuffer<float>& input)
{
    ProductTestInstance instance;
    auto& manager = managerOf (instance);
    const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                      DatabaseBasicFilterFactory::noFilter(),
                                                      0,
                                                      1000);
    juce::String hash;
    for (const auto& row : rows.getValue())
        if (row.name == name && (row.author == "Brellinox" || name == "Init") && hash.isEmpty())
            hash = row.hash;
    EXPECT_TRUE (hash.isNotEmpty()) << name;
    EXPECT_TRUE (manager.loadPreset (hash, PackFilter{}));

    PlayingTransport transport;
    instance.processor->setPlayHead (&transport);
    waitForSoundsOnTheAudioSide (instance);
    // Start from silence, at the start of the transport, as a host does when playback begins.
    instance.processor->reset();
    for (int i = 0; i < 8; ++i)
    {
        juce::AudioBuffer<float> silence (2, renderBlock);
        silence.clear();
        juce::MidiBuffer midi;
        transport.samples = 0;
        instance.processor->processBlock (silence, midi);
    }

    Rendered result;
    result.latency = instance.processor->getLatencySamples();
    const int total = renderLength + result.latency;
    result.output.setSize (2, total);
    for (int start = 0; start < total; start += renderBlock)
    {
        const int length = juce::jmin (renderBlock, total - start);
        juce::AudioBuffer<float> block (2, length);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                block.setSample (channel, i, start + i < renderLength ? input.getSample (channel, start + i) : 0.0f);
        transport.samples = start;
        juce::MidiBuffer midi;
        instance.processor->processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            result.output.copyFrom (channel, start, block, channel, 0, length);
    }
    instance.processor->setPlayHead (nullptr);
    return result;
}

const Rendered& initRender()
{
    static const Rendered init = render ("Init", drumsAndPad());
    return init;
}

/** Presets whose name asks for a level change: a riser rises, a swell swells. */
bool mayChangeLevel (const juce::String& name)
{
    return name.containsIgnoreCase ("riser") || name.containsIgnoreCase ("swell");
}

/** A steady 440 Hz sine in both ears, at -6 dBFS. */
juce::AudioBuffer<float> sine440()
{
    juce::AudioBuffer<float> buffer (2, renderLength);
    for (int i = 0; i < renderLength; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel,
                              i,
                              0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / renderRate));
    return buffer;
}

/** The level (amplitude) of one frequency in a stretch of the left channel (a windowed single-bin transform). */
double levelAt (const juce::AudioBuffer<float>& buffer, int start, int length, double frequency)
{
    double re = 0.0, im = 0.0, weights = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / length);
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / renderRate;
        const auto x = buffer.getSample (0, start + i) * window;
        re += x * std::cos (phase);
        im -= x * std::sin (phase);
        weights += window;
    }
    return 2.0 * std::sqrt (re * re + im * im) / weights;
}

/** The pitch of a sine near 440 Hz in cents from 440, every 50 ms of the left channel: the strongest of the
    frequencies 60 cents either side, in steps of a cent. */
std::vector<double> centsOver (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    std::vector<double> cents;
    const int window = (int) (0.1 * renderRate);
    for (int at = start; at + window <= end; at += window / 2)
    {
        double best = 0.0, bestCents = 0.0;
        for (int c = -60; c <= 60; ++c)
        {
            const auto level = levelAt (buffer, at, window, 440.0 * std::pow (2.0, c / 1200.0));
            if (level > best)
            {
                best = level;
                bestCents = c;
            }
        }
        cents.push_back (bestCents);
    }
    return cents;
}

class FactoryPresetRender : public ::testing::TestWithParam<std::string>
{
};
} // namespace FactoryPresetRenderDetail

using FactoryPresetRenderDetail::FactoryPresetRender;

TEST_P (FactoryPresetRender, KeepsTheLevelUnderTheCeilingAndChangesTheSound)
{
    using namespace FactoryPresetRenderDetail;
    const juce::String name (GetParam());
    const auto& input = drumsAndPad();
    const auto& init = initRender();
    const auto preset = render (name, drumsAndPad());

    // The output as it lines up with the input (the chain's latency taken off).
    juce::AudioBuffer<float> aligned (2, renderLength);
    for (int channel = 0; channel < 2; ++channel)
        aligned.copyFrom (channel, 0, preset.output, channel, preset.latency, renderLength);
    const auto inputRms = rmsOf (input, 0, renderLength);
    const auto loudness = juce::Decibels::gainToDecibels (rmsOf (aligned, 0, renderLength) / inputRms);
    const auto peak = preset.output.getMagnitude (0, preset.output.getNumSamples());
    juce::AudioBuffer<float> difference (2, renderLength);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < renderLength; ++i)
            difference.setSample (channel,
                                  i,
                                  aligned.getSample (channel, i) - init.output.getSample (channel, i + init.latency));
    const auto differs = rmsOf (difference, 0, renderLength) / inputRms;
    std::printf ("preset\t%s\t%+.1f dB\tpeak %.2f (%+.1f dBFS)\tdiffers %.0f %%\n",
                 name.toRawUTF8(),
                 loudness,
                 (double) peak,
                 (double) juce::Decibels::gainToDecibels (peak),
                 differs * 100.0);

    if (! mayChangeLevel (name))
    {
        EXPECT_GE (loudness, -3.0) << "quieter than the input";
        EXPECT_LE (loudness, 3.0) << "louder than the input";
    }
    EXPECT_LE (peak, juce::Decibels::decibelsToGain (-1.0f)) << "peaks above -1 dBFS";
    EXPECT_GT (differs, 0.2) << "sounds nearly as Init";
    if (name.startsWith ("Width") || name.contains ("Widener"))
        EXPECT_GT (sideRmsOf (aligned, 0, renderLength), 1.5 * sideRmsOf (input, 0, renderLength))
            << "the pad is not wider";
}

INSTANTIATE_TEST_SUITE_P (EveryFactoryPreset,
                          FactoryPresetRender,
                          ::testing::ValuesIn (
                              []
                              {
                                  std::vector<std::string> names;
                                  for (const auto& design : FactoryLibrary::getDesigns())
                                      names.push_back (design.name);
                                  return names;
                              }()),
                          [] (const ::testing::TestParamInfo<std::string>& parameter)
                          {
                              std::string id;
                              for (const auto c : parameter.param)
                                  if (std::isalnum ((unsigned char) c))
                                      id += c;
                              return id;
                          });

TEST (FactoryPresetLoop, InitPassesTheLoopThrough)
{
    using namespace FactoryPresetRenderDetail;
    const auto& input = drumsAndPad();
    const auto& init = initRender();
    EXPECT_NEAR (input.getMagnitude (0, renderLength), juce::Decibels::decibelsToGain (-2.9f), 1.0e-4);
    juce::AudioBuffer<float> aligned (2, renderLength);
    for (int channel = 0; channel < 2; ++channel)
        aligned.copyFrom (channel, 0, init.output, channel, init.latency, renderLength);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (aligned, 0, renderLength) / rmsOf (input, 0, renderLength)),
                 0.0,
                 0.1);
}

TEST (FactoryPresetPitch, ShimmerAddsTheOctaveAbove)
{
    using namespace FactoryPresetRenderDetail;
    const auto shimmer = render ("Pitch-Up Shimmer", sine440());
    const int start = shimmer.latency + renderLength / 4, length = renderLength / 2;
    const auto fundamental = levelAt (shimmer.output, start, length, 440.0);
    const auto octave = levelAt (shimmer.output, start, length, 880.0);
    std::printf ("Pitch-Up Shimmer: 880 Hz against 440 Hz %+.1f dB\n",
                 juce::Decibels::gainToDecibels (octave / fundamental));
    EXPECT_GT (octave, fundamental * 0.25) << "the octave above is not heard";
}

TEST (FactoryPresetPitch, TapePresetsDriftSlowlyByCentsWithoutAJump)
{
    using namespace FactoryPresetRenderDetail;
    for (const auto* name : { "Tape Wobble", "Worn Cassette" })
    {
        SCOPED_TRACE (name);
        const auto tape = render (name, sine440());
        const auto cents =
            centsOver (tape.output, tape.latency + (int) (0.25 * renderRate), tape.latency + renderLength);
        ASSERT_GT (cents.size(), 10u);
        const auto [lowest, highest] = std::minmax_element (cents.begin(), cents.end());
        double largestStep = 0.0;
        for (size_t i = 1; i < cents.size(); ++i)
            largestStep = juce::jmax (largestStep, std::abs (cents[i] - cents[i - 1]));
        std::printf ("%s: pitch from %+.0f to %+.0f cents, largest step between 50 ms windows %.0f cents\n",
                     name,
                     *lowest,
                     *highest,
                     largestStep);
        EXPECT_GE (*highest - *lowest, 6.0) << "no audible wobble";
        EXPECT_LE (*highest - *lowest, 60.0) << "more than a wobble";
        EXPECT_LE (largestStep, 0.4 * (*highest - *lowest) + 2.0) << "the pitch jumps";
    }
}

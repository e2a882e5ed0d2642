#include "FactoryLibrary.h"
#include "FactorySoundHomes.h"
#include "LibraryTestSupport.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include "model/AllFlexerStates.h"

#include <gtest/gtest.h>

#include <map>

// Every factory preset played as a musician auditions it: a drum-and-pad loop, a sustained pad and a sine through the
// assembled processor while the host's transport plays at 120 BPM, measured against the same signal through "Init" and
// through the preset's neighbour in the library, with the library's sound files installed and without them.
namespace FactoryPresetRenderDetail
{
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 512;
/** Two bars at 120 BPM. */
constexpr int renderLength = 4 * 48000;
constexpr int bar = 2 * 48000;

/** The pad: an A minor chord of detuned saws, each ear its own detuning. */
double padAt (int channel, double t)
{
    double pad = 0.0;
    for (double frequency : { 220.0, 261.63, 329.63 })
    {
        const double detuned = frequency * (channel == 0 ? 1.004 : 0.996);
        const double phase = std::fmod (detuned * t, 1.0);
        pad += (2.0 * phase - 1.0) * 0.12;
    }
    return pad;
}

/** A gentle low-pass on the pad's saws and the hats: a mix, not a test tone. */
void lowPass (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        float z = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            z += 0.35f * (buffer.getSample (channel, i) - z);
            buffer.setSample (channel, i, z);
        }
    }
}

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
                buffer.setSample (channel,
                                  i,
                                  (float) (0.7 * kick + snare + hat * (channel == 0 ? 1.0 : 0.8) + padAt (channel, t)));
        }
        lowPass (buffer);
        buffer.applyGain (juce::Decibels::decibelsToGain (-2.9f) / buffer.getMagnitude (0, renderLength));
        return buffer;
    }();
    return signal;
}

/** A render's length of `sample (channel, seconds)`, peaking at -6 dBFS. */
template <class Sample>
juce::AudioBuffer<float> steadySignal (Sample&& sample, bool lowPassed)
{
    juce::AudioBuffer<float> buffer (2, renderLength);
    for (int i = 0; i < renderLength; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, (float) sample (channel, i / renderRate));
    if (lowPassed)
        lowPass (buffer);
    buffer.applyGain (juce::Decibels::decibelsToGain (-6.0f) / buffer.getMagnitude (0, renderLength));
    return buffer;
}

/** The pad alone, held for the whole render. */
const juce::AudioBuffer<float>& sustainedPad()
{
    static const auto signal = steadySignal (padAt, true);
    return signal;
}

/** A steady 440 Hz sine in both ears. */
const juce::AudioBuffer<float>& sine440()
{
    static const auto signal =
        steadySignal ([] (int, double t) { return std::sin (juce::MathConstants<double>::twoPi * 440.0 * t); }, false);
    return signal;
}

enum class Signal
{
    loop,
    pad,
    sine
};

constexpr Signal allSignals[] = { Signal::loop, Signal::pad, Signal::sine };

const char* nameOf (Signal signal)
{
    return signal == Signal::loop ? "loop" : signal == Signal::pad ? "pad" : "sine";
}

const juce::AudioBuffer<float>& inputOf (Signal signal)
{
    return signal == Signal::loop ? drumsAndPad() : signal == Signal::pad ? sustainedPad() : sine440();
}

/** The RMS of the side signal (left minus right, halved). */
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

double rmsOf (const juce::AudioBuffer<float>& buffer)
{
    return rmsOf (buffer, 0, buffer.getNumSamples());
}

/** The RMS of `a - b`, both of the render's length. */
double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    juce::AudioBuffer<float> difference (a);
    for (int channel = 0; channel < 2; ++channel)
        difference.addFrom (channel, 0, b, channel, 0, renderLength, -1.0f);
    return rmsOf (difference);
}

double decibels (double gain)
{
    return juce::Decibels::gainToDecibels (gain, -200.0);
}

/** Where the presets' sound files are: installed in the user's library, or not (a fresh installation). */
enum class Sounds
{
    installed,
    missing
};

struct Rendered
{
    /** The whole output, the chain's latency and the input's length after it. */
    juce::AudioBuffer<float> output;
    int latency = 0;
    /** The output as it lines up with the input (the latency taken off). */
    juce::AudioBuffer<float> aligned;
};

/** Plays silent blocks until every response and noise the loaded state names and the library has on disk reached the
    audio side (a missing file stays silent and is not waited for). */
void waitForTheSoundsThereAre (ProductTestInstance& instance, Sounds sounds)
{
    if (sounds == Sounds::installed)
    {
        EXPECT_TRUE (waitForSoundsOnTheAudioSide (instance)) << "a sound the preset names did not arrive";
        return;
    }
    // Without the library's files only the built-in ones (generated) arrive: wait for those of the band the wait
    // watches, never for a missing one, which would only run the wait out.
    const auto& state = instance.message();
    const auto mid = Defs::Band::mid;
    const bool reverb = state.reverb.visible.getValue() && state.reverb.on.getValue()
                        && state.reverb.getBand (mid)->impulseResponseFile.getValue().endsWith (".generated");
    const bool noise = state.noise.visible.getValue() && state.noise.on.getValue()
                       && state.noise.getBand (mid)->file.getValue().endsWith (".generated");
    if (! reverb && ! noise)
        return;
    EXPECT_TRUE (waitForSoundsOnTheAudioSide (instance, reverb, noise))
        << "a built-in sound the preset names did not arrive";
}

/** Loads the factory preset of that name in a home with or without the sound files, waits until its responses and
    noises reached the audio side, and plays the input (a render's length) through it from the transport's start. */
Rendered renderNow (const juce::String& name, const juce::AudioBuffer<float>& input, Sounds sounds)
{
    const UserHome home (sounds == Sounds::installed ? FactorySoundHomes::withSounds()
                                                     : FactorySoundHomes::withoutSounds());
    ProductTestInstance instance;
    EXPECT_TRUE (loadFactoryPreset (instance, name)) << name;

    PlayingTransport transport;
    instance.processor->setPlayHead (&transport);
    waitForTheSoundsThereAre (instance, sounds);
    // Start from silence, at the start of the transport, as a host does when playback begins.
    instance.processor->reset();

    Rendered result;
    result.output = playFromTheStart (instance, transport, input, renderBlock);
    result.latency = result.output.getNumSamples() - input.getNumSamples();
    result.aligned.setSize (2, renderLength);
    for (int channel = 0; channel < 2; ++channel)
        result.aligned.copyFrom (channel, 0, result.output, channel, result.latency, renderLength);
    return result;
}

/** Each render once per process: a preset's neighbour and "Init" are heard again by the next preset. */
const Rendered& render (const juce::String& name, Signal signal, Sounds sounds = Sounds::installed)
{
    static std::map<std::tuple<juce::String, Signal, Sounds>, Rendered> renders;
    const auto key = std::make_tuple (name, signal, sounds);
    auto found = renders.find (key);
    if (found == renders.end())
        found = renders.emplace (key, renderNow (name, inputOf (signal), sounds)).first;
    return found->second;
}

/** Presets whose name asks for a level change: a riser rises, a swell swells, a fade fades. */
bool mayChangeLevel (const juce::String& name)
{
    return name.containsIgnoreCase ("riser") || name.containsIgnoreCase ("swell") || name.containsIgnoreCase ("fade");
}

/** The figures of one preset on one signal. */
struct Figures
{
    double loudness = 0.0; ///< output against input RMS, dB
    double peak = 0.0;     ///< dBFS, over the whole output with its tail
    double fromInit = 0.0; ///< RMS of the difference from "Init", relative to the input's RMS
    double stillest = 0.0; ///< the largest DC in a 50 ms stretch that holds still (no other motion), dBFS
};

/** A stretch whose output stands still (a frozen read point holds one sample): the largest level of a 50 ms window
    whose mean is far from zero while nothing moves around it. */
double standingStill (const juce::AudioBuffer<float>& output)
{
    const int window = (int) (0.05 * renderRate);
    double worst = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int start = 0; start + window <= renderLength; start += window / 2)
        {
            double mean = 0.0;
            for (int i = start; i < start + window; ++i)
                mean += output.getSample (channel, i);
            mean /= window;
            double motion = 0.0;
            for (int i = start; i < start + window; ++i)
                motion += juce::square (output.getSample (channel, i) - mean);
            motion = std::sqrt (motion / window);
            if (motion < 0.1 * std::abs (mean))
                worst = juce::jmax (worst, std::abs (mean));
        }
    return worst;
}

Figures figuresOf (const juce::String& name, Signal signal)
{
    const auto& input = inputOf (signal);
    const auto& preset = render (name, signal);
    const auto& init = render ("Init", signal);
    Figures figures;
    figures.loudness = decibels (rmsOf (preset.aligned) / rmsOf (input));
    figures.peak = decibels (preset.output.getMagnitude (0, preset.output.getNumSamples()));
    figures.fromInit = rmsOfDifference (preset.aligned, init.aligned) / rmsOf (input);
    figures.stillest = decibels (standingStill (preset.aligned));
    return figures;
}

/** The design before this one in the library's order (none for the first). */
const FactoryLibrary::Design* neighbourOf (const juce::String& name)
{
    const auto& designs = FactoryLibrary::getDesigns();
    for (size_t i = 1; i < designs.size(); ++i)
        if (name == designs[i].name)
            return &designs[i - 1];
    return nullptr;
}

const FactoryLibrary::Design& designOf (const juce::String& name)
{
    for (const auto& design : FactoryLibrary::getDesigns())
        if (name == design.name)
            return design;
    throw std::runtime_error ("no such design");
}

bool uses (const FactoryLibrary::Design& design, FlexerId module)
{
    return std::any_of (design.modules.begin(),
                        design.modules.end(),
                        [&] (const FactoryLibrary::ModuleDesign& used) { return used.module == module; });
}

/** The level (amplitude) of one frequency in a stretch of the left channel (a windowed single-bin transform). */
double
levelAt (const juce::AudioBuffer<float>& buffer, int start, int length, double frequency, double rate = renderRate)
{
    double re = 0.0, im = 0.0, weights = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / length);
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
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

/** The level envelope of both channels: the RMS of every 10 ms, as one channel at 100 values a second. */
juce::AudioBuffer<float> envelopeOf (const juce::AudioBuffer<float>& buffer)
{
    const int step = (int) (0.01 * renderRate);
    juce::AudioBuffer<float> envelope (1, buffer.getNumSamples() / step);
    for (int i = 0; i < envelope.getNumSamples(); ++i)
        envelope.setSample (0, i, (float) rmsOf (buffer, i * step, step));
    return envelope;
}

class FactoryPresetRender : public ::testing::TestWithParam<std::string>
{
};
} // namespace FactoryPresetRenderDetail

using FactoryPresetRenderDetail::FactoryPresetRender;

TEST_P (FactoryPresetRender, KeepsTheLevelOfEverySignalMovesWithItAndSoundsOfItsOwn)
{
    using namespace FactoryPresetRenderDetail;
    const juce::String name (GetParam());
    const auto* neighbour = neighbourOf (name);
    for (const auto signal : allSignals)
    {
        SCOPED_TRACE (nameOf (signal));
        const auto figures = figuresOf (name, signal);
        const auto& aligned = render (name, signal).aligned;
        const auto& input = inputOf (signal);
        const auto fromNeighbour =
            neighbour != nullptr ? rmsOfDifference (aligned, render (neighbour->name, signal).aligned) / rmsOf (input)
                                 : 1.0;
        std::printf ("preset\t%s\t%s\t%+.1f dB\tpeak %+.1f dBFS\tfrom Init %.0f %%\tfrom neighbour %.0f %%\tstill "
                     "%.0f dBFS\n",
                     name.toRawUTF8(),
                     nameOf (signal),
                     figures.loudness,
                     figures.peak,
                     figures.fromInit * 100.0,
                     fromNeighbour * 100.0,
                     figures.stillest);

        if (! mayChangeLevel (name))
        {
            EXPECT_GE (figures.loudness, -3.0) << "quieter than the input";
            EXPECT_LE (figures.loudness, 3.0) << "louder than the input";
        }
        EXPECT_LE (figures.peak, -1.0) << "peaks above -1 dBFS";
        EXPECT_LT (figures.stillest, -40.0) << "the output holds still while the input plays";
        // A mono sine shows no width; every other signal shows every preset, a difference 20 dB under the input's
        // level at least (14 dB on the loop).
        if (signal != Signal::sine || ! uses (designOf (name), WidthFlexerId))
        {
            EXPECT_GT (figures.fromInit, signal == Signal::loop ? 0.2 : 0.1) << "sounds nearly as Init";
            EXPECT_GT (fromNeighbour, 0.1) << "sounds nearly as " << (neighbour != nullptr ? neighbour->name : "");
        }
        if (signal == Signal::pad && (name.startsWith ("Width") || name.contains ("Widener")))
            EXPECT_GT (sideRmsOf (aligned, 0, renderLength), 1.5 * sideRmsOf (input, 0, renderLength))
                << "the pad is not wider";
    }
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

TEST (FactoryPresetLoop, InitPassesEverySignalThrough)
{
    using namespace FactoryPresetRenderDetail;
    EXPECT_NEAR (drumsAndPad().getMagnitude (0, renderLength), juce::Decibels::decibelsToGain (-2.9f), 1.0e-4);
    for (const auto signal : allSignals)
    {
        SCOPED_TRACE (nameOf (signal));
        EXPECT_NEAR (decibels (rmsOf (render ("Init", signal).aligned) / rmsOf (inputOf (signal))), 0.0, 0.1);
    }
}

TEST (FactoryPresetSounds, SpaceAndLoFiPresetsPlayTheLibrarysFilesAndItsNoisesAreHeard)
{
    // Every Space preset's reverb and every Lo-Fi preset's noise comes from the library's files: installed, they change
    // the sound; missing, the preset falls back to what it has. A Lo-Fi noise sits audibly under the music.
    using namespace FactoryPresetRenderDetail;
    int spaces = 0, noises = 0;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        const juce::String pack (design.pack);
        const bool space = pack.startsWith ("Space@") && uses (design, ReverbFlexerId);
        const bool noise = pack.startsWith ("Lo-Fi@") && uses (design, NoiseFlexerId);
        if (! space && ! noise)
            continue;
        SCOPED_TRACE (design.name);
        const auto& loop = drumsAndPad();
        const auto change = rmsOfDifference (render (design.name, Signal::loop).aligned,
                                             render (design.name, Signal::loop, Sounds::missing).aligned)
                            / rmsOf (loop);
        std::printf ("%s: the library's files change the loop by %.0f %%\n", design.name, change * 100.0);
        EXPECT_GT (change, 0.1) << "the library's files are not heard";
        spaces += space ? 1 : 0;
        if (noise)
        {
            ++noises;
            // The noise alone: the pad with the files, less the pad without them.
            const auto level = decibels (rmsOfDifference (render (design.name, Signal::pad).aligned,
                                                          render (design.name, Signal::pad, Sounds::missing).aligned));
            std::printf ("%s: noise at %.1f dBFS\n", design.name, level);
            EXPECT_GE (level, -40.0) << "the noise is not heard";
            EXPECT_LE (level, -25.0) << "the noise covers the music";
        }
    }
    EXPECT_GE (spaces, 6);
    EXPECT_GE (noises, 2);
}

TEST (FactoryPresetTime, ReverseBarPlaysTheBarBeforeBackwards)
{
    // The second bar of the loop is the first one read backwards: sample n plays the input at 2 x (bar start) - n.
    using namespace FactoryPresetRenderDetail;
    const auto& input = drumsAndPad();
    const auto& output = render ("Reverse Bar", Signal::loop).aligned;
    const int from = bar + 4800, to = 2 * bar - 4800;
    double best = 0.0;
    for (int lag = -64; lag <= 64; ++lag)
    {
        double product = 0.0, outputEnergy = 0.0, inputEnergy = 0.0;
        for (int n = from; n < to; ++n)
        {
            const auto x = output.getSample (0, n), y = input.getSample (0, 2 * bar - n + lag);
            product += x * y;
            outputEnergy += x * x;
            inputEnergy += y * y;
        }
        best = juce::jmax (best, product / std::sqrt (outputEnergy * inputEnergy + 1.0e-30));
    }
    std::printf ("Reverse Bar: correlation with the bar before reversed %.2f\n", best);
    EXPECT_GT (best, 0.8) << "the bar is not played backwards";
}

TEST (FactoryPresetTime, RepeatFadeFadesItsRepeats)
{
    // Over the steady pad the repeats of the second bar grow quieter: its last beat well under its first.
    using namespace FactoryPresetRenderDetail;
    const auto& output = render ("Repeat Fade", Signal::pad).aligned;
    const auto beat = bar / 4;
    const auto fall = decibels (rmsOf (output, 2 * bar - beat, beat) / rmsOf (output, bar, beat));
    std::printf ("Repeat Fade: last beat against the first of the repeats %+.1f dB\n", fall);
    EXPECT_LT (fall, -6.0) << "the repeats do not fade";
}

TEST (FactoryPresetRhythm, PumpsDuckOncePerBeatOrEighth)
{
    // The level envelope over the steady pad: its strongest periodicity among 1 to 16 Hz is the one the name asks for
    // (120 BPM: a beat is 2 Hz, an eighth 4 Hz).
    using namespace FactoryPresetRenderDetail;
    for (const auto& [name, rate] : { std::pair{ "Ducking Pump", 2.0 },
                                      std::pair{ "Soft Pump", 2.0 },
                                      std::pair{ "Eighth Pump", 4.0 },
                                      std::pair{ "Pumping Verb", 2.0 },
                                      std::pair{ "Pumped Drive", 2.0 } })
    {
        SCOPED_TRACE (name);
        const auto envelope = envelopeOf (render (name, Signal::pad).aligned);
        double strongest = 0.0, strongestRate = 0.0;
        for (const auto candidate : { 1.0, 2.0, 4.0, 8.0, 16.0 })
        {
            const auto level = levelAt (envelope, 0, envelope.getNumSamples(), candidate, 100.0);
            if (level > strongest)
            {
                strongest = level;
                strongestRate = candidate;
            }
        }
        std::printf ("%s: pumps at %.0f Hz\n", name, strongestRate);
        EXPECT_EQ (strongestRate, rate);
    }
}

TEST (FactoryPresetLoFi, CrushPresetsKeepQuietMaterialAudible)
{
    // The loop 30 dB down: a crusher roughens quiet drums and pad, it does not silence them. Every preset that plays
    // the Crush module; a window counts where the preset plays the loop at its own level (a gate the preset runs is
    // silent in both).
    using namespace FactoryPresetRenderDetail;
    const auto loud = drumsAndPad();
    juce::AudioBuffer<float> quiet (loud);
    quiet.applyGain (juce::Decibels::decibelsToGain (-30.0f));
    int crushers = 0;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        if (std::none_of (design.modules.begin(),
                          design.modules.end(),
                          [] (const auto& module) { return module.module == CrushFlexerId; }))
            continue;
        SCOPED_TRACE (design.name);
        ++crushers;
        const auto played = renderNow (design.name, loud, Sounds::missing).aligned;
        const auto output = renderNow (design.name, quiet, Sounds::missing).aligned;
        const int window = (int) (0.01 * renderRate);
        int active = 0, silenced = 0;
        for (int start = window; start + window <= renderLength; start += window)
            if (decibels (rmsOf (quiet, start, window)) > -55.0 && decibels (rmsOf (played, start, window)) > -30.0)
            {
                ++active;
                silenced += decibels (rmsOf (output, start, window)) < -60.0 ? 1 : 0;
            }
        std::printf ("%s: %d of %d active windows of the quiet loop under -60 dBFS\n", design.name, silenced, active);
        ASSERT_GT (active, 50);
        EXPECT_LE (silenced, active / 20) << "quiet material is quantised to silence";
    }
    EXPECT_GE (crushers, 4);
}

TEST (FactoryPresetPitch, ShimmerAddsTheOctaveAboveWellUnderTheDrySound)
{
    using namespace FactoryPresetRenderDetail;
    const auto& shimmer = render ("Pitch-Up Shimmer", Signal::sine).aligned;
    const int start = renderLength / 4, length = renderLength / 2;
    const auto octave = decibels (levelAt (shimmer, start, length, 880.0) / levelAt (shimmer, start, length, 440.0));
    std::printf ("Pitch-Up Shimmer: 880 Hz against 440 Hz %+.1f dB\n", octave);
    EXPECT_GT (octave, -24.0) << "the octave above is not heard";
    EXPECT_LT (octave, -6.0) << "the octave is as loud as the dry sound: an octaver, not a shimmer";
}

TEST (FactoryPresetPitch, TapePresetsDriftSlowlyByCentsWithoutAJump)
{
    using namespace FactoryPresetRenderDetail;
    for (const auto* name : { "Tape Wobble", "Worn Cassette" })
    {
        SCOPED_TRACE (name);
        const auto& tape = render (name, Signal::sine).aligned;
        const auto cents = centsOver (tape, (int) (0.25 * renderRate), renderLength);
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

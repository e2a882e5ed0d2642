#include "FactoryLibrary.h"
#include "FactoryPresetMaterials.h"
#include "FactoryPresetMeasures.h"
#include "FactorySoundHomes.h"
#include "LibraryTestSupport.h"
#include "ResponseSpectrum.h"
#include "dsp/FftPffft.h"
#include "dsp/SegmentedImpulseResponse.h"
#include "engine/ImpulseResponseSource.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "modules/noise/NoiseFlexerProcessor.h"
#include "support/MessageLoop.h"
#include "support/engine/ModuleTestHelpers.h"
#include "support/engine/ProductTestInstance.h"

#include "model/AllFlexerStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

// Every factory preset played as a musician auditions it, sixteen seconds of each kind of material (a mix, held pads
// and tones, a voice, a bass line, sharp drums loud and quiet, very wide stereo) through the assembled processor while
// the host's transport plays, measured against the same material through "Init" and through the preset's neighbour in
// the library, with the library's sound files installed and without them. Reverb presets also play the held material
// at 96 kHz, where their responses are resampled.
namespace FactoryPresetRenderDetail
{
using FactoryPresetMaterials::Material;
using FactoryPresetMeasures::beyondAGainOf;
using FactoryPresetMeasures::rmsOf;
using FactoryPresetMeasures::rmsOfDifference;
using FactoryPresetMeasures::sideRmsOf;
using FactoryPresetMeasures::standingStill;

constexpr double renderRate = 48000.0;
/** Host blocks as large as a host's largest: the processor cuts them itself. */
constexpr int renderBlock = 2048;
constexpr int renderLength = 16 * 48000;
/** A bar at 120 BPM and 48 kHz. */
constexpr int bar = 2 * 48000;
/** Material whose RMS lies under this (dBFS) is very quiet: a preset may lift it. */
constexpr double quietMaterial = -40.0;
/** The seed a render's noises start from (a new instance draws its own): every render of a noise preset gives the
    same output, so that a bound it checks gives the same verdict on every run. */
constexpr std::uint32_t playedSeed = 1000003u;

/** A material at a sample rate: what one render plays. */
struct Take
{
    Material material;
    double rate;

    bool operator<(const Take& other) const
    {
        return std::tie (material, rate) < std::tie (other.material, other.rate);
    }
};

/** Each material at its own rate: the mixes at 48 kHz, the voice and the drums at 44.1 kHz. */
Take takeOf (Material material)
{
    const bool cd = material == Material::vowel || material == Material::drums || material == Material::quietDrums;
    return { material, cd ? 44100.0 : renderRate };
}

const juce::AudioBuffer<float>& inputOf (const Take& take)
{
    return FactoryPresetMaterials::materialAt (take.material, take.rate);
}

const juce::AudioBuffer<float>& inputOf (Material material)
{
    return inputOf (takeOf (material));
}

juce::String nameOf (const Take& take)
{
    return juce::String (FactoryPresetMaterials::nameOf (take.material)) + " at " + juce::String (take.rate / 1000.0, 1)
           + " kHz";
}

/** The RMS of the mid signal (left plus right, halved). */
double midRmsOf (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto mid = 0.5 * ((double) buffer.getSample (0, i) + buffer.getSample (1, i));
        sum += mid * mid;
    }
    return std::sqrt (sum / buffer.getNumSamples());
}

/** The side signal (left minus right, halved) in both channels. */
juce::AudioBuffer<float> sideOf (const juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<float> side (2, buffer.getNumSamples());
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto value = 0.5f * (buffer.getSample (0, i) - buffer.getSample (1, i));
        side.setSample (0, i, value);
        side.setSample (1, i, value);
    }
    return side;
}

/** The stereo image's width: the side's RMS against the mid's. */
double widthOf (const juce::AudioBuffer<float>& buffer)
{
    return sideRmsOf (buffer, 0, buffer.getNumSamples()) / midRmsOf (buffer);
}

double rmsOf (const juce::AudioBuffer<float>& buffer)
{
    return rmsOf (buffer, 0, buffer.getNumSamples());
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
    /** The output as it lines up with the input (the chain's latency taken off). */
    juce::AudioBuffer<float> aligned;
    /** The largest sample of the whole output, its latency's tail included. */
    float peak = 0.0f;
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
    // Without the library's files only the built-in ones (generated) arrive, and the built-in hall in the place of a
    // library response: wait for those of the band the wait watches, never for a missing noise, which would only run
    // the wait out.
    const auto& state = instance.message();
    const auto mid = Defs::Band::mid;
    const bool reverb =
        state.reverb.visible.getValue() && state.reverb.on.getValue()
        && state.reverb.getBand (mid)->impulseResponseFile.getValue() != ImpulseResponseSourceFunction::offName;
    const bool noise = state.noise.visible.getValue() && state.noise.on.getValue()
                       && state.noise.getBand (mid)->file.getValue().endsWith (".generated");
    if (! reverb && ! noise)
        return;
    EXPECT_TRUE (waitForSoundsOnTheAudioSide (instance, reverb, noise))
        << "a built-in sound the preset names did not arrive";
}

/** Loads the factory preset of that name in a home with or without the sound files, waits until its responses and
    noises reached the audio side, and plays the input through it from the transport's start, the host at `rate` and
    `tempo`, its noises started from `seed`; `change` (if any) alters the loaded preset in both trees first. */
Rendered renderNow (const juce::String& name,
                    const juce::AudioBuffer<float>& input,
                    Sounds sounds,
                    double rate = renderRate,
                    double tempo = 120.0,
                    std::uint32_t seed = playedSeed,
                    const std::function<void (PluginState&)>& change = {})
{
    const UserHome home (sounds == Sounds::installed ? FactorySoundHomes::withSounds()
                                                     : FactorySoundHomes::withoutSounds());
    ProductTestInstance instance ({}, rate, renderBlock);
    EXPECT_TRUE (loadFactoryPreset (instance, name)) << name;
    if (change)
        ModuleTestHelpers::inBothTrees (instance, change);

    PlayingTransport transport;
    transport.rate = rate;
    transport.tempo = tempo;
    instance.processor->setPlayHead (&transport);
    waitForTheSoundsThereAre (instance, sounds);
    // Start from silence, at the start of the transport, as a host does when playback begins.
    instance.processor->reset();
    auto* noise = ModuleTestHelpers::processorOf<NoiseFlexerProcessor> (instance, NoiseFlexerId);
    EXPECT_NE (noise, nullptr);
    if (noise != nullptr)
        noise->restartFrom (seed);

    const int length = input.getNumSamples();
    Rendered result;
    result.aligned.setSize (2, length);
    const auto output = playFromTheStart (instance, transport, input, renderBlock);
    // The latency of the loaded chain, which its first blocks report: the one told before them may still be the
    // latency of the state before the load.
    const int latency = output.getNumSamples() - length;
    result.peak = output.getMagnitude (0, output.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        result.aligned.copyFrom (channel, 0, output, channel, latency, length);
    return result;
}

/** Each render once per process while it is needed: "Init" for good, the two presets heard last (a preset and its
    neighbour, which the next preset in the library's order hears again) until a third one is heard; every render
    takes some megabytes. */
const Rendered& render (const juce::String& name, const Take& take, Sounds sounds = Sounds::installed)
{
    using Key = std::tuple<juce::String, Take, Sounds>;
    static std::map<Key, Rendered> renders;
    static std::vector<juce::String> recent;
    if (name != "Init" && (recent.empty() || recent.front() != name))
    {
        recent.erase (std::remove (recent.begin(), recent.end(), name), recent.end());
        recent.insert (recent.begin(), name);
        if (recent.size() > 2)
        {
            const auto dropped = recent.back();
            recent.pop_back();
            for (auto it = renders.begin(); it != renders.end();)
                it = std::get<0> (it->first) == dropped ? renders.erase (it) : std::next (it);
        }
    }
    const auto key = std::make_tuple (name, take, sounds);
    auto found = renders.find (key);
    if (found == renders.end())
        found = renders
                    .emplace (key,
                              renderNow (name,
                                         inputOf (take),
                                         sounds,
                                         take.rate,
                                         FactoryPresetMaterials::tempoOf (take.material)))
                    .first;
    return found->second;
}

const Rendered& render (const juce::String& name, Material material, Sounds sounds = Sounds::installed)
{
    return render (name, takeOf (material), sounds);
}

/** Presets whose name asks for a level change: a riser rises, a swell swells, a fade fades. */
bool mayChangeLevel (const juce::String& name)
{
    return name.containsIgnoreCase ("riser") || name.containsIgnoreCase ("swell") || name.containsIgnoreCase ("fade");
}

/** The figures of one preset on one take. */
struct Figures
{
    double loudness = 0.0;      ///< output against input RMS, dB
    double peak = 0.0;          ///< dBFS, over the whole output with its tail
    double fromInit = 0.0;      ///< what is left beyond a gain and a lag of "Init" (see beyondAGainOf)
    double fromNeighbour = 1.0; ///< the same from the preset before it in the library (1 for the first)
    double stillest = 0.0;      ///< the largest level where the output stands still (see standingStill), dBFS
};

/** The design before this one in the library's order (none for the first). */
const FactoryLibrary::Design* neighbourOf (const juce::String& name)
{
    const auto& designs = FactoryLibrary::getDesigns();
    for (size_t i = 1; i < designs.size(); ++i)
        if (name == designs[i].name)
            return &designs[i - 1];
    return nullptr;
}

Figures figuresOf (const juce::String& name, const Take& take)
{
    const auto& input = inputOf (take);
    Figures figures;
    {
        const auto& preset = render (name, take);
        const auto& init = render ("Init", take);
        figures.loudness = decibels (rmsOf (preset.aligned) / rmsOf (input));
        figures.peak = decibels (preset.peak);
        figures.fromInit = beyondAGainOf (preset.aligned, init.aligned);
        figures.stillest =
            decibels (standingStill (preset.aligned, take.rate, FactoryPresetMaterials::tempoOf (take.material)));
    }
    // The neighbour's render may drop the renders of a third preset, never this one's.
    if (const auto* neighbour = neighbourOf (name))
    {
        const auto& other = render (neighbour->name, take);
        figures.fromNeighbour = rmsOfDifference (render (name, take).aligned, other.aligned) / rmsOf (input);
    }
    return figures;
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

/** What a preset plays: every material at its own rate and, for a reverb, the held material again at 96 kHz, where
    the responses are resampled to twice their length. */
/** The materials the factory presets were made to hold their bounds on, and the ordinary material they do not hold
    them on yet: a bright lead, a dense limited loop and bright strums peaking 2 dB under the bound, a kick's long sub.
 */
bool isHeldMaterial (Material material)
{
    switch (material)
    {
        case Material::lead:
        case Material::softLead:
        case Material::dense:
        case Material::softDense:
        case Material::strum:
        case Material::softStrum:
        case Material::subKick:
        case Material::softSubKick:
            return false;
        case Material::loop:
        case Material::pad:
        case Material::sine:
        case Material::bass:
        case Material::quietBass:
        case Material::lowTone:
        case Material::vowel:
        case Material::drums:
        case Material::quietDrums:
        case Material::wide:
        case Material::stepped:
        case Material::stepped60:
        case Material::stepped174:
        case Material::mastered:
        case Material::steppedMaster:
            return true;
    }
    return true;
}

std::vector<Take> takesOf (const juce::String& name, bool held)
{
    std::vector<Take> takes;
    for (const auto material : FactoryPresetMaterials::allMaterials)
        if (isHeldMaterial (material) == held)
            takes.push_back (takeOf (material));
    if (uses (designOf (name), ReverbFlexerId))
        for (const auto material :
             { Material::bass, Material::lowTone, Material::sine, Material::vowel, Material::lead })
            if (isHeldMaterial (material) == held)
                takes.push_back ({ material, 96000.0 });
    return takes;
}

/** The level (amplitude) of one frequency in a stretch of a channel (the left by default) (a windowed single-bin
 * transform). */
double levelAt (const juce::AudioBuffer<float>& buffer,
                int start,
                int length,
                double frequency,
                double rate = renderRate,
                int channel = 0)
{
    // The window of each length once per process, with the sum of its weights: the measures take thousands of
    // stretches of one length.
    static std::map<int, std::pair<std::vector<double>, double>> windows;
    auto found = windows.find (length);
    if (found == windows.end())
    {
        std::vector<double> window ((size_t) length);
        double weights = 0.0;
        for (int i = 0; i < length; ++i)
        {
            window[(size_t) i] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / length);
            weights += window[(size_t) i];
        }
        found = windows.emplace (length, std::pair{ std::move (window), weights }).first;
    }
    const double* window = found->second.first.data();
    const double weights = found->second.second;
    const auto* samples = buffer.getReadPointer (channel, start);
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        const auto x = samples[i] * window[i];
        re += x * std::cos (phase);
        im -= x * std::sin (phase);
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

/** The designs that play the Reverb module. */
std::vector<const FactoryLibrary::Design*> reverbDesigns()
{
    std::vector<const FactoryLibrary::Design*> designs;
    for (const auto& design : FactoryLibrary::getDesigns())
        if (uses (design, ReverbFlexerId))
            designs.push_back (&design);
    return designs;
}

/** Sines held one after another in both channels, each for `length` samples and starting at its zero crossing,
    after `leadIn` samples of silence and before `tail` more. */
juce::AudioBuffer<float> heldTones (
    const std::vector<double>& frequencies, int length, double amplitude, double rate, int leadIn = 0, int tail = 0)
{
    juce::AudioBuffer<float> buffer (2, leadIn + length * (int) frequencies.size() + tail);
    buffer.clear();
    auto* left = buffer.getWritePointer (0);
    for (size_t k = 0; k < frequencies.size(); ++k)
        for (int i = 0; i < length; ++i)
            left[leadIn + (int) k * length + i] =
                (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequencies[k] * i / rate));
    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    return buffer;
}

/** A test's name for a preset's or a pack's name: its letters and digits. */
std::string testNameOf (const ::testing::TestParamInfo<std::string>& parameter)
{
    std::string id;
    for (const auto c : parameter.param)
        if (std::isalnum ((unsigned char) c))
            id += c;
    return id;
}

class FactoryPresetRender : public ::testing::TestWithParam<std::string>
{
};
} // namespace FactoryPresetRenderDetail

using FactoryPresetRenderDetail::FactoryPresetRender;

namespace FactoryPresetRenderDetail
{
/** The highest peak a preset may give a take (dBFS): -1 dBFS for material peaking at -3 dBFS or under, 0 dBFS for
    material peaking at a master's -1 dBFS; or the level the material has between its samples, where that lies higher.
    A saw drawn with its full sample steps peaks up to 5 dB over its samples between them, and a read between samples,
    a filter or a resampler plays that level as it is: giving it back is no lift, going over it is. */
double ceilingOf (const Take& take)
{
    static std::map<Take, double> truePeaks;
    auto found = truePeaks.find (take);
    if (found == truePeaks.end())
        found = truePeaks.emplace (take, FactoryPresetMaterials::truePeakOf (inputOf (take))).first;
    return std::max (FactoryPresetMaterials::peaksAsAMaster (take.material) ? 0.0 : -1.0, found->second);
}

/** Whether `peak` (dBFS) lies above the take's ceiling (`ceilingOf`). A peak at or under -1 dBFS (0 dBFS for a
    master's material) lies under it whatever the material's level between its samples, which is then not measured. */
bool peaksAboveTheCeiling (double peak, const Take& take)
{
    return peak > (FactoryPresetMaterials::peaksAsAMaster (take.material) ? 0.0 : -1.0) && peak > ceilingOf (take);
}

/** Renders the preset on each take and checks every bound, printing one line a take for the level table. */
void checkTakes (const juce::String& name, const std::vector<Take>& takes)
{
    const auto* neighbour = neighbourOf (name);
    const auto& design = designOf (name);
    const bool widthOnly = std::all_of (design.modules.begin(),
                                        design.modules.end(),
                                        [] (const auto& module) { return module.module == WidthFlexerId; });
    for (const auto& take : takes)
    {
        SCOPED_TRACE (nameOf (take));
        const auto& input = inputOf (take);
        const auto figures = figuresOf (name, take);
        juce::StringArray broken;
        // The full-step loop at a master's peak is played for its peak alone: limited that hard and that loud, it
        // leaves a drive's level compensation and a room that gives way to loud sustained material little to act on,
        // as they are designed to; the same loop at -3 dBFS holds every other bound.
        const bool peakOnly = take.material == Material::steppedMaster;
        // Within 3 dB of the input, unless the name asks for a change of level. On very quiet material (under
        // -40 dBFS RMS, a mix 30 dB down) only the lower bound: a drive's gain that its clipping takes back on loud
        // material, or a noise bed at its own level, lifts it by nature. Material at an ordinary level is checked.
        if (! peakOnly && ! mayChangeLevel (name) && figures.loudness < -3.0)
            broken.add ("quieter than the input");
        if (! peakOnly && ! mayChangeLevel (name) && decibels (rmsOf (input)) >= quietMaterial
            && figures.loudness > 3.0)
            broken.add ("louder than the input");
        if (peaksAboveTheCeiling (figures.peak, take))
            broken.add ("peaks above " + juce::String (ceilingOf (take), 1) + " dBFS");
        if (figures.stillest >= -40.0)
            broken.add ("the output holds still while the input plays");
        // Every preset sounds of its own on every material at its own rate: beyond the gain and the lag of "Init"
        // that match it best it leaves a tenth of its RMS at least (-20 dB), so that a change of level alone never
        // counts; a width alone leaves material without side as it is. A pure tone through anything that does not
        // move in time comes out a tone of its own frequency, only its level and phase changed: on the held sines
        // that is not asked for. Nor of presets that act on beats 2 and 4 alone on the sub kick, which sounds on 1
        // and 3 only: "Reverb Hits" (its plate hears the backbeat) and "Echo Throws" (its throws) leave it as Init
        // does (0.05 and 0.02 beyond a gain).
        const bool sideless = sideRmsOf (input, 0, input.getNumSamples()) < 0.1 * rmsOf (input);
        const bool pureTone = take.material == Material::sine || take.material == Material::lowTone;
        const bool offItsBeats = (name == "Reverb Hits" || name == "Echo Throws")
                                 && (take.material == Material::subKick || take.material == Material::softSubKick);
        if (! peakOnly && take.rate == takeOf (take.material).rate && ! (widthOnly && sideless))
        {
            // A width alone acts on the side only: on material with little side (a strum, a dense mix) it is heard
            // there, and is measured there as well, the output's side against Init's.
            const auto sounds =
                figures.fromInit > 0.1
                || (widthOnly
                    && beyondAGainOf (sideOf (render (name, take).aligned), sideOf (render ("Init", take).aligned))
                           > 0.1);
            if (! pureTone && ! offItsBeats && ! sounds)
                broken.add ("sounds nearly as Init");
            if (figures.fromNeighbour <= 0.1)
                broken.add (juce::String ("sounds nearly as ") + neighbour->name);
        }
        // Wider: the side grows against the mid, whatever the level.
        if (take.material == Material::pad && (name.startsWith ("Width") || name.contains ("Widener"))
            && widthOf (render (name, take).aligned) <= 1.5 * widthOf (input))
            broken.add ("the pad is not wider");

        // One line a preset and take, for the table of every preset's figures (tools/presets/level-table).
        std::printf ("preset|%s|%s|%.1f|%+.1f|%+.1f|%.2f|%.2f|%.0f|%s\n",
                     name.toRawUTF8(),
                     FactoryPresetMaterials::nameOf (take.material),
                     take.rate / 1000.0,
                     figures.loudness,
                     figures.peak,
                     figures.fromInit,
                     figures.fromNeighbour,
                     figures.stillest,
                     broken.joinIntoString ("; ").toRawUTF8());
        EXPECT_TRUE (broken.isEmpty()) << broken.joinIntoString ("; ") << " (loudness " << figures.loudness
                                       << " dB, peak " << figures.peak << " dBFS, from Init " << figures.fromInit
                                       << ", from neighbour " << figures.fromNeighbour << ", still " << figures.stillest
                                       << " dBFS)";
    }
}
} // namespace FactoryPresetRenderDetail

TEST_P (FactoryPresetRender, KeepsTheLevelOfEveryMaterialMovesWithItAndSoundsOfItsOwn)
{
    using namespace FactoryPresetRenderDetail;
    const juce::String name (GetParam());
    checkTakes (name, takesOf (name, true));
}

// Bright, dense and sub-heavy material at -3 and -6 dBFS: a bright saw lead with vibrato, a dense limited loop, bright
// strums and a kick with a long sub tail.
TEST_P (FactoryPresetRender, KeepsTheLevelOfBrightDenseAndSubMaterial)
{
    using namespace FactoryPresetRenderDetail;
    const juce::String name (GetParam());
    checkTakes (name, takesOf (name, false));
}

// A dense loop whose saws keep their full sample steps, at 60, 120 and 174 BPM and again peaking at -1 dBFS, and a
// mastered mix peaking at -1 dBFS with an ordinary modern master's crest (7.6 dB): an interpolated read, a filter or a
// phase shift shows the peaks such steps hide between their samples, a repeat and a make-up lift them whole.
TEST_P (FactoryPresetRender, HoldsThePeaksOfFullStepAndMasteredMaterialAtEveryTempo)
{
    using namespace FactoryPresetRenderDetail;
    const juce::String name (GetParam());
    std::vector<Take> takes;
    for (const auto material : FactoryPresetMaterials::peakMaterials)
        takes.push_back (takeOf (material));
    checkTakes (name, takes);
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
                          FactoryPresetRenderDetail::testNameOf);

TEST (FactoryPresetLoop, AReadPointStuckFor50MsStandsStillATapeStopsHaltDoesNot)
{
    // A -6 dBFS 440 Hz sine whose read point stops at a crest for a while and then plays on: the held sample is
    // caught from 50 ms on, a halt as short as a tape stop's at the bar line is not.
    using namespace FactoryPresetRenderDetail;
    constexpr double rate = 48000.0;
    const auto withAHold = [] (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, (int) rate);
        const int from = (int) std::round ((0.5 + 0.25 / 440.0) * rate), length = (int) std::round (seconds * rate);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int read = i < from ? i : std::max (from, i - length);
            const auto value = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * read / rate));
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
        return buffer;
    };
    EXPECT_LT (decibels (standingStill (withAHold (0.0), rate)), -40.0);
    EXPECT_LT (decibels (standingStill (withAHold (0.028), rate)), -40.0) << "a tape stop's halt";
    for (const double seconds : { 0.05, 0.08, 0.5 })
        EXPECT_NEAR (decibels (standingStill (withAHold (seconds), rate)), -6.0, 0.1) << seconds << " s held";
    // A held sample stands still at any tempo.
    EXPECT_NEAR (decibels (standingStill (withAHold (0.05), rate, 60.0)), -6.0, 0.1) << "at 60 BPM";
}

TEST (FactoryPresetLoop, InitPassesEveryMaterialThrough)
{
    using namespace FactoryPresetRenderDetail;
    EXPECT_NEAR (inputOf (Material::loop).getMagnitude (0, renderLength),
                 juce::Decibels::decibelsToGain (-2.9f),
                 1.0e-4);
    for (const auto material : FactoryPresetMaterials::allMaterials)
    {
        SCOPED_TRACE (FactoryPresetMaterials::nameOf (material));
        const auto& input = inputOf (material);
        const auto peak = decibels (input.getMagnitude (0, input.getNumSamples())), rms = decibels (rmsOf (input));
        std::printf ("%s: peak %.1f dBFS, RMS %.1f dBFS\n", FactoryPresetMaterials::nameOf (material), peak, rms);
        // Only the quiet drums lie under the level a preset may lift.
        EXPECT_EQ (rms < quietMaterial, material == Material::quietDrums);
        EXPECT_NEAR (decibels (rmsOf (render ("Init", material).aligned) / rmsOf (inputOf (material))), 0.0, 0.1);
    }
}

TEST (FactoryPresetLoop, PeakMaterialKeepsItsStepsAndItsPeak)
{
    // The full-step loop peaks at -3 dBFS at every tempo (and -1 dBFS as loud as a master) and steps by more than its
    // peak from one sample to the next (a saw's fall), and its peaks between samples lie well over those on them; the
    // master's true peak is -1 dBFS, held there by its limiter again and again, its samples no higher, 7.6 dB above
    // its RMS (-8.6 dBFS), as an ordinary modern master. "Init" passes both through.
    using namespace FactoryPresetRenderDetail;
    for (const auto material : FactoryPresetMaterials::peakMaterials)
    {
        SCOPED_TRACE (FactoryPresetMaterials::nameOf (material));
        const auto& input = inputOf (material);
        const auto peak = decibels (input.getMagnitude (0, input.getNumSamples())), rms = decibels (rmsOf (input));
        // The stretches from a sample to the next whose peak, on or between the samples, lies within 0.1 dB of the
        // material's.
        const auto truePeaks = FactoryPresetMaterials::Detail::truePeaksOf (input);
        const auto truePeak = decibels (*std::max_element (truePeaks.begin(), truePeaks.end()));
        const auto atTheCeiling =
            std::count_if (truePeaks.begin(),
                           truePeaks.end(),
                           [truePeak] (double value) { return decibels (value) > truePeak - 0.1; });
        float largestStep = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 1; i < input.getNumSamples(); ++i)
                largestStep =
                    std::max (largestStep, std::abs (input.getSample (channel, i) - input.getSample (channel, i - 1)));
        std::printf ("%s: peak %.2f dBFS (%+.2f dBFS between samples), RMS %.1f dBFS, largest step %.2f, %d stretches "
                     "within 0.1 dB of the peak between samples\n",
                     FactoryPresetMaterials::nameOf (material),
                     peak,
                     truePeak,
                     rms,
                     largestStep,
                     (int) atTheCeiling);
        if (material == Material::mastered)
        {
            EXPECT_NEAR (truePeak, -1.0, 1.0e-3);
            EXPECT_LE (peak, -1.0);
            EXPECT_GT (atTheCeiling, 1000);
            EXPECT_NEAR (rms, -8.6, 0.15);
        }
        else
        {
            EXPECT_NEAR (peak, FactoryPresetMaterials::peaksAsAMaster (material) ? -1.0 : -3.0, 1.0e-3);
            EXPECT_GT (largestStep, input.getMagnitude (0, input.getNumSamples()));
            EXPECT_GT (truePeak, peak + 1.0);
        }
        EXPECT_NEAR (decibels (rmsOf (render ("Init", material).aligned) / rmsOf (input)), 0.0, 0.1);
    }
}

TEST (FactoryPresetSpace, NoSteadyToneComesOutMoreThan2DbAboveItsInputInAnyThirdOfAnOctave)
{
    // Every preset with a Reverb hears a sine stepped through the centres of the thirds of an octave from 25 Hz to
    // 20 kHz, each held 1.5 s (long enough for the longest room to build up), and the level of the tone in the last
    // half second of each step is taken in either ear. At -3 dBFS, the loudest material's peak, the tone comes out no
    // more than 2 dB above its input in any band, so under -1 dBFS: a steady tone is bounded as the ear hears it, in
    // its band, not at the single frequency where a long response peaks. At -12 dBFS the rooms give way less and a
    // wet-forward room rings up on some bands as any hall does on a held note; the held tone's loudness, its power
    // over the bands, stays no more than 3 dB over its input there, as every material's does. At either level the
    // tone's peak, over the whole output, stays under -1 dBFS: a pump or a gate after the room passes its open steps
    // whole, where the band's level is a mean over its steps. (Quieter is not asked here: an echo's repeats may leave
    // the last half second of a step low; the render cases hold every material's loudness over its whole length.)
    using namespace FactoryPresetRenderDetail;
    constexpr double hold = 1.5;
    std::vector<double> centres;
    for (int band = -16; band <= 13; ++band)
        centres.push_back (1000.0 * std::pow (2.0, band / 3.0));
    const int step = (int) (hold * renderRate);
    int reverbs = 0;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        if (! uses (design, ReverbFlexerId))
            continue;
        SCOPED_TRACE (design.name);
        ++reverbs;
        for (const double level : { -3.0, -12.0 })
        {
            const auto amplitude = juce::Decibels::decibelsToGain (level);
            const auto rendered =
                renderNow (design.name, heldTones (centres, step, amplitude, renderRate), Sounds::installed);
            const auto& output = rendered.aligned;
            double worst = -200.0, worstAt = 0.0, power = 0.0;
            const int measured = (int) (0.5 * renderRate);
            for (size_t k = 0; k < centres.size(); ++k)
            {
                const int start = (int) (k + 1) * step - measured;
                const auto left = levelAt (output, start, measured, centres[k], renderRate, 0);
                const auto right = levelAt (output, start, measured, centres[k], renderRate, 1);
                power += 0.5 * (left * left + right * right) / (amplitude * amplitude) / (double) centres.size();
                if (decibels (std::max (left, right) / amplitude) > worst)
                {
                    worst = decibels (std::max (left, right) / amplitude);
                    worstAt = centres[k];
                }
            }
            const auto loudness = 10.0 * std::log10 (power);
            const auto peak = decibels (rendered.peak);
            std::printf ("%s: a steady tone at %.0f dBFS comes out at most %+.2f dB (at %.0f Hz), %+.2f dB over the "
                         "bands, peaking at %+.2f dBFS\n",
                         design.name,
                         level,
                         worst,
                         worstAt,
                         loudness,
                         peak);
            if (level == -3.0)
                EXPECT_LE (worst, 2.0) << "at " << worstAt << " Hz";
            else
                EXPECT_LE (loudness, 3.0);
            EXPECT_LE (peak, -1.0) << "a steady tone at " << level << " dBFS";
        }
    }
    EXPECT_GE (reverbs, 9);
}

TEST (FactoryPresetSpace, AHeldNoteThatChangesOverItsOwnTailStaysUnderTheCeiling)
{
    // Every preset with a Reverb hears three notes held 4 s each, one after the other (157, 198 and 250 Hz, a bass
    // line's steps), at -6 and -9 dBFS, starting on each bar of a four-bar cycle: each note plays over the tail the
    // ones before it still ring with, which a steady tone never meets, and the output's peak stays under -1 dBFS.
    using namespace FactoryPresetRenderDetail;
    const std::vector<double> notes{ 157.0, 198.0, 250.0 };
    const int bars = 2 * (int) renderRate;
    const auto designs = reverbDesigns();
    for (const auto* design : designs)
    {
        SCOPED_TRACE (design->name);
        // From each of the bars of the longest Send cycle (Deep Space's four).
        for (const int start : { 0, 1, 2, 3 })
            for (const double level : { -6.0, -9.0 })
            {
                const auto input = heldTones (notes,
                                              4 * (int) renderRate,
                                              juce::Decibels::decibelsToGain (level),
                                              renderRate,
                                              start * bars,
                                              bars);
                const auto peak = decibels (renderNow (design->name, input, Sounds::installed).peak);
                std::printf ("%s: three held notes at %.0f dBFS from bar %d peak at %+.2f dBFS\n",
                             design->name,
                             level,
                             start + 1,
                             peak);
                EXPECT_LE (peak, -1.0) << "the notes at " << level << " dBFS from bar " << start + 1;
            }
    }
    EXPECT_GE (designs.size(), 9u);
}

namespace FactoryPresetRenderDetail
{
/** The response a preset's Reverb plays, as the product prepared it from the library's file at 48 kHz (its stretch,
    decay and gate applied), as each ear hears it after the band's width, which adds (width - 0.5) x (left - right) to
    the left and takes it from the right. */
juce::AudioBuffer<float> playedRoomOf (const juce::String& name)
{
    const UserHome home (FactorySoundHomes::withSounds());
    ProductTestInstance instance ({}, renderRate, renderBlock);
    EXPECT_TRUE (loadFactoryPreset (instance, name)) << name;
    EXPECT_TRUE (waitForSoundsOnTheAudioSide (instance));
    const auto mid = Defs::Band::mid;
    const auto response = instance.audio().reverb.getBand (mid)->impulseResponse.getValue();
    if (response == nullptr)
        return {};
    const auto& samples = response->getSamples();
    const auto k = instance.message().reverb.getBand (mid)->width.getValue() - 0.5f;
    juce::AudioBuffer<float> ears (2, response->getLength());
    for (int i = 0; i < ears.getNumSamples(); ++i)
    {
        const auto left = samples.getSample (0, i), right = samples.getSample (1, i);
        ears.setSample (0, i, left + k * (left - right));
        ears.setSample (1, i, right - k * (left - right));
    }
    return ears;
}

class FactoryPresetRoom : public ::testing::TestWithParam<std::string>
{
};
} // namespace FactoryPresetRenderDetail

using FactoryPresetRenderDetail::FactoryPresetRoom;

TEST_P (FactoryPresetRoom, HeldAtTheFrequenciesItsResponseRingsLoudestStaysUnderTheCeiling)
{
    // The room a preset plays, as the product prepared it, at the three single frequencies where either ear of its
    // response is loudest (each a third of an octave from the others): a held sine meets the response there at its
    // whole gain, which in a third of an octave heard as a band is only its mean. Held at -6 and -9 dBFS: the three
    // one after another, 4 s each (the loudest last, over the tails of the others), from each bar of the longest Send
    // cycle (Deep Space's four), and the loudest alone for 12 s. The output's peak, between its samples too, stays
    // under -1 dBFS.
    using namespace FactoryPresetRenderDetail;
    const juce::String name (GetParam());
    const auto ears = playedRoomOf (name);
    ASSERT_GT (ears.getNumSamples(), 0) << "no room reached the audio side";
    std::vector<ResponseSpectrum::Power> channels;
    for (int channel = 0; channel < 2; ++channel)
        channels.push_back (
            ResponseSpectrum::powerOf (ears.getReadPointer (channel), ears.getNumSamples(), renderRate));
    auto notes = ResponseSpectrum::loudestFrequenciesOf (channels, 3);
    ASSERT_EQ (notes.size(), 3u);
    ResponseSpectrum::Excess excess;
    for (const auto& channel : channels)
        if (const auto found = ResponseSpectrum::largestExcessOf (channel); found.decibels > excess.decibels)
            excess = found;
    std::printf ("%s: the response rings loudest at %.2f, %.2f and %.2f Hz; its largest single frequency stands "
                 "%+.1f dB over its third of an octave (at %.2f Hz)\n",
                 name.toRawUTF8(),
                 notes[0],
                 notes[1],
                 notes[2],
                 excess.decibels,
                 excess.frequency);
    const int bars = 2 * (int) renderRate;
    struct Held
    {
        std::vector<double> frequencies;
        int length;
        int start;
    };
    std::vector<Held> takes;
    for (const int start : { 0, 1, 2, 3 })
        takes.push_back ({ { notes[2], notes[1], notes[0] }, 4 * (int) renderRate, start });
    takes.push_back ({ { notes[0] }, 12 * (int) renderRate, 0 });
    for (const auto& take : takes)
        for (const double level : { -6.0, -9.0 })
        {
            const auto input = heldTones (take.frequencies,
                                          take.length,
                                          juce::Decibels::decibelsToGain (level),
                                          renderRate,
                                          take.start * bars,
                                          bars);
            const auto rendered = renderNow (name, input, Sounds::installed);
            const auto truePeak = FactoryPresetMaterials::truePeakOf (rendered.aligned);
            std::printf ("%s: %d held for %d s at %.0f dBFS from bar %d peak at %+.2f dBFS (%+.2f dBFS between "
                         "samples)\n",
                         name.toRawUTF8(),
                         (int) take.frequencies.size(),
                         take.length / (int) renderRate,
                         level,
                         take.start + 1,
                         decibels (rendered.peak),
                         truePeak);
            EXPECT_LE (std::max (truePeak, decibels (rendered.peak)), -1.0)
                << take.frequencies.size() << " held at " << level << " dBFS from bar " << take.start + 1;
        }
}

INSTANTIATE_TEST_SUITE_P (EveryReverbPreset,
                          FactoryPresetRoom,
                          ::testing::ValuesIn (
                              []
                              {
                                  std::vector<std::string> names;
                                  for (const auto* design : FactoryPresetRenderDetail::reverbDesigns())
                                      names.push_back (design->name);
                                  return names;
                              }()),
                          FactoryPresetRenderDetail::testNameOf);

TEST (FactoryPresetSpace, EveryReverbPresetsRoomSitsAtItsDesignedDirectToReverberantRatio)
{
    // An impulse (-6 dBFS) on each eighth of the third bar, each played on its own from the transport's start at 120
    // BPM: the direct sound is the output from 1 ms before the impulse's place to 5 ms after it (the dry path and its
    // crossovers' ringing; the rooms' first reflections come later), the reverberant sound all that follows, to 10 s.
    // The room of a preset is the ratio of their energies at the eighth where it is wettest (where its Send lets the
    // impulse in most, its gate least cut the tail, or, for the echoes, its repeats come back). The rooms the library's
    // design asks for: the shimmer, the swelling hall and the deep space wet-forward (-2 dB: their rooms give way to
    // loud sustained material and bloom after it, and that bloom stays under the ceiling), the gated hall even (0 dB),
    // the hits and rhythms clearly heard (+4 and +6 dB), the pump's room under its beat (+8 dB, so that a pad through
    // it still pumps once a beat), the echoes' repeats as loud as the dry sound (0 dB). Each lies within 2.5 dB of its
    // figure: the Send's lane at the wettest eighth may not be wholly open, and the return gives way to the impulse
    // itself for a moment, which the design's figure counts only as its follower plays it at one eighth. Gated Hall's
    // gate may close on the impulse while its tail passes the open steps, so its wettest eighth may lie up to 4.5 dB
    // wetter. The render cases above hear every one distinct from "Init" beyond a gain on every material.
    using namespace FactoryPresetRenderDetail;
    const std::map<juce::String, double> designed{ { "Gated Hall", 0.0 },     { "Pumping Verb", 8.0 },
                                                   { "Swelling Hall", -2.0 }, { "Reverb Hits", 4.0 },
                                                   { "Rhythmic Verb", 6.0 },  { "Pitch-Up Shimmer", -2.0 },
                                                   { "Deep Space", -2.0 },    { "Echo Throws", 0.0 },
                                                   { "Space Echo", 0.0 } };
    const int length = 10 * (int) renderRate, eighth = bar / 8;
    const int before = (int) (0.001 * renderRate), early = (int) (0.005 * renderRate);
    int reverbs = 0;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        if (! uses (design, ReverbFlexerId))
            continue;
        SCOPED_TRACE (design.name);
        ++reverbs;
        const auto found = designed.find (design.name);
        ASSERT_NE (found, designed.end()) << "a reverb preset without its designed room";
        double wettest = 1000.0, direct = 0.0, reverberant = 0.0;
        juce::String each;
        for (int k = 0; k < 8; ++k)
        {
            juce::AudioBuffer<float> input (2, length);
            input.clear();
            const int at = 2 * bar + k * eighth;
            input.setSample (0, at, 0.5f);
            input.setSample (1, at, 0.5f);
            const auto output = renderNow (design.name, input, Sounds::installed).aligned;
            const auto energyOf = [&output] (int from, int to)
            {
                const auto rms = rmsOf (output, from, to - from);
                return rms * rms * (to - from);
            };
            const auto d = energyOf (at - before, at + early), r = energyOf (at + early, length);
            direct += d;
            reverberant += r;
            const auto ratio = 10.0 * std::log10 (std::max (1.0e-30, d) / std::max (1.0e-30, r));
            if (d > 0.0 && r > 0.0)
                wettest = std::min (wettest, ratio);
            each << juce::String (ratio, 1) << " ";
        }
        std::printf ("%s: room %+.1f dB at its wettest eighth (designed %+.1f dB), %+.1f dB over the bar; each "
                     "eighth: %s\n",
                     design.name,
                     wettest,
                     found->second,
                     10.0 * std::log10 (direct / reverberant),
                     each.toRawUTF8());
        const double wetter = design.name == juce::String ("Gated Hall") ? 4.5 : 2.5;
        EXPECT_GE (wettest, found->second - wetter);
        EXPECT_LE (wettest, found->second + 2.5);
    }
    EXPECT_GE (reverbs, 9);
}

TEST (FactoryPresetFilter, SweepsStayWithinTheMusicalRangeOfWhatTheyFilter)
{
    // A filter sweep over a bright lead (A3 to A4) and a voice (110 to 196 Hz) never closes below their fundamentals:
    // every 50 ms window of the output keeps within 12 dB of the input's.
    using namespace FactoryPresetRenderDetail;
    int sweeps = 0;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        const juce::String name (design.name);
        if (! uses (design, FilterFlexerId) || ! name.contains ("Sweep"))
            continue;
        ++sweeps;
        for (const auto material : { Material::lead, Material::vowel })
        {
            SCOPED_TRACE (name + " on " + FactoryPresetMaterials::nameOf (material));
            const auto take = takeOf (material);
            const auto& input = inputOf (take);
            const auto& output = render (name, take).aligned;
            const int window = (int) (0.05 * take.rate);
            double deepest = 0.0;
            for (int start = window; start + window <= input.getNumSamples(); start += window)
                deepest = std::min (deepest, decibels (rmsOf (output, start, window) / rmsOf (input, start, window)));
            std::printf ("%s on %s: deepest fall %.1f dB\n",
                         name.toRawUTF8(),
                         FactoryPresetMaterials::nameOf (material),
                         deepest);
            EXPECT_GT (deepest, -12.0) << "the sweep closes below the fundamental";
        }
    }
    EXPECT_GE (sweeps, 1);
}

TEST (FactoryPresetDrive, DrivePresetsKeepABassAtAnOrdinaryLevelWithin3Db)
{
    // Every preset that plays the Drive module on a plucked bass line at the levels ordinary material plays at (RMS
    // -24, -18 and -12 dBFS) and on a slapped bass (sharp, bright attacks over a quickly falling body, its peaks 17 dB
    // over its RMS) at -24 and -21 dBFS: each comes out within 3 dB of its input. A drive that no longer clips a
    // quieter sound must not lift it with a make-up made for a louder one.
    using namespace FactoryPresetRenderDetail;
    const auto& bass = inputOf (Material::bass);
    const auto slap = FactoryPresetMaterials::Detail::slapBass (renderRate, -5.0f);
    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& material;
        double rms;
    };
    const Case cases[] = { { "bass", bass, -24.0 },
                           { "bass", bass, -18.0 },
                           { "bass", bass, -12.0 },
                           { "slap", slap, -24.0 },
                           { "slap", slap, -21.0 } };
    int drives = 0;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        if (! uses (design, DriveFlexerId))
            continue;
        ++drives;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (design.name) + " on the " + c.name + " at RMS " + juce::String (c.rms)
                          + " dBFS");
            juce::AudioBuffer<float> input (c.material);
            input.applyGain ((float) juce::Decibels::decibelsToGain (c.rms - decibels (rmsOf (c.material))));
            const auto output = renderNow (design.name, input, Sounds::installed, renderRate, 100.0).aligned;
            const auto loudness = decibels (rmsOf (output) / rmsOf (input));
            std::printf ("%s on the %s at RMS %.0f dBFS: %+.1f dB\n", design.name, c.name, c.rms, loudness);
            EXPECT_NEAR (loudness, 0.0, 3.0);
        }
    }
    EXPECT_GE (drives, 5);
}

TEST (FactoryPresetNoise, NoisePresetsHoldTheirPeakOnEveryPlay)
{
    // A noise's bursts and crackles are drawn anew in every play (a new processor seeds them from the time and its own
    // address): the noise presets on loud material peak under -1 dBFS from every seed of a fixed list, which holds
    // the render's own seed, the ends of the range and the seeds of the loudest plays found among 60 seeds of each
    // preset and material.
    using namespace FactoryPresetRenderDetail;
    constexpr std::uint32_t seeds[] = { playedSeed, 0u,      4409999u, 2803834u, 1999562u, 3222678u,
                                        1173409u,   801894u, 3618452u, 2000751u, 381861u };
    for (const auto* name : { "Noise Hits", "Vinyl Dust", "Noise Riser" })
        for (const auto material : { Material::drums, Material::loop, Material::lowTone })
        {
            SCOPED_TRACE (juce::String (name) + " on " + FactoryPresetMaterials::nameOf (material));
            double loudest = -200.0;
            for (const auto seed : seeds)
                loudest = std::max (
                    loudest,
                    decibels (renderNow (name, inputOf (material), Sounds::installed, renderRate, 120.0, seed).peak));
            std::printf ("%s on %s: loudest peak of %d seeds %+.2f dBFS\n",
                         name,
                         FactoryPresetMaterials::nameOf (material),
                         (int) std::size (seeds),
                         loudest);
            EXPECT_LE (loudest, -1.0);
        }
}

TEST (FactoryPresetNoise, NoiseHitsHoldsItsPeakOnADenseMixFromEverySeed)
{
    // Noise Hits' bursts over a dense, limited mix peaking at -3 dBFS, whose peaks come often: from each of 40 seeds
    // the output stays under -1 dBFS. A burst's level is bounded by how it is made (its values drawn within four
    // standard deviations, read between them at most 1.25 times as far out), not by how rarely a draw goes further.
    using namespace FactoryPresetRenderDetail;
    const auto& input = inputOf (Material::dense);
    double loudest = -200.0;
    for (std::uint32_t i = 0; i < 40; ++i)
    {
        const auto seed = (playedSeed + i * 110281u) % 4410000u;
        const auto peak = decibels (renderNow ("Noise Hits", input, Sounds::installed, renderRate, 120.0, seed).peak);
        EXPECT_LE (peak, -1.0) << "seed " << seed;
        loudest = std::max (loudest, peak);
    }
    std::printf ("Noise Hits on the dense mix: loudest peak of 40 seeds %+.2f dBFS\n", loudest);
}

TEST (FactoryPresetNoise, NoiseHitsHoldsItsPeakOnAMasteredMixFromEverySeed)
{
    // Noise Hits' bursts over a mastered mix peaking at -1 dBFS, whose peaks come as often as a limited mix's and
    // leave less room at the top than the -3 dBFS material: the output stays under 0 dBFS from every seed of a fixed
    // list, which holds the render's own seed, the ends of the range and the seeds of the loudest plays found among
    // 600 seeds of bursts held under -1 dBFS on the -3 dBFS material alone (up to 0.15 dB over).
    using namespace FactoryPresetRenderDetail;
    constexpr std::uint32_t seeds[] = { playedSeed, 0u, 4409999u, 606633u, 3472898u, 3411656u, 3855948u, 4025761u };
    const auto& input = inputOf (Material::mastered);
    double loudest = -200.0;
    for (const auto seed : seeds)
    {
        const auto peak = decibels (renderNow ("Noise Hits", input, Sounds::installed, renderRate, 120.0, seed).peak);
        EXPECT_LE (peak, ceilingOf (takeOf (Material::mastered))) << "seed " << seed;
        loudest = std::max (loudest, peak);
    }
    std::printf ("Noise Hits on the mastered mix: loudest peak of %d seeds %+.2f dBFS\n",
                 (int) std::size (seeds),
                 loudest);
}

TEST (FactoryPresetNoise, VinylDustsCracklesNeverSitOnACeiling)
{
    // Vinyl Dust's crackle as its Noise plays it (the tone filter after it switched off, the trim a plain gain),
    // sixteen seconds over silence: no loud click (a peak above half the loudest) holds its top, within a
    // ten-thousandth, over three samples, as a click cut off at a ceiling does (a sampled peak that falls between two
    // samples may show two alike).
    using namespace FactoryPresetRenderDetail;
    juce::AudioBuffer<float> silence (2, renderLength);
    silence.clear();
    const auto output = renderNow ("Vinyl Dust",
                                   silence,
                                   Sounds::installed,
                                   renderRate,
                                   120.0,
                                   playedSeed,
                                   [] (PluginState& state) { state.filter.on.set (false); })
                            .aligned;
    const auto loudest = output.getMagnitude (0, output.getNumSamples());
    ASSERT_GT (loudest, 0.0f);
    int clicks = 0, held = 0;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* x = output.getReadPointer (channel);
        for (int i = 1; i + 1 < output.getNumSamples(); ++i)
        {
            const auto top = std::abs (x[i]);
            if (top < 0.5f * loudest || top < std::abs (x[i - 1]) || top <= std::abs (x[i + 1]))
                continue;
            ++clicks;
            // The samples around the top that lie within a ten-thousandth of it, on its side.
            int run = 1;
            for (int j = i - 1; j >= 0 && x[j] * x[i] > 0.0f && std::abs (x[j]) >= top * 0.9999f; --j)
                ++run;
            for (int j = i + 1; j < output.getNumSamples() && x[j] * x[i] > 0.0f && std::abs (x[j]) >= top * 0.9999f;
                 ++j)
                ++run;
            held += run >= 3 ? 1 : 0;
        }
    }
    std::printf ("Vinyl Dust: %d of %d loud clicks hold their top\n", held, clicks);
    EXPECT_GT (clicks, 20);
    EXPECT_EQ (held, 0);
}

TEST (FactoryPresetSounds, SpaceAndLoFiPresetsPlayTheLibrarysFilesAndItsNoisesAreHeard)
{
    // Every Space preset's reverb and every Lo-Fi preset's noise comes from the library's files: installed, they change
    // the sound; missing, a room plays the built-in hall in the place of its response (it still sounds of its own on
    // a lead beyond a gain of Init, as with its file), a noise falls silent. A Lo-Fi noise sits audibly under the
    // music.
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
        const auto& loop = inputOf (Material::loop);
        const auto change = rmsOfDifference (render (design.name, Material::loop).aligned,
                                             render (design.name, Material::loop, Sounds::missing).aligned)
                            / rmsOf (loop);
        std::printf ("%s: the library's files change the loop by %.0f %%\n", design.name, change * 100.0);
        // A room is heard beside the dry sound, the wet-forward ones over it: each changes a lead by a tenth or more
        // beyond a gain of Init, and its response, against the built-in hall in its place, changes the loop as much
        // as a room of its own is heard (the Space Echo's spring, under its repeats, the least). A noise is heard
        // above 10 %.
        EXPECT_GT (change, 0.1) << "the library's files are not heard";
        if (space)
        {
            ++spaces;
            const auto& lead = render ("Init", Material::lead).aligned;
            const auto withFiles = beyondAGainOf (render (design.name, Material::lead).aligned, lead);
            const auto without = beyondAGainOf (render (design.name, Material::lead, Sounds::missing).aligned, lead);
            std::printf ("%s: on the lead %.2f beyond a gain of Init with the library's files, %.2f without them\n",
                         design.name,
                         withFiles,
                         without);
            EXPECT_GT (withFiles, 0.1) << "the room is not heard on the lead";
            EXPECT_GT (without, 0.1) << "without the library's files the room is gone";
        }
        if (noise)
        {
            ++noises;
            // The noise alone: the pad with the files, less the pad without them.
            const auto level =
                decibels (rmsOfDifference (render (design.name, Material::pad).aligned,
                                           render (design.name, Material::pad, Sounds::missing).aligned));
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
    const auto& input = inputOf (Material::loop);
    const auto& output = render ("Reverse Bar", Material::loop).aligned;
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
    const auto& output = render ("Repeat Fade", Material::pad).aligned;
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
        const auto envelope = envelopeOf (render (name, Material::pad).aligned);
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
    const auto& loud = inputOf (Material::loop);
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
    const auto& shimmer = render ("Pitch-Up Shimmer", Material::sine).aligned;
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
        const auto& tape = render (name, Material::sine).aligned;
        const auto cents = centsOver (tape, (int) (0.25 * renderRate), 2 * bar);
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

namespace FactoryPresetRenderDetail
{
/** The factory presets whose Liquid module plays a phaser. */
std::vector<juce::String> phaserPresets()
{
    std::vector<juce::String> names;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        if (! uses (design, LiquidFlexerId))
            continue;
        ProductTestInstance instance ({}, renderRate, renderBlock);
        EXPECT_TRUE (loadFactoryPreset (instance, design.name)) << design.name;
        if (instance.message().liquid.getBand (Defs::Band::mid)->typeWithBypass.getValue()
            == LiquidFlexerTypeWithByPass::Phaser)
            names.push_back (design.name);
    }
    return names;
}

/** How far a moving notch stands under the response around it, in each 0.1 s window of white noise through a preset
    (one channel): the window's magnitude response (the cross-spectrum of input and output over the input's spectrum,
    averaged over Hann segments of 1,024 samples a quarter apart), and its deepest point between 50 Hz and 15 kHz, in
    dB under the window's median response over that range. */
std::vector<double>
notchDepthsOf (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channel)
{
    constexpr int size = 1024, hop = size / 4;
    const int window = (int) (0.1 * renderRate);
    const int lowest = (int) std::ceil (50.0 * size / renderRate), highest = (int) (15000.0 * size / renderRate);
    FftPffft fft (size);
    auto x = FftPffft::allocate (size), y = FftPffft::allocate (size);
    std::vector<double> depths;
    for (int start = 0; start + window <= input.getNumSamples(); start += window)
    {
        std::vector<double> crossRe (size / 2, 0.0), crossIm (size / 2, 0.0), power (size / 2, 0.0);
        for (int at = start; at + size <= start + window; at += hop)
        {
            for (int i = 0; i < size; ++i)
            {
                const auto hann = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));
                x[(size_t) i] = input.getSample (channel, at + i) * hann;
                y[(size_t) i] = output.getSample (channel, at + i) * hann;
            }
            fft.forwardOrdered (x.get(), x.get());
            fft.forwardOrdered (y.get(), y.get());
            for (int k = 1; k < size / 2; ++k)
            {
                const double xr = x[(size_t) (2 * k)], xi = x[(size_t) (2 * k + 1)];
                const double yr = y[(size_t) (2 * k)], yi = y[(size_t) (2 * k + 1)];
                crossRe[(size_t) k] += yr * xr + yi * xi;
                crossIm[(size_t) k] += yi * xr - yr * xi;
                power[(size_t) k] += xr * xr + xi * xi;
            }
        }
        std::vector<double> response;
        for (int k = lowest; k <= highest; ++k)
            response.push_back (decibels (std::hypot (crossRe[(size_t) k], crossIm[(size_t) k]) / power[(size_t) k]));
        auto sorted = response;
        std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
        const auto median = sorted[sorted.size() / 2];
        depths.push_back (median - *std::min_element (response.begin(), response.end()));
    }
    return depths;
}
} // namespace FactoryPresetRenderDetail

TEST (FactoryPresetLiquid, EveryPhasersMovingNotchIsAtLeastAsDeepAsACommonPhasersDefault)
{
    // White noise through every factory phaser, eight seconds from the transport's start: in the typical 0.1 s window
    // (the median of every window's, in either ear) the moving notch stands at least 4.1 dB under the window's median
    // response, as deep as a common phaser's at its defaults by the same measure; a phaser that only colours the
    // sound a little is not heard to phase.
    using namespace FactoryPresetRenderDetail;
    juce::Random random (1234);
    juce::AudioBuffer<float> noise (2, 8 * (int) renderRate);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    const auto phasers = phaserPresets();
    for (const auto& name : phasers)
    {
        SCOPED_TRACE (name);
        const auto output = renderNow (name, noise, Sounds::installed).aligned;
        std::vector<double> depths;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto each = notchDepthsOf (noise, output, channel);
            depths.insert (depths.end(), each.begin(), each.end());
        }
        std::sort (depths.begin(), depths.end());
        const auto typical = depths[depths.size() / 2];
        std::printf ("%s: the moving notch %.2f dB under the window's median response (windows from %.2f to %.2f dB)\n",
                     name.toRawUTF8(),
                     typical,
                     depths.front(),
                     depths.back());
        EXPECT_GE (typical, 4.1);
    }
    EXPECT_GE (phasers.size(), 2u);
}

namespace FactoryPresetRenderDetail
{
/** How an instance starts playing a take: loaded and played at once, or, as `renderNow` does, after its sounds arrived
    and a reset, past silent blocks; in host blocks of `block` samples. */
struct Start
{
    bool afterAReset;
    int block;
};

/** The largest sample (dBFS) of `input` played through the factory preset of that name, after `leadIn` samples of
    silence with the transport running from its start at `tempo`, the instance started as `start` says. */
double peakOfATake (
    const juce::String& name, const juce::AudioBuffer<float>& input, const Start& start, double tempo, int leadIn)
{
    const UserHome home (FactorySoundHomes::withSounds());
    ProductTestInstance instance ({}, renderRate, start.block);
    EXPECT_TRUE (loadFactoryPreset (instance, name)) << name;
    PlayingTransport transport;
    transport.tempo = tempo;
    instance.processor->setPlayHead (&transport);
    const juce::ScopeGuard detach{ [&] { instance.processor->setPlayHead (nullptr); } };
    if (start.afterAReset)
    {
        waitForTheSoundsThereAre (instance, Sounds::installed);
        instance.processor->reset();
    }
    // A noise the preset plays starts from the render's own seed, so that every run gives the same verdict.
    if (auto* noise = ModuleTestHelpers::processorOf<NoiseFlexerProcessor> (instance, NoiseFlexerId))
        noise->restartFrom (playedSeed);
    for (int i = 0; start.afterAReset && i < 8; ++i)
    {
        juce::AudioBuffer<float> silence (2, start.block);
        silence.clear();
        juce::MidiBuffer midi;
        instance.processor->processBlock (silence, midi);
    }
    const int total = leadIn + input.getNumSamples() + (int) renderRate / 2;
    float peak = 0.0f;
    juce::AudioBuffer<float> chunk (2, start.block);
    for (int at = 0; at < total; at += start.block)
    {
        const int count = std::min (start.block, total - at);
        chunk.setSize (2, count, false, false, true);
        // Silence, the input from `leadIn` on, silence again past its end.
        const int from = std::clamp (leadIn - at, 0, count);
        const int to = std::clamp (leadIn + input.getNumSamples() - at, from, count);
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* samples = chunk.getWritePointer (channel);
            std::fill_n (samples, from, 0.0f);
            if (to > from)
                std::copy_n (input.getReadPointer (channel, at + from - leadIn), to - from, samples + from);
            std::fill_n (samples + to, count - to, 0.0f);
        }
        transport.samples = at;
        juce::MidiBuffer midi;
        instance.processor->processBlock (chunk, midi);
        peak = std::max (peak, chunk.getMagnitude (0, count));
    }
    return decibels (peak);
}
} // namespace FactoryPresetRenderDetail

namespace FactoryPresetRenderDetail
{
class FactoryPresetTakes : public ::testing::TestWithParam<std::string>
{
};

std::vector<std::string> packsOfTheLibrary()
{
    std::vector<std::string> packs;
    for (const auto& design : FactoryLibrary::getDesigns())
        if (std::find (packs.begin(), packs.end(), design.pack) == packs.end())
            packs.push_back (design.pack);
    return packs;
}
} // namespace FactoryPresetRenderDetail

using FactoryPresetRenderDetail::FactoryPresetTakes;

TEST_P (FactoryPresetTakes, EveryPresetHoldsAMastersPeakAtEveryStartTempoAndPlaceInTheBar)
{
    // The mastered mix (its true peak at -1 dBFS) through every preset of the pack in eighteen takes that differ only
    // in how the instance started (at once in host blocks of 512, or after its sounds arrived, a reset and silent
    // blocks, in blocks of 64), the tempo (100, 120 and 140 BPM) and where the master sits against the bar (from the
    // transport's start, or 0.5 s or 2 s after it): in none does the output pass 0 dBFS less the 0.2 dB the designs
    // keep under it. A stage's lift of a peak depends on where its waves, its followers and its holds stand as the
    // peak comes; the design bounds it at all of them, not at the one the render cases play.
    using namespace FactoryPresetRenderDetail;
    const auto& master = inputOf (Material::mastered);
    constexpr double margin = 0.2;
    const auto ceiling = ceilingOf (takeOf (Material::mastered)) - margin;
    int presets = 0;
    for (const auto& design : FactoryLibrary::getDesigns())
    {
        if (GetParam() != design.pack)
            continue;
        ++presets;
        double loudest = -200.0;
        int over = 0;
        for (const auto& start : { Start{ false, 512 }, Start{ true, 64 } })
            for (const double tempo : { 100.0, 120.0, 140.0 })
                for (const double leadIn : { 0.0, 0.5, 2.0 })
                {
                    const auto peak = peakOfATake (design.name, master, start, tempo, (int) (leadIn * renderRate));
                    std::printf ("%s on the master from %.1f s at %.0f BPM, %s: peak %+.2f dBFS\n",
                                 design.name,
                                 leadIn,
                                 tempo,
                                 start.afterAReset ? "after a reset" : "at once",
                                 peak);
                    EXPECT_LE (peak, ceiling) << design.name << " from " << leadIn << " s at " << tempo << " BPM, "
                                              << (start.afterAReset ? "after a reset" : "at once");
                    loudest = std::max (loudest, peak);
                    over += peak > ceiling ? 1 : 0;
                }
        std::printf ("%s: loudest of 18 takes %+.2f dBFS, %d over %.1f dBFS\n", design.name, loudest, over, ceiling);
    }
    EXPECT_GE (presets, 2);
}

// One test a pack, so that CTest plays the packs side by side.
INSTANTIATE_TEST_SUITE_P (EveryPack,
                          FactoryPresetTakes,
                          ::testing::ValuesIn (FactoryPresetRenderDetail::packsOfTheLibrary()),
                          FactoryPresetRenderDetail::testNameOf);

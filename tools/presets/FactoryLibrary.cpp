#include "FactoryLibrary.h"

#include "ToolProductFactory.h"
#include "document/PluginStateTransmitter.h"
#include "dsp/ConvolutionReverb.h"
#include "dsp/FftPffft.h"
#include "dsp/FilterLaws.h"
#include "dsp/LfoLength.h"
#include "dsp/WaveSpline.h"
#include "dsp/analysis/EnvelopeFollowerCore.h"
#include "engine/AudioProcessor.h"
#include "engine/EnvelopeFollowerProcessorKestrelon.h"
#include "engine/NoiseDefinitionLoader.h"
#include "engine/ProductFactory.h"
#include "engine/ThreadedImpulseResponseLoader.h"
#include "library/DatabaseInitializer.h"
#include "library/LibraryCommandQueue.h"
#include "library/LibraryDataFiles.h"
#include "library/PresetManager.h"
#include "library/filter/KestrelonCustomPresetColumnFilter.h"
#include "model/AllFlexerStates.h"
#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerBandStateBase.h"
#include "model/FlexerSectionState.h"
#include "model/FlexerStateBase.h"
#include "model/ModuleDefs.h"
#include "model/PluginState.h"
#include "modules/crush/CrushFlexerModulation.h"
#include "modules/filter/FilterEngineResponse.h"
#include "modules/noise/NoiseFlexerModulation.h"
#include "modules/time/TimeFlexerModulation.h"
#include "resources/Resources.h"
#include "sounds/FactorySounds.h"
#include "tables/FilePathProviderIds.h"
#include "tables/SharedConstants.h"
#include "wave/FactoryWaveResources.h"
#include "wave/WaveStateModelCache.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace FactoryLibraryDetail
{
const juce::String author{ "Brellinox" };
/** The state-document version the presets are written in. */
constexpr int documentVersion = 74;

/** A lane held at one level (0..1) in every band: a flat wave, as a user sets a lane that does not move. */
template <class Band>
void holdLane (Band& band, int section, float level)
{
    if (auto* state = band.getSection (section))
        state->lfo.wave.setPointValues ({ { 0, 2.0f * level - 1.0f, WavePoint::hard } });
}

/** Calls `function` with each of the module's three bands. */
template <class Module, class Function>
void forEachBand (Module& module, Function&& function)
{
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        function (*module.getBand (band));
}

/** The filter types as the Filter module lists them ("Clean LP 6dB" is 0). */
enum FilterType
{
    cleanLp12 = 1,
    warmLp12 = 2,
    cleanLp24 = 3,
    warmLp24 = 4,
    warmBp12 = 11,
    cleanBp24 = 12
};

void setFilter (PluginState& state, int type, float resonance, float drive = -1.0f)
{
    forEachBand (state.filter,
                 [&] (FilterFlexerBandState& band)
                 {
                     band.typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (type));
                     holdLane (band, 1, resonance);
                     if (drive >= 0.0f)
                         band.drive.set (drive);
                 });
}

/** An impulse response in every band (a library path), with its decay, width and pre-delay. */
void setReverb (PluginState& state,
                const juce::String& response,
                float decay,
                float width,
                Defs::ReverbDelaySync preDelay = Defs::ReverbDelaySync::free,
                bool gated = false)
{
    forEachBand (state.reverb,
                 [&] (ReverbFlexerBandState& band)
                 {
                     band.impulseResponseFile.set (response);
                     band.decayTime.set (decay);
                     band.width.set (width);
                     band.delaySync.set (preDelay);
                     band.gatedMode.set (gated);
                 });
}

/** The built-in hall, which needs no file. */
void setHall (PluginState& state,
              float decay,
              float width,
              Defs::ReverbDelaySync preDelay = Defs::ReverbDelaySync::free,
              bool gated = false)
{
    setReverb (state, FilePathProviderIds::reverbStandardHallEntry, decay, width, preDelay, gated);
}

/** The library's responses the Space presets play: they come with the library's sound files. */
namespace Space
{
const juce::String smoothHall{ "01 HALL/00 Standard/10 Smooth Hall 1 r12.wav" };
const juce::String shimmerHall{ "01 HALL/00 Standard/10 Smooth Hall 2 r12.wav" };
const juce::String largeHall{ "01 HALL/00 Standard/00 Standard Hall 3 r12.wav" };
const juce::String plate{ "04 MECHANICAL/25 Plate/10 Standard Plate 3 r12.wav" };
const juce::String room{ "05 ROOM/30 Standard/00 Standard Room 2 r12.wav" };
const juce::String spring{ "04 MECHANICAL/20 Spring/10 Standard Spring r12.wav" };
const juce::String darkSpring{ "04 MECHANICAL/20 Spring/30 Dark Spring 1 r12.wav" };
} // namespace Space

/** The library's noises the Lo-Fi presets play. */
namespace LoFi
{
const juce::String vinyl{ "2 TEXTURE/01 Vinyl/00 Vinyl Crackle 1 48k.wav" };
const juce::String radio{ "3 TONAL/03 Radio/00 AM Static 48k.wav" };
} // namespace LoFi

/** A noise in every band (a library path, white noise unless said), band-limited between the two cutoffs (0..1), at a
    gain (0..1). */
void setNoise (PluginState& state,
               float highPass,
               float lowPass,
               float gain,
               const juce::String& noise = FilePathProviderIds::noiseWhiteEntry)
{
    forEachBand (state.noise,
                 [&] (NoiseFlexerBandState& band)
                 {
                     band.file.set (noise);
                     band.hpCutoff.set (highPass);
                     band.lpCutoff.set (lowPass);
                     band.gain.set (gain);
                 });
}

void setCrush (PluginState& state, bool dither, bool damp, float treble, float jitter = 0.0f, float push = 0.0f)
{
    forEachBand (state.crush,
                 [&] (CrushFlexerBandState& band)
                 {
                     band.bitsDcOffset.set (push);
                     band.dither.set (dither);
                     band.damp.set (damp);
                     band.treble.set (treble);
                     band.jitter.set (jitter);
                 });
}

void setLiquid (PluginState& state, LiquidFlexerTypeWithByPass type, float feedback, float stereoOffset)
{
    forEachBand (state.liquid,
                 [&] (LiquidFlexerBandState& band)
                 {
                     band.typeWithBypass.set (type);
                     holdLane (band, 1, feedback);
                     band.stereoOffset.set (stereoOffset);
                 });
}

void setTime (PluginState& state,
              Defs::TimeStepMode steps,
              Defs::TimeMaxOffset reach = Defs::TimeMaxOffset::asLfoLength)
{
    forEachBand (state.time,
                 [&] (TimeFlexerBandState& band)
                 {
                     band.stepMode.set (steps);
                     band.delayTimeMax.set (reach);
                 });
}

void setPanMode (PluginState& state, PanFlexerModulationMode mode)
{
    forEachBand (state.pan, [&] (PanFlexerBandState& band) { band.panMode.set (mode); });
}

/** A lane's wave in every band of a module, from points (x 0..1 of the cycle, y -1..1, corner). */
template <class Module>
void setLaneWave (Module& module, int section, std::vector<std::tuple<float, float, int>> points)
{
    std::vector<WavePoint> values;
    for (const auto& [x, y, corner] : points)
        values.push_back ({ juce::roundToInt (x * 8192.0f), y, corner });
    forEachBand (module,
                 [&] (auto& band)
                 {
                     if (auto* lane = band.getSection (section))
                         lane->lfo.wave.setPointValues (values);
                 });
}

/** A stepped lane from a sixteen-step pattern: "x" at one level, "." at another (y -1..1). */
std::vector<std::tuple<float, float, int>> steppedLane (const char* pattern, float on, float off)
{
    std::vector<std::tuple<float, float, int>> points;
    const auto steps = (int) std::strlen (pattern);
    for (int i = 0; i < steps; ++i)
    {
        const auto level = pattern[i] == 'x' ? on : off;
        points.push_back ({ (float) i / (float) steps, level, WavePoint::hard });
        points.push_back ({ (float) (i + 1) / (float) steps, level, WavePoint::hard });
    }
    return points;
}

/** Scales the depth of a Time lane's wave so that its deepest point reads `fraction` of the module's reach back (the
    lane at its top reads the live input, at its bottom a whole reach back), every other point in proportion. */
void setDeepestRead (PluginState& state, double fraction)
{
    double deepest = 0.0;
    if (const auto* lane = state.time.getBand (Defs::Band::mid)->getSection (0))
        for (const auto& point : lane->lfo.wave.getPointValues())
            deepest = std::max (deepest, 0.5 * (1.0 - point.y));
    if (deepest <= 0.0)
        return;
    const auto scale = (float) (fraction / deepest);
    forEachBand (state.time,
                 [scale] (TimeFlexerBandState& band)
                 {
                     if (auto* lane = band.getSection (0))
                     {
                         auto points = lane->lfo.wave.getPointValues();
                         for (auto& point : points)
                             point.y = 1.0f - (1.0f - point.y) * scale;
                         lane->lfo.wave.setPointValues (points);
                     }
                 });
}

/** The wet level of the Reverb (its Volume lane held at a level, 0..1 as a factor) in every band. */
void setReverbLevel (PluginState& state, float level)
{
    forEachBand (state.reverb, [&] (ReverbFlexerBandState& band) { holdLane (band, 1, level); });
}

/** A design's Volume make-up as a factor at the Volume's fullest (its lane at 1), through its band mix; 1 without a
    Volume. */
double makeUpFactorOf (const PluginState& state)
{
    if (! state.volume.visible.getValue() || ! state.volume.on.getValue())
        return 1.0;
    const auto& band = *state.volume.getBand (Defs::Band::mid);
    const double mix = band.mix.getValue();
    const double gain = juce::Decibels::decibelsToGain ((band.gain.getValue() - 0.5) * 48.0);
    return (1.0 - mix) + mix * gain;
}

/** The response a Reverb band plays, as the product prepares it at `rate`: its file (the library's sound as the
    installer writes it, or the built-in hall) through the product's own loader with the band's stretch, decay and
    gate. Empty when there is none. */
juce::AudioBuffer<float> playedResponseOf (const ReverbFlexerBandState& band, double rate)
{
    const auto path = band.impulseResponseFile.getValue();
    juce::MemoryBlock bytes;
    if (path == FilePathProviderIds::reverbStandardHallEntry)
        bytes =
            juce::MemoryBlock (Resources::ir_standard_hall_1_wav.data, (size_t) Resources::ir_standard_hall_1_wav.size);
    else if (const auto sound = FactorySounds::render ("reverb", path))
        bytes = FactorySounds::toWav (*sound, FactorySounds::seedOf ("reverb", path));
    if (bytes.isEmpty())
        return {};

    ServiceProvider services;
    ThreadedImpulseResponseLoader::Parameters parameters;
    parameters.source = [&bytes] (const juce::String&)
    {
        ImpulseResponseSource source;
        source.kind = ImpulseResponseSource::ready;
        auto stream = std::make_unique<juce::MemoryInputStream> (bytes, false);
        source.reader.reset (juce::WavAudioFormat().createReaderFor (stream.release(), true));
        return source;
    };
    ThreadedImpulseResponseLoader loader (services, parameters);
    ThreadedImpulseResponseLoaderInput input;
    input.path = path;
    input.sampleRateD = rate;
    input.sampleRate = (float) rate;
    input.stretch = band.stretchFactor.getValue();
    input.decay = band.decayTime.getValue();
    input.gated = band.gatedMode.getValue();
    ThreadedImpulseResponseLoaderOutput output;
    loader.compute (output, input, std::nullopt);
    if (output.response == nullptr)
        return {};
    juce::AudioBuffer<float> samples (output.response->getSamples());
    samples.setSize (2, output.response->getLength(), true);
    return samples;
}

/** A response as each ear plays it after the band's width, which adds (width - 0.5) x (left - right) to the left and
    takes it from the right. */
juce::AudioBuffer<float> widened (const juce::AudioBuffer<float>& response, float width)
{
    juce::AudioBuffer<float> ears (response);
    const auto k = width - 0.5f;
    for (int i = 0; i < ears.getNumSamples(); ++i)
    {
        const auto left = response.getSample (0, i), right = response.getSample (1, i);
        ears.setSample (0, i, left + k * (left - right));
        ears.setSample (1, i, right - k * (left - right));
    }
    return ears;
}

/** The energy of a response as an impulse hears it: the sum of squares of each ear, the ears' mean. */
double impulseEnergyOf (const juce::AudioBuffer<float>& ears)
{
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < ears.getNumSamples(); ++i)
            sum += (double) ears.getSample (channel, i) * ears.getSample (channel, i);
    return sum / 2.0;
}

/** The largest gain of a response (as a factor) that a steady tone meets, in either ear, from the third of an octave
    at 25 Hz to the one at 20 kHz: as the ear hears it (`bandsPerOctave` 3), the power gain averaged over each third of
    an octave; at a single frequency (0), where a held sine's peak meets it. A long dense response has narrow peaks 13
    to 21 dB above its mean at single frequencies; a held note, which is never quite a single frequency, and the ear,
    which hears a band, meet the band's mean, while a held sine's peaks add at its own frequency's gain. */
double largestGainOf (const juce::AudioBuffer<float>& ears, double rate, int bandsPerOctave = 3)
{
    int size = 32;
    while (size < 2 * ears.getNumSamples())
        size <<= 1;
    FftPffft fft (size);
    auto input = FftPffft::allocate (size);
    auto spectrum = FftPffft::allocate (size);
    const auto binOf = [&] (double hertz) { return hertz * size / rate; };
    const double lowest = 1000.0 * std::pow (2.0, -16.0 / 3.0 - 1.0 / 6.0),
                 highest = 1000.0 * std::pow (2.0, 13.0 / 3.0 + 1.0 / 6.0);
    double largest = 0.0;
    for (int channel = 0; channel < 2; ++channel)
    {
        std::fill_n (input.get(), size, 0.0f);
        std::copy_n (ears.getReadPointer (channel), ears.getNumSamples(), input.get());
        fft.forwardOrdered (input.get(), spectrum.get());
        const auto powerAt = [&spectrum] (int bin)
        {
            return (double) spectrum[(size_t) (2 * bin)] * spectrum[(size_t) (2 * bin)]
                   + (double) spectrum[(size_t) (2 * bin + 1)] * spectrum[(size_t) (2 * bin + 1)];
        };
        if (bandsPerOctave <= 0)
        {
            for (int bin = std::max (1, (int) std::ceil (binOf (lowest)));
                 bin <= std::min (size / 2 - 1, (int) std::floor (binOf (highest)));
                 ++bin)
                largest = std::max (largest, powerAt (bin));
            continue;
        }
        const double width = 1.0 / bandsPerOctave;
        for (int band = -16 * bandsPerOctave / 3; band <= 13 * bandsPerOctave / 3; ++band)
        {
            const double centre = 1000.0 * std::pow (2.0, band * width);
            const int from = std::max (1, (int) std::ceil (binOf (centre * std::pow (2.0, -width / 2.0))));
            const int to = std::min (size / 2 - 1, (int) std::floor (binOf (centre * std::pow (2.0, width / 2.0))));
            double power = 0.0;
            for (int bin = from; bin <= to; ++bin)
                power += powerAt (bin);
            if (to >= from)
                largest = std::max (largest, power / (to - from + 1));
        }
    }
    return std::sqrt (largest);
}

/** The wet levels the designs got, by name. */
std::map<juce::String, FactoryLibrary::WetLevel>& wetLevels()
{
    static std::map<juce::String, FactoryLibrary::WetLevel> levels;
    return levels;
}

/** The crusher figures the designs got, by name. */
std::map<juce::String, FactoryLibrary::CrushLevel>& crushLevels()
{
    static std::map<juce::String, FactoryLibrary::CrushLevel> levels;
    return levels;
}

/** The designs written so far, by name: the figures above hold whatever each of them keeps. */
std::set<juce::String>& writtenDesigns()
{
    static std::set<juce::String> names;
    return names;
}

/** The most a steady tone may come out above its input, as a factor (2 dB): a tone at the -3 dBFS peak of the loudest
    material a design is made for stays under -1 dBFS. */
const double steadyGainLimit = juce::Decibels::decibelsToGain (2.0);

/** The loudest material a design is made for peaks at -3 dBFS; what comes out stays under -1 dBFS. */
const double materialPeak = juce::Decibels::decibelsToGain (-3.0);
const double outputCeiling = juce::Decibels::decibelsToGain (-1.0);
/** A mastered mix peaks at -1 dBFS and may come out at 0 dBFS. */
const double masterPeak = outputCeiling;
constexpr double masterCeiling = 1.0;

/** How a room makes way for what it hears: the Reverb's two lanes follow the level of the band's input in every band.
    The return (the Volume lane) gives way at once, in proportion to the input's level (its follower rises within a
    sample, so an onset meets a return already lowered), holds through a low note's cycle (20 ms, so that it does not
    open and close with the waveform) and blooms back over 0.15 s (see `Shape`) once the input falls: the room is heard
    after a hit, between phrases, at a note's end, on an impulse. The Send lets an onset in whole (its follower rises
    over 20 ms, an impulse passes untouched) and takes a sustained sound in less the louder it is, so that the tail a
    long loud passage leaves, which blooms once the passage ends, stays under the ceiling. */
namespace RoomDuck
{
constexpr double returnHold = 0.02, sendRelease = 0.3;
/** A diffuse tail's peaks stand up to 16 dB over its level. */
const double tailCrest = juce::Decibels::decibelsToGain (16.0);
/** How far the tail of material whose energy lies where the response is strongest stands over its estimate (dB), 2 dB
    for most rooms; how long the return takes to bloom back; how long the Send takes to give way to an onset; and where
    the largest tail's peaks are held (dBFS): for most rooms 6 dB under the ceiling, a bloom as loud as the loudest
    material's own peaks under the band mix's dry sound, so that an onset over it needs the return to give way only so
    far that a sustained sound keeps its room. */
struct Shape
{
    double tailOverEstimate = 2.0;
    double returnRelease = 0.15;
    double sendAttack = 0.02;
    double tailCeiling = -6.0;
};

/** The wet-forward rooms hold their tails higher, or the Send would close on loud sustained material and leave it
    dry: Swelling Hall's at -4 dBFS (its Send swells over two bars and is seldom wholly open, the tail under -1 dBFS
    with its 2 dB over the estimate, and a bright lead's onsets over it too), Deep Space's at -6 dBFS with a Send that
   lets each onset in over 60 ms before it gives way, so that a loud passage's hits fill the space. Deep Space (widened
   after it by the Width) and the dark spring of Space Echo ring on a bright lead's partials 3 and 4 dB over the
   estimate; Deep Space's return blooms back over 0.4 s, a space that opens behind a phrase rather than between its
   notes. Reverb Hits holds its tail lower, at -8 dBFS: its Send takes a loud sustained sound in deeper (0.70 instead of
   0.56), so that its return, which an onset over that tail bounds, gives way to it less (0.50 instead of 0.69). A
   master limited flat keeps both followers near its -1 dBFS peak, where the two let 0.21 of the room through (0.19 with
   the tail at -6 dBFS), so that the backbeat's hits are heard on it too. */
Shape shapeOf (const juce::String& name)
{
    if (name == "Deep Space")
        return { 3.0, 0.4, 0.06, -6.0 };
    if (name == "Swelling Hall")
        return { 2.0, 0.15, 0.02, -4.0 };
    if (name == "Space Echo")
        return { 4.0, 0.15, 0.02 };
    if (name == "Reverb Hits")
        return { 2.0, 0.15, 0.02, -8.0 };
    return {};
}
/** The level of the impulse the room is designed for. */
const double impulse = juce::Decibels::decibelsToGain (-6.0);
/** The tempo a synced pre-delay is designed at. */
constexpr double tempo = 120.0;

const auto laneFor = &FactoryLibrary::WetLevel::laneAt;

/** Sets a lane's follower to take `depth` x the envelope from the lane (the lane times max (0, 1 - depth x e)), with
    its times in seconds. */
void setFollower (EnvelopeFollowerKestrelonState& follower, double depth, double attack, double hold, double release)
{
    follower.active.set (depth > 0.0);
    follower.mode.set (EnvelopeFollowerKestrelonMode::Add);
    // The follow rows take (1 - amount) x factor x the envelope; the depth chooses the factor (2, 4 or 8).
    const auto [choice, factor] = depth <= 2.0   ? std::pair{ EnvelopeFollowerKestrelonDepth::First, 2.0 }
                                  : depth <= 4.0 ? std::pair{ EnvelopeFollowerKestrelonDepth::Second, 4.0 }
                                                 : std::pair{ EnvelopeFollowerKestrelonDepth::Third, 8.0 };
    follower.depth.set (choice);
    follower.amount.set ((float) juce::jlimit (0.0, 1.0, 1.0 - depth / factor));
    follower.threshold.set (0.0f);
    // The control positions of the times (attack 0.19999 x^3 + 0.00001 s, hold 0.5 x^2 s, release
    // e^(4.5198107 x - 2.2072749) - 0.1 s).
    follower.attack.set ((float) std::cbrt (std::max (0.0, (attack - 0.00001) / 0.19999)));
    follower.hold.set ((float) std::sqrt (hold / 0.5));
    follower.release.set ((float) ((std::log (release + 0.1) + 2.2072749) / 4.5198107));
}

/** The return's lane over the `length` samples after an impulse of `level` at `rate`, as its follower plays it. */
std::vector<double> returnAfterAnImpulse (double depth, double release, double level, double rate, int length)
{
    ServiceProvider services;
    const AudioNode root (services);
    StereoPort input;
    MonoPort envelope, threshold, slope;
    threshold.setConstant (0.0f);
    slope.setConstant (1.0f);
    const auto attack = EnvelopeFollowerProcessorKestrelon::attackSeconds (0.0f);
    const auto hold = (float) returnHold, releaseTime = (float) release;
    const bool autoRelease = false;
    EnvelopeFollowerCore::Ports ports;
    ports.input = &input;
    ports.output = &envelope;
    ports.attack = &attack;
    ports.hold = &hold;
    ports.release = &releaseTime;
    ports.threshold = &threshold;
    ports.slope = &slope;
    ports.autoRelease = &autoRelease;
    EnvelopeFollowerCoreProportional core (&root, ports, rate);
    std::vector<double> lane ((size_t) length);
    for (int start = 0; start < length; start += maxBlockSize)
    {
        const int n = std::min (maxBlockSize, length - start);
        input.setConstant (0.0f);
        input.expand (n);
        if (start == 0)
            input.getChannel (0)[0] = input.getChannel (1)[0] = (float) level;
        envelope.setVarying (true);
        core.process (n);
        for (int i = 0; i < n; ++i)
            lane[(size_t) (start + i)] = laneFor (depth, envelope[i]);
    }
    return lane;
}
} // namespace RoomDuck

std::vector<float> laneValuesOf (const FlexerSectionState& section);

/** Sets the Reverb's room from the one the design asks for, and how it makes way for what it hears (see `RoomDuck`).

    The wet level: the dry sound (what the band mix keeps of it) over the reverberated sound of a -6 dBFS impulse that
    the Send lets in whole, `directToReverberant` dB apart in energy; the reverberated energy is that of the response
   the design plays (at 48 kHz, with its stretch, decay, gate and width) as the return, which the impulse itself lowers
   for a moment, lets it out after the pre-delay.

    The Send's depth: a sustained sound peaking at any level up to a master's, its level at most its peak over the
    square root of 2 (a sine's), leaves a tail at that level times the Send and the room, the Send as its wave lets
    it in over its cycle (its lane's mean power: a Send that opens on the backbeat only fills the room with a part of
    what a sustained sound plays); its peaks, 16 dB over it, stay under -1 dBFS. The return's depth: the loudest
   material's onset over the fullest such tail stays under -1 dBFS, a master's under 0 dBFS; a steady tone at the
   loudest material's peak, in its third of an octave, comes out no more than 2 dB above its input, and a sustained tone
   or sound at any lower level under -1 dBFS. Where a pump or a gate after the room moves the make-up, its open steps
   pass a steady tone's peak whole while the tone's level in its band is the mean over the steps: there the tone's
   peak, which meets the response at its own frequency (a long response peaks far over its band's mean there), stays
   1.8 dB over the loudest material's peak at the response's largest single-frequency gain. A held note that changes
   over its own tail (a bass line's next step) stays under -1 dBFS at any level: the dry sound, the new note's room and
   the tail the note before still rings with, which share the room's energy as the one builds and the other decays
   (their amplitudes summing to at most the square root of 2 times the room's), in phase with the dry sound at worst.
   What reaches the Reverb has passed the design's make-up. Returns the figures. */
FactoryLibrary::WetLevel setTheRoom (PluginState& state, double directToReverberant, RoomDuck::Shape shape)
{
    using namespace RoomDuck;
    constexpr double rate = 48000.0;
    const auto& band = *state.reverb.getBand (Defs::Band::mid);
    const auto ears = widened (playedResponseOf (band, rate), band.width.getValue());
    FactoryLibrary::WetLevel level;
    level.directToReverberant = directToReverberant;
    level.impulseEnergy = impulseEnergyOf (ears);
    level.largestGain = largestGainOf (ears, rate);
    // A held sine's peak meets the response at its own frequency.
    const double singleGain = largestGainOf (ears, rate, 0);
    // The Reverb mixes its bands on a plateau: the dry at full level up to a mix of 0.5, the wet from there on.
    const double mix = band.mix.getValue();
    level.dry = std::min (1.0, 2.0 - 2.0 * mix);
    level.wetMix = std::min (1.0, 2.0 * mix);
    level.makeUp = makeUpFactorOf (state);
    const int delay = (int) std::lround (
        ConvolutionReverb::preDelaySeconds ((int) band.delaySync.getValueIndex(), band.delayTime.getValue(), tempo)
        * rate);

    // The impulse's energy each sample of the response carries, the ears' mean.
    std::vector<double> energy ((size_t) ears.getNumSamples());
    for (int i = 0; i < ears.getNumSamples(); ++i)
        energy[(size_t) i] = 0.5
                             * ((double) ears.getSample (0, i) * ears.getSample (0, i)
                                + (double) ears.getSample (1, i) * ears.getSample (1, i));
    double sendPower = 0.0;
    {
        const auto lane = laneValuesOf (band.send);
        for (const float value : lane)
            sendPower += (double) value * value / (double) lane.size();
    }
    const double sendTop = masterPeak * level.makeUp;
    const double loudest = materialPeak * level.makeUp;
    // A pump or a gate after the room passes a steady tone's peak whole on its open steps, where the tone's level in
    // its band is the mean over the steps.
    const auto volumeLane = laneValuesOf (*state.volume.getBand (Defs::Band::mid)->getSection (0));
    const bool pumped = state.volume.visible.getValue()
                        && std::any_of (volumeLane.begin(),
                                        volumeLane.end(),
                                        [&volumeLane] (float value) { return value != volumeLane.front(); });
    level.returnDepth = 1.0 / loudest;
    // The return's depth and the wet level depend on each other (the impulse lowers its own room); a few rounds settle.
    for (int round = 0; round < 8; ++round)
    {
        const auto lane = returnAfterAnImpulse (level.returnDepth,
                                                shape.returnRelease,
                                                impulse * level.makeUp,
                                                rate,
                                                delay + ears.getNumSamples());
        double heard = 0.0;
        for (size_t i = 0; i < energy.size(); ++i)
            heard += energy[i] * lane[(size_t) delay + i] * lane[(size_t) delay + i];
        level.impulseKept = heard / std::max (1.0e-30, level.impulseEnergy);
        const double room = level.dry
                            / (level.wetMix * std::sqrt (std::max (1.0e-30, heard))
                               * juce::Decibels::decibelsToGain (directToReverberant));
        level.wet = (float) juce::jlimit (0.0, 1.0, room);

        // The Send: the largest tail, K x u x (1 - c u) over the levels u that reach it, at the ceiling.
        const double k = tailCrest / std::sqrt (2.0) * level.wetMix * level.wet * std::sqrt (level.impulseEnergy)
                         * std::sqrt (sendPower);
        const double tailCeiling = juce::Decibels::decibelsToGain (shape.tailCeiling);
        level.sendDepth = k / (4.0 * tailCeiling);
        if (1.0 / (2.0 * level.sendDepth) > sendTop)
            level.sendDepth = std::max (0.0, (1.0 - tailCeiling / (k * sendTop)) / sendTop);
        const auto tailOf = [&] (double u) { return k * u * laneFor (level.sendDepth, u); };
        level.tailPeak = 0.0;
        for (int step = 0; step <= 200; ++step)
            level.tailPeak = std::max (level.tailPeak, tailOf (sendTop * step / 200.0));

        // The return: an onset over the fullest tail, a steady tone in its third of an octave, a sustained sound at any
        // level, each within its bound; the least depth that holds them all. The tails count as far as they may stand
        // over their estimate.
        const auto wetGain = level.wetMix * level.wet * level.largestGain;
        const auto wetPeakGain = level.wetMix * level.wet * singleGain;
        const double tailMargin = juce::Decibels::decibelsToGain (shape.tailOverEstimate);
        const double fullest = level.tailPeak * tailMargin;
        const auto holds = [&] (double depth)
        {
            if (loudest * level.dry + laneFor (depth, loudest) * fullest > outputCeiling
                || sendTop * level.dry + laneFor (depth, sendTop) * fullest > masterCeiling)
                return false;
            if (level.dry + wetGain * laneFor (level.sendDepth, loudest) * laneFor (depth, loudest)
                > steadyGainLimit / level.makeUp)
                return false;
            if (pumped
                && level.dry + wetPeakGain * laneFor (level.sendDepth, loudest) * laneFor (depth, loudest)
                       > juce::Decibels::decibelsToGain (2.0 - 0.2) / level.makeUp)
                return false;
            for (int step = 1; step <= 100; ++step)
            {
                const double u = loudest * step / 100.0;
                const double roomHeard = wetGain * laneFor (level.sendDepth, u) * laneFor (depth, u);
                if (u * (level.dry + std::sqrt (2.0) * roomHeard) > outputCeiling
                    || u * level.dry + laneFor (depth, u) * tailOf (u) * tailMargin > outputCeiling)
                    return false;
            }
            return true;
        };
        double depth = 0.0;
        while (! holds (depth) && depth < 8.0)
            depth += 0.01;
        level.returnDepth = depth;
    }
    setReverbLevel (state, level.wet);
    forEachBand (state.reverb,
                 [&level, &shape] (ReverbFlexerBandState& reverb)
                 {
                     setFollower (reverb.send.envelopeFollower, level.sendDepth, shape.sendAttack, 0.0, sendRelease);
                     setFollower (reverb.volume.envelopeFollower,
                                  level.returnDepth,
                                  EnvelopeFollowerProcessorKestrelon::attackSeconds (0.0f),
                                  returnHold,
                                  shape.returnRelease);
                 });
    return level;
}

/** The most a Noise band's low-pass and high-pass lift any peak, at any of the rates a host plays. */
double noiseFilterGainOf (const NoiseFlexerBandState& band)
{
    double largest = 0.0;
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        largest = std::max (
            largest,
            NoiseFlexerModulation::largestFilterGain (band.lpCutoff.getValue(), band.hpCutoff.getValue(), rate));
    return largest;
}

/** The most a Noise band's noise reaches through its filters, per unit of its trim, as the product plays it: bounded
    before the filters (a white noise value as drawn; a file's values as the product's loader decodes them, its level
    factor applied) and lifted by them as far as they can lift that noise (any noise for the white, the file's own
    values played through them for a file), through the cubic read between its values (white noise above 44.1 kHz, a
    file read more slowly than its own rate; a file read faster, at a host rate under its own, passes a windowed sinc
    that band-limits it), times the band's volume lane at its highest (a drawn wave's curve never passes its points). */
double noiseBoundOf (const NoiseFlexerBandState& band)
{
    float loudest = 0.0f;
    for (const auto& point : band.volume.lfo.wave.getPointValues())
        loudest = std::max (loudest, 0.5f * (point.y + 1.0f));
    const auto path = band.file.getValue();
    if (path == FilePathProviderIds::noiseWhiteEntry)
        return NoiseFlexerModulation::whiteNoiseBound * noiseFilterGainOf (band)
               * NoiseFlexerModulation::interpolationGain * loudest;
    const auto sound = FactorySounds::render ("noise", path);
    if (! sound.has_value())
        return 0.0;
    const auto bytes = FactorySounds::toWav (*sound, FactorySounds::seedOf ("noise", path));
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    const auto definition = reader != nullptr ? NoiseDefinitionLoader::decode (*reader, false) : nullptr;
    const auto* samples = definition != nullptr ? definition->getSamples() : nullptr;
    if (samples == nullptr)
        return 0.0;
    float peak = 0.0f;
    for (const auto& channel : samples->channels)
    {
        std::vector<float> values ((size_t) channel.length);
        for (int i = 0; i < channel.length; ++i)
            values[(size_t) i] = (float) channel.samples.data()[i] * samples->gain / 32768.0f;
        // Twice round: the loop's second pass starts from what the first left in the filters.
        peak = std::max (peak,
                         NoiseFlexerModulation::peakThroughFilters (values.data(),
                                                                    channel.length,
                                                                    2,
                                                                    band.lpCutoff.getValue(),
                                                                    band.hpCutoff.getValue(),
                                                                    samples->sampleRate));
    }
    return peak * NoiseFlexerModulation::interpolationGain * loudest;
}

/** The most the Noise adds to the signal per unit of its trim: each band that plays adds its noise (the same white
    noise in each, from one seed, or the same file at the same place) through its band mix, the bands' noises in
    phase at worst. */
double noiseSumBoundOf (const PluginState& state)
{
    const auto& split = state.noise.split;
    double sum = 0.0;
    for (const auto b : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        const bool plays = b == Defs::Band::mid
                           || (b == Defs::Band::low && split.lowFrequencyParameter.getValue() > 0.0f)
                           || (b == Defs::Band::high && split.highFrequencyParameter.getValue() < 1.0f);
        const auto& band = *state.noise.getBand (b);
        if (plays)
            sum += noiseBoundOf (band) * band.mix.getValue();
    }
    return sum;
}

/** Holds the Noise's trim (never raised) where the most its noise can reach, bounded before its filters (a white
    noise value as drawn, a file's own peak) and lifted by the filters and the band sum as far as they can lift any
    peak, sits on top of a `materialTop` peak (-3 dBFS unless said) under `ceiling` (-1 dBFS unless said) through the
    design's make-up, that peak lifted by `toneLift`, the most a filter after the noise lifts a steady tone (a partial
    at its resonance; the noise's clicks, broadband, are spread by a tone filter rather than lifted). For designs whose
    noise comes first, on the material as it enters. Returns the noise's bound as a factor of full scale. */
double holdNoiseUnderTheCeiling (PluginState& state,
                                 double makeUp,
                                 double toneLift,
                                 double ceiling = outputCeiling,
                                 double materialTop = materialPeak)
{
    const double peak = noiseSumBoundOf (state);
    const double room = ceiling / makeUp - materialTop * toneLift;
    auto& band = *state.noise.getBand (Defs::Band::mid);
    if (peak > 0.0 && room > 0.0)
    {
        // The gain law: 0.5 x 2^((60 g - 48) / 6).
        const double most = (6.0 * std::log2 (2.0 * room / peak) + 48.0) / 60.0;
        const auto gain = (float) juce::jmin ((double) band.gain.getValue(), most);
        forEachBand (state.noise, [gain] (NoiseFlexerBandState& each) { each.gain.set (gain); });
    }
    return peak * NoiseFlexerModulation::gainFactor (band.gain.getValue()) * makeUp;
}

/** What a design's Filter sweeps: its cutoff wave's lowest and highest points and its resonance wave's highest (0..1),
    with its type and band mix. */
struct FilterSweep
{
    float lowest = 1.0f, highest = 0.0f, resonance = 0.0f;
    int type = 0;
    double mix = 1.0;
};

FilterSweep filterSweepOf (const PluginState& state, Defs::Band which = Defs::Band::mid)
{
    const auto& band = *state.filter.getBand (which);
    FilterSweep sweep;
    for (const auto& point : band.cutoff.lfo.wave.getPointValues())
    {
        sweep.lowest = std::min (sweep.lowest, 0.5f * (point.y + 1.0f));
        sweep.highest = std::max (sweep.highest, 0.5f * (point.y + 1.0f));
    }
    for (const auto& point : band.resonance.lfo.wave.getPointValues())
        sweep.resonance = std::max (sweep.resonance, 0.5f * (point.y + 1.0f));
    sweep.type = static_cast<int> (band.typeWithoutBypass.getValue());
    sweep.mix = band.mix.getValue();
    return sweep;
}

/** Calls `visit` with the Filter's response at every point of its sweep: 65 cutoffs over its cutoff wave's range, each
    over 20 Hz to 20 kHz in steps of a 48th of an octave, at its highest resonance, at 48 kHz. */
template <typename Visit>
void forEachResponseOf (const FilterSweep& sweep, Visit&& visit)
{
    FilterEngineResponse::Settings settings;
    settings.sampleRate = 48000.0;
    for (int step = 0; step <= 64; ++step)
    {
        const auto cutoff = sweep.lowest + (sweep.highest - sweep.lowest) * (float) step / 64.0f;
        for (double hertz = 20.0; hertz <= 20000.0; hertz *= std::pow (2.0, 1.0 / 48.0))
            visit (FilterEngineResponse::of (sweep.type, cutoff, sweep.resonance, hertz, settings));
    }
}

/** The most a design's Filter lifts a steady tone, as a factor: the largest gain of its response over 20 Hz to 20 kHz
    (in steps of a 48th of an octave) wherever its cutoff wave goes, at its highest resonance, as a quiet signal meets
    it at 48 kHz, through the band mix; 1 without a Filter. */
double filterLargestGainOf (const PluginState& state)
{
    if (! state.filter.visible.getValue() || ! state.filter.on.getValue())
        return 1.0;
    const auto sweep = filterSweepOf (state);
    double largest = 0.0;
    forEachResponseOf (sweep,
                       [&largest] (auto response) { largest = std::max (largest, (double) std::abs (response)); });
    return (1.0 - sweep.mix) + sweep.mix * largest;
}

/** The most a design's Filter lifts a square's peak, as a factor: a limited master's flat tops and the steps between
    them, or a saw drawn without band-limiting, ring through a low-pass over their level. A step from -1 to +1 through
    the filter (its response at every point of its sweep at its highest resonance, at 48 kHz, as a quiet signal meets
    it, made a step response over 16,384 samples) comes out at 2 s - 1, s rising to its highest, s the step response
    of the band mix (1 - mix) + mix H. Where the Filter splits its low band off with a 6 dB slope
    (`sweepTheLowBandDownTo`), the two bands are added as the split adds them, each through its own response and mix
    at the same point of the wave: a low band that closes lower than the rest lags behind it, and a step's low part
    and the rest's ring no longer cancel as they do in the input. 1 without a Filter. */
double filterStepLiftOf (const PluginState& state)
{
    if (! state.filter.visible.getValue() || ! state.filter.on.getValue())
        return 1.0;
    const auto sweep = filterSweepOf (state);
    const auto low = filterSweepOf (state, Defs::Band::low);
    const bool split = state.filter.split.lowSlope.getValue() == CrossoverFilterSlope::dB6;
    const double splitHertz = SharedConstants::lowestScaleFrequency
                              * std::pow (2.0, 10.0 * state.filter.split.lowFrequencyParameter.getValue());
    constexpr int size = 16384;
    constexpr double rate = 48000.0;
    FilterEngineResponse::Settings settings;
    settings.sampleRate = rate;
    FftPffft fft (size);
    auto spectrum = FftPffft::allocate (size);
    auto response = FftPffft::allocate (size);
    double largest = 1.0;
    for (int step = 0; step <= 64; ++step)
    {
        const auto along = (float) step / 64.0f;
        const auto cutoff = sweep.lowest + (sweep.highest - sweep.lowest) * along;
        const auto lowCutoff = low.lowest + (low.highest - low.lowest) * along;
        const auto at = [&] (int bin)
        {
            const double hertz = bin * rate / size;
            const auto rest =
                (1.0 - sweep.mix)
                + sweep.mix
                      * std::complex<double> (
                          FilterEngineResponse::of (sweep.type, cutoff, sweep.resonance, hertz, settings));
            if (! split)
                return rest;
            // The split's topology-preserving one-pole low-pass, and the rest as the input less it.
            const std::complex<double> lowPart =
                1.0
                / std::complex<double> (
                    1.0,
                    std::tan (juce::MathConstants<double>::pi * std::min (hertz, 0.4999 * rate) / rate)
                        / std::tan (juce::MathConstants<double>::pi * splitHertz / rate));
            const auto lowBand =
                (1.0 - low.mix)
                + low.mix
                      * std::complex<double> (
                          FilterEngineResponse::of (low.type, lowCutoff, low.resonance, hertz, settings));
            return lowPart * lowBand + (1.0 - lowPart) * rest;
        };
        // Ordered: the zero-frequency and half-rate terms, then bin n at 2n (real) and 2n + 1 (imaginary).
        spectrum[0] = (float) at (0).real();
        spectrum[1] = (float) at (size / 2).real();
        for (int bin = 1; bin < size / 2; ++bin)
        {
            const auto value = at (bin);
            spectrum[(size_t) (2 * bin)] = (float) value.real();
            spectrum[(size_t) (2 * bin + 1)] = (float) value.imag();
        }
        fft.transform (spectrum.get(), response.get(), true, FftPffft::ordered);
        double rise = 0.0;
        for (int i = 0; i < size; ++i)
        {
            rise += response[(size_t) i] / size;
            largest = std::max (largest, 2.0 * rise - 1.0);
        }
    }
    return largest;
}

/** A design's Filter over the audible range on average, as broad material hears it: its power gain through the band
    mix (the dry and the filtered sound added with their phases), averaged over 20 Hz to 20 kHz in steps of a 48th of
    an octave and over its cutoff wave, at its highest resonance, at 48 kHz, as a factor; 1 without a Filter. */
double filterMeanPowerOf (const PluginState& state)
{
    if (! state.filter.visible.getValue() || ! state.filter.on.getValue())
        return 1.0;
    const auto sweep = filterSweepOf (state);
    double sum = 0.0;
    int count = 0;
    forEachResponseOf (sweep,
                       [&] (auto response)
                       {
                           sum += std::norm ((1.0 - sweep.mix) + sweep.mix * response);
                           ++count;
                       });
    return sum / count;
}

/** The most a design may lift a steady tone (dB) where that is the most it lifts a peak too (a width, a slice or a
    gate passes the samples of a wave whole): the loudest material a design is made for (a -3 dBFS peak) stays under
    -1 dBFS with 0.2 dB to spare. */
constexpr double boundedCeiling = 1.8;
/** The most a design may lift a peak that it passes whole on any material, dB: a gate's or a pump's open lane and a
    balance's near ear, each through the make-up, a crusher's finest bits, a phaser's or a flanger's lift of a wave
   whose partials meet at its steps. Material peaking at a master's -1 dBFS (a mastered mix, whose limiter holds its
   peaks there again and again, a dense loop whose saws keep their full sample steps) stays under 0 dBFS with 0.2 dB to
    spare, and a -3 dBFS peak stays under -1 dBFS with more. (A width lifts an ear only as far as material's side
    outweighs its mid, which such material's does not: it keeps `boundedCeiling`.) */
constexpr double wholePeakLift = 0.8;
/** A bright wave band-limited again (read between its samples by a delay, or cut by a steep low-pass) shows the peak
    its samples hide: a saw's overshoot, up to 0.9 dB. Designs that do so keep that much more room. */
constexpr double bandLimitRoom = 0.9;
/** A read whose speed moves as it plays (a pitch stutter, a spin, a scratch, a slowing breakdown) reads a master
    between its samples at every speed and fades its slices over one another: a mastered mix, its true peak at
    -1 dBFS, came out of such reads up to 1.0 dB over that peak (at the loudest of 18 takes that differ in the start,
    the tempo and the place in the bar: 0.99 dB through Stutter Pitch, 0.96 Breakdown, 0.93 Backspin, 0.87 Scratch).
    Designs that play such a read alone trim it to `wholePeakLift`. */
constexpr double movingReadLift = 1.0;
/** Filtered Gate's low-pass, open at the top of its sweep with a little resonance, lifts a master's peaks by up to
    half a decibel over their true peak besides its gate's open lane: 0.44 to 0.47 dB at the loudest of 18 takes that
    differ in the start, the tempo and the place in the bar, at two mixes and make-ups of the gate. That is far less
    than the 1.3 dB its resonance gives a single frequency, or the 3 dB a step rings to through it, neither of which a
    master's peaks meet. */
constexpr double gateFilterMasterLift = 0.5;
/** How much quieter than its input broad material may come out of a design whose trim holds its largest gain
    (dB): half a decibel inside the 3 dB a design keeps, for material whose spectrum meets more of its dips. */
constexpr double loudnessBudget = 2.0;
/** A Liquid flanger's band split, its damping (a high-pass, which doubles a sharp bass's edges) and its moving delay
    lift peaks beyond its largest gain over frequency: up to 1.9 dB on a limited loop with a saw bass. Its designs
    hold that gain at unity. */
constexpr double liquidCeiling = 0.0;

double decibelsOf (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** The Crush module's resample lane value for a hold rate in Hz (the inverse of its law, exp (5.240677 t + 5.4586487)
    - 225.96 Hz). */
float resampleLaneFor (double hertz)
{
    return (float) ((std::log (hertz + 225.96) - 5.4586487) / 5.240677);
}

/** A crusher's resample lane held at a hold rate (Hz) in every band, with its pre-filter on or off. */
void setResample (PluginState& state, double hertz, bool damp)
{
    const auto lane = resampleLaneFor (hertz);
    forEachBand (state.crush,
                 [lane, damp] (CrushFlexerBandState& band)
                 {
                     holdLane (band, 1, lane);
                     band.damp.set (damp);
                 });
}

/** The lowest point of a crusher's bits wave (0..1). */
double deepestBitsOf (const PluginState& state)
{
    float lowest = 1.0f;
    for (const auto& point : state.crush.getBand (Defs::Band::mid)->bits.lfo.wave.getPointValues())
        lowest = std::min (lowest, point.y);
    return 0.5 * (lowest + 1.0);
}

/** The bits lane follows the band's level, so that the quantiser's steps stay in proportion to the material: the
    envelope follower (adding, at its first depth, x2) raises the lane in silence and takes the rise back as the level
    grows, all of it at a peak of `loudest` (by default -3 dBFS, the loudest material the designs are made for). The
    wave's own depth holds on such material; at an ordinary quiet level (peaks near -20 dBFS, an envelope of 0.1, RMS
    -30 dBFS) even the wave's deepest point is lifted to 0.85 on the lane, some 7 bits, where such a passage spans
    several steps instead of turning into a steady hiss of one step. Louder material than `loudest` takes the lane
    further down, coarser than the wave: a design whose deepest steps must hold a master's peak as well follows up to
    a master's -1 dBFS peak (`masterPeak`), so that no material takes its bits coarser than its wave. */
void keepBitsInProportionToTheLevel (PluginState& state, double loudest = materialPeak)
{
    constexpr double quietEnvelope = 0.1, quietLane = 0.85;
    const double rise = (quietLane - deepestBitsOf (state)) / (1.0 - quietEnvelope / loudest);
    const double slope = rise / loudest;
    forEachBand (state.crush,
                 [rise, slope] (CrushFlexerBandState& band)
                 {
                     auto& follower = band.bits.envelopeFollower;
                     follower.active.set (true);
                     follower.mode.set (EnvelopeFollowerKestrelonMode::Add);
                     follower.depth.set (EnvelopeFollowerKestrelonDepth::First);
                     // The lane moves by (2 amount - 1) x 2 x the envelope, and by the shift (2 offset - 1).
                     follower.amount.set ((float) (0.5 - slope / 4.0));
                     follower.offset.set ((float) (0.5 + rise / 2.0));
                 });
}

/** The bits lane (0..1) a crusher's follower sets at a wave's lane for an envelope. */
double followedBitsLaneOf (const CrushFlexerBandState& band, double lane, double envelope)
{
    const auto& follower = band.bits.envelopeFollower;
    if (! follower.active.getValue())
        return lane;
    const double shift = 2.0 * follower.offset.getValue() - 1.0;
    const double perEnvelope = (2.0 * follower.amount.getValue() - 1.0) * 2.0;
    return juce::jlimit (0.0, 1.0, lane + shift + perEnvelope * envelope);
}

/** Where a crusher's clean low band ends (Hz): the fundamentals of a bass and a kick's sub. */
constexpr double crusherLowSplit = 70.0;

/** A band split's control position (0..1) for a frequency in Hz: the split law is 2^(10 v) times the scale's lowest
    frequency. */
float splitPositionOf (double hertz)
{
    return (float) (std::log2 (hertz / SharedConstants::lowestScaleFrequency) / 10.0);
}

/** Leaves a crusher's lows clean, as one expects of it: the Crush splits at `crusherLowSplit` with a 6 dB slope,
    whose bands sum back to the input sample for sample, and its low band is mixed out. A limited bass's flat tops no
    longer meet the crusher's fixed 10 Hz high-pass (which lifts a 55 Hz square's peak by 2.1 dB), and the low
    strings of bright material keep their level instead of the crushed band's. */
void keepTheLowsClean (PluginState& state)
{
    state.crush.split.lowFrequencyParameter.set (splitPositionOf (crusherLowSplit));
    state.crush.split.lowSlope.set (CrossoverFilterSlope::dB6);
    state.crush.getBand (Defs::Band::low)->mix.set (0.0f);
}

/** Whether a crusher leaves its lows clean (`keepTheLowsClean`). */
bool keepsTheLowsClean (const PluginState& state)
{
    return state.crush.split.lowFrequencyParameter.getValue() > 0.0f
           && state.crush.getBand (Defs::Band::low)->mix.getValue() == 0.0f;
}

/** The most a crusher's treble stage may take from bright material (dB): with the make-up halfway, bright and dark
    material stay within 2.5 dB of their level. */
constexpr double deepestTrebleCut = -5.0;

/** The level compensation of a crusher at a bits lane (0..1) with its push: 1 - 0.25 (a + a^3 push^3), where
    a = (1 - bits)^3. */
double crushLevelOf (double lane, double push)
{
    const double a = std::pow (1.0 - lane, 3.0);
    return 1.0 - 0.25 * (a + a * a * a * push * push * push);
}

/** The part of bright material a crusher's treble stage keeps at its deepest bits: c, the bits lane times the resample
    lane (the stage keeps the content above 350 Hz at k = c + (1 - c) treble). */
double trebleFloorOf (const PluginState& state)
{
    float resample = 1.0f;
    for (const auto& point : state.crush.getBand (Defs::Band::mid)->decimate.lfo.wave.getPointValues())
        resample = 0.5f * (point.y + 1.0f);
    return deepestBitsOf (state) * resample;
}

/** Raises a crusher's treble, in every band, where the treble stage would keep less than `least` of bright material
    at its deepest bits; returns the treble. */
float keepTrebleAbove (PluginState& state, double least)
{
    const double c = trebleFloorOf (state);
    const auto treble =
        (float) std::max ((double) state.crush.getBand (Defs::Band::mid)->treble.getValue(), (least - c) / (1.0 - c));
    forEachBand (state.crush, [treble] (CrushFlexerBandState& each) { each.treble.set (treble); });
    return treble;
}

/** The lowest hold rate (Hz) a crusher's resample wave reaches; none where it never holds. */
std::optional<double> slowestHoldOf (const PluginState& state)
{
    std::optional<double> slowest;
    for (const auto& point : state.crush.getBand (Defs::Band::mid)->decimate.lfo.wave.getPointValues())
        if (const double lane = 0.5 * (point.y + 1.0); lane < 1.0)
        {
            const double hertz = std::exp (5.240677 * lane + 5.4586487) - 225.96;
            slowest = slowest.has_value() ? std::min (*slowest, hertz) : hertz;
        }
    return slowest;
}

/** The bits lanes a crusher plays (0..1) for material peaking at `peak`: every value its wave passes through over its
    cycle, as the product renders it (between two rendered values the lane passes each value in between), moved by
    every value its follower adds between silence and that peak. Disjoint ranges, lowest first. */
std::vector<std::pair<double, double>> bitsLanesOf (const CrushFlexerBandState& band, double peak)
{
    const auto& follower = band.bits.envelopeFollower;
    const bool follows = follower.active.getValue();
    // The follower moves the lane by (2 amount - 1) x 2 x the envelope, and by the shift (2 offset - 1).
    const double shift = follows ? 2.0 * follower.offset.getValue() - 1.0 : 0.0;
    const double perEnvelope = follows ? (2.0 * follower.amount.getValue() - 1.0) * 2.0 : 0.0;
    const double down = std::min (0.0, perEnvelope * peak), up = std::max (0.0, perEnvelope * peak);
    const auto wave = laneValuesOf (band.bits);
    std::vector<std::pair<double, double>> ranges;
    for (size_t i = 0; i < wave.size(); ++i)
    {
        const double a = wave[i], b = wave[(i + 1) % wave.size()];
        ranges.push_back ({ juce::jlimit (0.0, 1.0, std::min (a, b) + shift + down),
                            juce::jlimit (0.0, 1.0, std::max (a, b) + shift + up) });
    }
    std::sort (ranges.begin(), ranges.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& range : ranges)
        if (! merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max (merged.back().second, range.second);
        else
            merged.push_back (range);
    return merged;
}

/** The lowest bits lane (0..1) whose quantiser has at least `steps` steps to the unit: the steps grow with the lane. */
double bitsLaneForSteps (double steps)
{
    if (CrushFlexerModulation::stepsFor (0.0f) >= steps)
        return 0.0;
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 48; ++i)
    {
        const double middle = 0.5 * (low + high);
        (CrushFlexerModulation::stepsFor ((float) middle) < steps ? low : high) = middle;
    }
    return high;
}

/** The highest level the quantiser and its level compensation give a sample at `peak` at any bits lane from `from` to
    `to`, as the crushed band's own output (`clean`: riding on a clean low band that passes the peak at unity). The
    quantiser places the peak on step n of s to the unit, n = ceil (peak s) where the dither or the push carry it up,
    the nearest step where it rounds: between two lanes where peak s passes a whole step (or a half one) n holds, and
    n / s falls as the lane and its steps rise while the level compensation g rises; just past the lane where the
    peak passes a step, it is carried to the one above, up to (n + 1) / n of itself. Each such stretch of lanes is cut
    into pieces no wider than a five-hundredth of the lane, and on each the top is bounded by n over the steps at its
    lowest lane (or at the stretch's start), g by its value at the highest: a bound over every lane, which the
    finest pieces bring within a hair of the lane's own extreme. At full resolution the sample passes whole. */
double crushedTopOver (double peak, double from, double to, bool carriedUp, double push, bool clean)
{
    const auto wetOf = [peak, clean] (double top, double gainLow, double gainHigh)
    {
        if (! clean)
            return gainHigh * top;
        return peak + (top >= peak ? gainHigh : gainLow) * (top - peak);
    };
    double loudest = 0.0;
    if (to >= 1.0)
        loudest = peak;
    const double top = std::min (to, 1.0 - 1.0e-9);
    if (from > top)
        return loudest;
    const auto stepsAt = [] (double lane) { return (double) CrushFlexerModulation::stepsFor ((float) lane); };
    const auto stepOf = [peak, carriedUp] (double steps)
    { return carriedUp ? std::ceil (peak * steps - 1.0e-9) : std::floor (peak * steps + 0.5); };
    // Where the step a peak lands on changes (the lowest steps to the unit that give step n).
    const auto stepsStarting = [peak, carriedUp] (double n) { return (carriedUp ? n - 1.0 : n - 0.5) / peak; };
    // Where the peak reaches step n: the search for where it reaches the next step is the next stretch's start.
    double n = stepOf (stepsAt (from));
    double reached = bitsLaneForSteps (stepsStarting (n));
    for (;; n += 1.0)
    {
        // The stretch of lanes on step n: from where the peak reaches it to where it reaches the next.
        const double start = std::max (from, reached);
        if (start > top)
            break;
        const double reachesNext = bitsLaneForSteps (stepsStarting (n + 1.0));
        const double end = std::min (top, reachesNext);
        const double lowestSteps = std::max (stepsAt (start), stepsStarting (n));
        const int pieces = std::max (1, (int) std::ceil ((end - start) * 500.0));
        // Each piece's highest lane is the next one's lowest: its level compensation is worked out once.
        double levelAtLowest = crushLevelOf (start, push);
        for (int k = 0; k < pieces; ++k)
        {
            const double u = start + (end - start) * k / pieces, v = start + (end - start) * (k + 1) / pieces;
            const double onStep = n / std::max (lowestSteps, stepsAt (u));
            const double levelAtHighest = crushLevelOf (v, push);
            loudest = std::max (loudest, wetOf (onStep, levelAtLowest, levelAtHighest));
            levelAtLowest = levelAtHighest;
        }
        if (end >= top)
            break;
        reached = reachesNext;
    }
    return loudest;
}

/** The highest peak (before the make-up) a crusher's band mix gives material peaking at `peak`, at every bits lane
    it plays for that material (`bitsLanesOf`: its wave's whole range, every value its follower sets between silence
    and that peak; the louder the material, the coarser its bits): the quantiser carries the peak up to the step above
    it where the dither or the push lift it, to the nearest step where it rounds, and the level compensation there
    lowers the crushed band (`crushedTopOver`), unless its lows are clean, whose band passes at unity under it (the
    crushed band then rides on them, its compensation a blend of the peak and its low band, which lifts nothing); the
    dry part of the band mix passes the peak whole. The hold and its pre-filter (holds under a quarter of the rate,
    whose one-poles' step response never overshoots) and the treble stage (a blend of the band and its low-pass) lift
    nothing on their own; beside clean lows, a held sample rides on a low band that moves on under it, by up to the
    low band's fastest slope (its one-pole's rate times the crushed band, taken at the peak's level) over a held
    step. */
double crushedPeakOf (const PluginState& state, double peak)
{
    const auto& band = *state.crush.getBand (Defs::Band::mid);
    const double push = band.bitsDcOffset.getValue();
    const double mix = band.mix.getValue();
    const bool carriedUp = band.dither.getValue() || push > 0.0;
    const bool clean = keepsTheLowsClean (state);
    double wet = peak;
    for (const auto& [from, to] : bitsLanesOf (band, peak))
        wet = std::max (wet, crushedTopOver (peak, from, to, carriedUp, push, clean));
    double loudest = (1.0 - mix) * peak + mix * wet;
    if (const auto hold = slowestHoldOf (state); hold.has_value() && clean)
    {
        const double split = SharedConstants::lowestScaleFrequency
                             * std::exp2 (10.0 * state.crush.split.lowFrequencyParameter.getValue());
        loudest += mix * juce::MathConstants<double>::twoPi * split / *hold * peak;
    }
    return loudest;
}

/** The most a crusher's make-up may be (dB): a -3 dBFS peak, the loudest material the designs are made for, stays
    under -1 dBFS and a master's -1 dBFS peak under 0 dBFS, each with 0.2 dB to spare (`boundedCeiling`,
    `wholePeakLift`), as `crushedPeakOf` carries them; a Time module before the crusher (a wow) reads the material
    between its samples, which shows the peak its steps hide, and keeps that read's room (`bandLimitRoom`). */
double crushMakeUpRoomOf (const PluginState& state)
{
    const double read = state.time.visible.getValue() ? bandLimitRoom : 0.0;
    return std::min (boundedCeiling - decibelsOf (crushedPeakOf (state, materialPeak) / materialPeak),
                     wholePeakLift - decibelsOf (crushedPeakOf (state, masterPeak) / masterPeak))
           - read;
}

/** A crusher's treble and make-up from what it does to loud material at the deepest point of its bits wave (where the
    follower leaves the wave as it is): the treble stage keeps the content above 350 Hz at k = c + (1 - c) treble,
    c being the bits lane times the resample lane, and the level compensation is g = 1 - 0.25 (a + a^3 push^3) with
    a = (1 - bits)^3. The treble is raised where k would cut more than `deepestTrebleCut`; bright material then comes
    out at k g, dark at g, each through the band mix, and the make-up sits halfway between them (in dB), no higher
    than `crushMakeUpRoomOf` leaves a peak. A gate the design runs besides takes `gateLoss` dB more from sustained
    material, which the make-up adds within the same limit. A design that crushes beside the dry sound, or beside a
    clean low band under a gate, may keep bright material's level (`keepBright`): where that limit holds the make-up
    under the halfway rule, its treble rises until bright material keeps the level the halfway rule gave it (a darker
    treble would lower the peaks the limit is made for only on bright material). Returns the make-up in dB. */
float crushTrebleAndMakeUp (PluginState& state, double gateLoss = 0.0, bool keepBright = false)
{
    const auto& band = *state.crush.getBand (Defs::Band::mid);
    const double bits = deepestBitsOf (state);
    const auto treble = keepTrebleAbove (state, juce::Decibels::decibelsToGain (deepestTrebleCut));
    const double c = trebleFloorOf (state);
    const double g = crushLevelOf (bits, band.bitsDcOffset.getValue());
    const double k = c + (1.0 - c) * treble;
    const double mix = band.mix.getValue();
    const double bright = (1.0 - mix) + mix * k * g, dark = (1.0 - mix) + mix * g;
    const double halfway = -0.5 * (juce::Decibels::gainToDecibels (bright) + juce::Decibels::gainToDecibels (dark));
    const double makeUp = std::min (halfway + gateLoss, crushMakeUpRoomOf (state));
    // Bright material at the level the halfway rule gave it, (1 - mix) + mix k g at the lower make-up.
    if (const double kept = juce::Decibels::decibelsToGain (decibelsOf (bright) + halfway + gateLoss - makeUp);
        keepBright && mix > 0.0 && kept > bright)
        keepTrebleAbove (state, std::min (1.0, (kept - (1.0 - mix)) / (mix * g)));
    return (float) makeUp;
}

/** A filter's cutoff lane value (-1..1) for a frequency in Hz. */
float cutoffLaneOf (double hertz)
{
    return (float) (2.0 * std::log (hertz / FilterLaws::baseFrequency) / FilterLaws::lnCutoffRange - 1.0);
}

/** A wave's points moved in proportion from between `from` and `to` to between `floor` and `top`. */
std::vector<WavePoint> spanned (std::vector<WavePoint> points, float from, float to, float floor, float top)
{
    for (auto& point : points)
        point.y = to > from ? floor + (point.y - from) / (to - from) * (top - floor) : floor;
    return points;
}

/** The lowest and the highest value of a wave's points. */
std::pair<float, float> rangeOf (const std::vector<WavePoint>& points)
{
    auto low = 1.0f, high = -1.0f;
    for (const auto& point : points)
    {
        low = std::min (low, point.y);
        high = std::max (high, point.y);
    }
    return { low, high };
}

/** A filter's cutoff lane kept within the musical range of what it filters: its wave's lowest point at `lowest` Hz
    (every point moved up in proportion, the top kept), so that a sweep or a tone filter never closes below a lead's or
    a voice's fundamental and darkens bright material without swallowing it. */
void keepCutoffAbove (PluginState& state, double lowest)
{
    forEachBand (state.filter,
                 [floor = cutoffLaneOf (lowest)] (FilterFlexerBandState& band)
                 {
                     if (auto* lane = band.getSection (0))
                         lane->lfo.wave.setPointValues (
                             spanned (lane->lfo.wave.getPointValues(), -1.0f, 1.0f, floor, 1.0f));
                 });
}

/** A filter's cutoff lane moved within `lowest` and `highest` Hz: its wave's lowest point at the one, its highest at
    the other, every point in between in proportion. */
void keepCutoffWithin (PluginState& state, double lowest, double highest)
{
    forEachBand (state.filter,
                 [floor = cutoffLaneOf (lowest), top = cutoffLaneOf (highest)] (FilterFlexerBandState& band)
                 {
                     if (auto* lane = band.getSection (0))
                     {
                         const auto points = lane->lfo.wave.getPointValues();
                         const auto [low, high] = rangeOf (points);
                         lane->lfo.wave.setPointValues (spanned (points, low, high, floor, top));
                     }
                 });
}

/** Splits a filter's band under `split` Hz off (6 dB, the bands adding back to the input), its cutoff lane the other
    bands' wave with its lowest point at `lowest` Hz instead, the top kept: a sweep that goes on down through the
    lowest octaves where the material above the split would lose its fundamentals. */
void sweepTheLowBandDownTo (PluginState& state, double split, double lowest)
{
    const auto* mid = state.filter.getBand (Defs::Band::mid)->getSection (0);
    auto* low = state.filter.getBand (Defs::Band::low)->getSection (0);
    if (mid == nullptr || low == nullptr)
        return;
    const auto points = mid->lfo.wave.getPointValues();
    const auto floor = rangeOf (points).first;
    low->lfo.wave.setPointValues (floor < 1.0f ? spanned (points, floor, 1.0f, cutoffLaneOf (lowest), 1.0f) : points);
    state.filter.split.lowFrequencyParameter.set (splitPositionOf (split));
    state.filter.split.lowSlope.set (CrossoverFilterSlope::dB6);
}

/** The Crush module ends with a fixed 10 Hz one-pole high-pass, which tilts a flat top: a limited bass's square wave at
    55 Hz (A1) comes out with its peaks at 2 / (1 + e^(-2 pi 10 / 110)) of its level, 2.1 dB higher. */
double crusherHighPassLift()
{
    return 2.0 / (1.0 + std::exp (-juce::MathConstants<double>::twoPi * 10.0 / (2.0 * 55.0)));
}

/** The highest level the quantiser gives a -3 dBFS peak at a bits lane (0..1): the dither and the push carry a sample
    up to the step above it, so the peak comes out at the next whole step, ceil (peak x steps) / steps. */
double topStepOf (double lane)
{
    const double steps = CrushFlexerModulation::stepsFor ((float) lane);
    return std::ceil (materialPeak * steps - 1.0e-4) / steps;
}

/** Moves every point of a crusher's bits wave to the nearest lane whose steps place a peak of `peak` (by default
    -3 dBFS, the loudest material the designs are made for) on a step, `fewest` steps under it at least: that peak,
    and anything quieter, then never rounds up to a step above it, where a coarse quantiser would carry it up to a
    whole step (at 4 steps a unit, 2 dB). The follower lifts the lanes of quieter material from there. Lanes with no
    step under the peak, and full resolution, stay. A single step under a master's peak, which the lane just above
    carries to twice the peak, is no place for it: `fewest` 2 keeps the deepest points at two steps at least. */
void placeTheStepsOnThePeak (PluginState& state, double peak = materialPeak, double fewest = 1.0)
{
    const auto laneFor = [] (double steps)
    {
        double low = 0.0, high = 1.0;
        for (int i = 0; i < 40; ++i)
        {
            const double middle = 0.5 * (low + high);
            (CrushFlexerModulation::stepsFor ((float) middle) <= steps ? low : high) = middle;
        }
        return low;
    };
    auto points = state.crush.getBand (Defs::Band::mid)->bits.lfo.wave.getPointValues();
    for (auto& point : points)
    {
        const double lane = 0.5 * (point.y + 1.0);
        const double onPeak = peak * CrushFlexerModulation::stepsFor ((float) lane);
        if (onPeak > 64.0 || (onPeak < 1.0 && fewest <= 1.0))
            continue;
        const double below = laneFor (std::max (fewest, std::floor (onPeak)) / peak);
        const double above = laneFor (std::max (fewest, std::ceil (onPeak)) / peak);
        const double placed = std::abs (lane - below) <= std::abs (above - lane) ? below : above;
        point.y = (float) (2.0 * placed - 1.0);
    }
    forEachBand (state.crush, [&points] (CrushFlexerBandState& band) { band.bits.lfo.wave.setPointValues (points); });
}

/** A crusher's treble and make-up (dB) where the loudest material's peak, rather than the halfway rule of
    `crushTrebleAndMakeUp`, holds the make-up: at every point of the bits wave a -3 dBFS peak comes out at its top step
    (`topStepOf`) times the level compensation there, through the band mix, and the fixed high-pass lifts a limited
    bass's flat tops by `crusherHighPassLift` on top of that; the make-up lifts the loudest of them no higher than
    `boundedCeiling` above the peak, and leaves a master's peak the room `crushMakeUpRoomOf` gives it. The finest points
    of a wave, whose level compensation takes almost nothing, set it at -3 dBFS: about -0.3 dB for a wave that reaches
    full resolution. The treble stage then cuts no more than leaves bright material at the deepest bits (k, the level
    compensation and the make-up together) within 3 dB of its level, 2 dB less than `deepestTrebleCut` allows under
    the halfway rule: the master's room holds these make-ups lower (Resampled's and Bit Sweep's at -1.5 dB, under
    their level compensation's -1.7 and -2.3 dB at the deepest bits, which leaves their treble stage nothing to take;
    at 4 dB Resampled's took 0.8 dB more from bright material and a hot master came out 3 dB down). */
float crushTrebleAndMakeUpUnderTheTopStep (PluginState& state)
{
    const double halfway = crushTrebleAndMakeUp (state);
    auto& band = *state.crush.getBand (Defs::Band::mid);
    const double push = band.bitsDcOffset.getValue();
    const double mix = band.mix.getValue();
    double loudest = 0.0;
    for (const auto& point : band.bits.lfo.wave.getPointValues())
    {
        const double lane = followedBitsLaneOf (band, 0.5 * (point.y + 1.0), materialPeak);
        loudest = std::max (loudest, topStepOf (lane) * crushLevelOf (lane, push));
    }
    const double peak = ((1.0 - mix) * materialPeak + mix * loudest) * crusherHighPassLift();
    const double makeUp = std::min (
        { halfway, boundedCeiling - juce::Decibels::gainToDecibels (peak / materialPeak), crushMakeUpRoomOf (state) });
    const double level = crushLevelOf (deepestBitsOf (state), push);
    keepTrebleAbove (
        state,
        std::min (1.0, juce::Decibels::decibelsToGain (deepestTrebleCut + 2.0 - makeUp - decibelsOf (level))));
    return (float) makeUp;
}

/** The Liquid flanger's loop and output gains for a feedback control (0..1), as the module sets them. */
std::pair<double, double> flangerGainsOf (float feedback)
{
    const double loop = std::sqrt (juce::jlimit (0.0f, 1.0f, feedback)) * 0.99;
    return { loop, 0.75 / (0.75 * loop + 1.0) };
}

/** The most a flanger (positive feedback) mixed with the dry sound lifts a steady tone, as a factor: where its delay
    divides the tone's period every repeat adds in phase, (1 - mix) + mix x 2 x output / (1 - loop). */
double flangerLargestGainOf (float feedback, float mix)
{
    const auto [loop, output] = flangerGainsOf (feedback);
    return (1.0 - mix) + mix * 2.0 * output / (1.0 - loop);
}

/** A flanger's moving delay, read between the samples of saws that keep their full sample steps, lifts its repeats'
    peaks up to 1.32 times their gain over frequency (every partial up to the half rate meeting at each step). */
constexpr double flangerStepLift = 1.32;

/** The most a flanger mixed with the dry sound lifts such a wave's peak, as a factor: its repeats in phase at
    `flangerStepLift` times their gain, the dry sound in phase on top. */
double flangerLargestPeakGainOf (float feedback, float mix)
{
    const auto [loop, output] = flangerGainsOf (feedback);
    return (1.0 - mix) + mix * flangerStepLift * 2.0 * output / (1.0 - loop);
}

/** A flanger's power gain over frequency on average (what broad material hears), as a factor. */
double flangerMeanPowerOf (float feedback, float mix)
{
    const auto [loop, output] = flangerGainsOf (feedback);
    return (1.0 - mix) * (1.0 - mix) + 2.0 * (1.0 - mix) * mix * output
           + mix * mix * output * output * 2.0 / (1.0 - loop);
}

/** The Liquid's flanger in every band with its feedback at most `feedback`: the largest whose lift of a steady tone
    stays within `ceiling` + `loudnessBudget` of what it does to broad material on average, so that the trim which
    holds the steady tone at `ceiling` (dB) keeps broad material within the budget of its level. Returns that trim
    (dB), no higher than holds a full-step wave's peak (`flangerLargestPeakGainOf`) at `wholePeakLift`, unless a delay
    before the flanger has read the material between its samples already (`readBefore`): its steps are then
    band-limited, and its ceiling keeps that read's room instead. */
double
setBoundedFlanger (PluginState& state, float feedback, float stereoOffset, double ceiling, bool readBefore = false)
{
    const float mix = state.liquid.getBand (Defs::Band::mid)->mix.getValue();
    const auto spreadOf = [mix] (float f)
    { return decibelsOf (flangerLargestGainOf (f, mix)) - 10.0 * std::log10 (flangerMeanPowerOf (f, mix)); };
    while (feedback > 0.0f && spreadOf (feedback) > ceiling + loudnessBudget)
        feedback = std::max (0.0f, feedback - 0.01f);
    setLiquid (state, LiquidFlexerTypeWithByPass::Flanger, feedback, stereoOffset);
    const auto trim = ceiling - decibelsOf (flangerLargestGainOf (feedback, mix));
    return readBefore ? trim : std::min (trim, wholePeakLift - decibelsOf (flangerLargestPeakGainOf (feedback, mix)));
}

/** How far a Liquid phaser's all-pass chain lifts a peak, as a factor of the material's own: the chain passes every
    partial at its level but spreads them in time, so a wave whose partials meet in phase at its peak comes out of the
    chain, and of its glides between steps, higher. Through the stepped sweep, which crosses every cutoff, a mastered
    mix comes out peaking up to 1.9 times as high as its true peak (its limiter holds it at -1 dBFS between samples),
    a band-limited saw lead or a dense limited loop up to 2.3 times their samples (which lie up to 1.8 dB under their
    true peak), and saws that keep their full sample steps up to 2.6 times their samples, which lie 4.6 dB under their
    true peak, the ceiling such material is held to: under it at any mix up to 0.44. */
namespace PhaserChain
{
constexpr double overAMastersTruePeak = 1.9;
constexpr double overBrightSamples = 2.3;
} // namespace PhaserChain

/** The most a Liquid phaser mixed with the dry sound lifts a peak, as a factor: the chain at `chainGain`, the dry
    part adding to it in phase at worst. */
double phaserLargestPeakGainOf (float mix, double chainGain)
{
    return (1.0 - mix) + mix * chainGain;
}

/** The Liquid's phaser in every band, each step of its centre gliding over about 25 ms (a jump of the chain's
    coefficients throws its state, which lifts peaks as far as the chain is heard). Returns the trim (dB) that holds
    the largest peak gains under a master's ceiling (`wholePeakLift` over its true peak) and the loudest material's
    (`boundedCeiling` over its -3 dBFS samples): the gain does not fall with the level. */
double setBoundedPhaser (PluginState& state, float feedback, float stereoOffset)
{
    setLiquid (state, LiquidFlexerTypeWithByPass::Phaser, feedback, stereoOffset);
    forEachBand (state.liquid, [] (LiquidFlexerBandState& band) { band.center.lfo.smoothing.set (0.9f); });
    const auto mix = state.liquid.getBand (Defs::Band::mid)->mix.getValue();
    return std::min (wholePeakLift - decibelsOf (phaserLargestPeakGainOf (mix, PhaserChain::overAMastersTruePeak)),
                     boundedCeiling - decibelsOf (phaserLargestPeakGainOf (mix, PhaserChain::overBrightSamples)));
}

/** The most a Width band lifts either ear, as a factor: it adds (w - 0.5) x (left - right) to the left and takes it
    from the right, so an ear grows by at most 1 + 2 (w - 0.5) where the lane is widest (w), through the band mix. */
double widthLiftOf (const WidthFlexerBandState& band)
{
    float widest = -1.0f;
    if (const auto* lane = band.getSection (0))
        for (const auto& point : lane->lfo.wave.getPointValues())
            widest = std::max (widest, point.y);
    const double w = juce::jlimit (0.0, 0.5, 0.5 * (widest + 1.0) - 0.5);
    return 1.0 + 2.0 * band.mix.getValue() * w;
}

/** The most a design's Width lifts either ear, as a factor: the lift of its widest band; 1 without a Width. */
double widthLargestGainOf (const PluginState& state)
{
    if (! state.width.visible.getValue() || ! state.width.on.getValue())
        return 1.0;
    double largest = 1.0;
    forEachBand (state.width,
                 [&largest] (const WidthFlexerBandState& band) { largest = std::max (largest, widthLiftOf (band)); });
    return largest;
}

/** The point of a Width lane (-1..1, at a band mix of 1) whose lift of an ear, held at the ceiling of a design that
    passes a wave's peaks whole, takes a trim of `trim` dB: the lane at y lifts an ear by at most 1 + y. */
float widthPointFor (double trim)
{
    return (float) (juce::Decibels::decibelsToGain (boundedCeiling - trim) - 1.0);
}

/** A module's band splits at `low` and `high` Hz, at their 6 dB slopes (the bands sum back to the input sample for
    sample where they are left alone). */
void setSplits (FlexerStateBase& module, double low, double high)
{
    module.split.lowFrequencyParameter.set (splitPositionOf (low));
    module.split.highFrequencyParameter.set (splitPositionOf (high));
}

/** A Width band's own gain (dB): the gain law is 2^(2 (2 v - 1)). */
void setWidthBandGain (WidthFlexerBandState& band, double decibels)
{
    band.gain.set ((float) (0.5 + std::log2 (juce::Decibels::decibelsToGain (decibels)) / 4.0));
}

/** A band-pass under the dry sound before a crusher that plays fully wet (a held sample is a sample of its input, so
    the hold keeps the power of what it holds and takes nothing from bright material's level): its band mix no deeper
    than the design's and as deep as leaves broad material within the loudness budget of the most it lifts a steady
    tone (what the filter takes from broad material on average and that lift together). Nothing makes that loss up:
    the loudest material comes out lifted only by the filter, and a noise the design plays keeps the rest of the room
    under the ceiling. Sets the crusher's treble and returns the crusher's own make-up (dB). */
double setBandPassUnderTheCrusher (PluginState& state)
{
    const double crusher = crushTrebleAndMakeUp (state);
    const auto lossOf = [&state] { return -10.0 * std::log10 (filterMeanPowerOf (state)); };
    const auto liftOf = [&state] { return decibelsOf (filterLargestGainOf (state)); };
    auto mix = state.filter.getBand (Defs::Band::mid)->mix.getValue();
    while (mix > 0.0f && lossOf() + liftOf() > loudnessBudget)
    {
        mix = std::max (0.0f, mix - 0.01f);
        forEachBand (state.filter, [mix] (FilterFlexerBandState& band) { band.mix.set (mix); });
    }
    return crusher;
}

/** A crusher's bits wave lifted so that its deepest point sits at `lowest` (0..1; every point moved up in proportion,
    the top kept): a grit that roughens loud material instead of breaking it into a few steps. */
void keepBitsAbove (PluginState& state, float lowest)
{
    const auto floor = 2.0f * lowest - 1.0f;
    forEachBand (state.crush,
                 [floor] (CrushFlexerBandState& band)
                 {
                     auto points = band.bits.lfo.wave.getPointValues();
                     for (auto& point : points)
                         point.y = floor + (point.y + 1.0f) * 0.5f * (1.0f - floor);
                     band.bits.lfo.wave.setPointValues (points);
                 });
}

/** What a Time design's slice edges take from sustained material (dB): at every jump of its wave (a step, or the turn
    of the cycle where its ends differ) the "Smooth" steps cross-fade the old read into the new one over the module's
    4 ms, where two unrelated sounds add up to two thirds of their power; at 120 BPM. */
double sliceFadeLossOf (const PluginState& state)
{
    const auto& band = *state.time.getBand (Defs::Band::mid);
    const auto* lane = band.getSection (0);
    if (lane == nullptr)
        return 0.0;
    const auto points = lane->lfo.wave.getPointValues();
    int jumps = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].x == points[i - 1].x && points[i].y != points[i - 1].y)
            ++jumps;
    if (! points.empty() && points.front().y != points.back().y)
        ++jumps;
    constexpr double tempo = 120.0, fade = 0.004;
    const auto length = getLfoLength (static_cast<int> (lane->lfo.length.getValue())).quarterNotes() * 60.0 / tempo;
    const double lost = jumps * fade / 3.0 / length;
    return -10.0 * std::log10 (1.0 - lost);
}

/** Make-up gain through the Volume module's trim (dB): a design whose module loses level (a band-pass, a gate, a
    pump's ducks) comes back to the input's loudness. A Volume the design does not use plays flat. */
void makeUp (PluginState& state, float decibels)
{
    if (! state.volume.visible.getValue())
    {
        state.volume.visible.set (true);
        state.volume.on.set (true);
        forEachBand (state.volume, [] (VolumeFlexerBandState& band) { holdLane (band, 0, 1.0f); });
    }
    forEachBand (state.volume, [&] (VolumeFlexerBandState& band) { band.gain.set (0.5f + decibels / 48.0f); });
}

/** How much of a drive lane's range its follower takes away in silence: most of it, so that quieter material is
    driven less, but not all, so that a very quiet passage keeps a trace of each design's drive (and the designs stay
    apart on it). */
constexpr double driveTakenInSilence = 0.85;

/** A drive in every band whose make-up follows what it takes away, at any level of the material. A make-up after the
    drive would be a figure fixed for the loudest material, which lifts quieter material the drive no longer clips
    (and whose small-signal gain then lifts it further). Instead:
    - the drive follows the band's level: its lane's envelope follower (adding, at its first depth, x2) takes
      `driveTakenInSilence` of the lane away in silence and gives it back in proportion to the envelope, all of it at a
      -3 dBFS peak, the loudest material the designs are made for; the envelope holds a phrase's level for about a
      second rather than follow each note's decay. Quieter material is driven less;
    - the drive's own level compensation, which follows the drive sample by sample (the gain it gives back falls as
      the drive's rises), is the make-up, at its lightest (Accent 1): a style's curve keeps the loudest material's
      level within the bounds without a make-up on top;
    - the band's output gain (dB, which only the driven band hears) gives back what a style that squares the wave
      still takes from the loudest material; a drive at rest plays the band at (1 - mix) + mix x that gain. */
void setDrive (PluginState& state, Defs::DriveStyle style, float push, float tone, double outputGain)
{
    // The output gain law: 6 dB per doubling, +12 dB at the top of the control and -36 dB at the bottom.
    const auto output = (float) (0.5 + (outputGain > 0.0 ? outputGain / 24.0 : outputGain / 72.0));
    forEachBand (state.drive,
                 [&] (DriveFlexerBandState& band)
                 {
                     band.style.set (style);
                     band.push.set (push);
                     band.tone.set (tone);
                     band.accent.set (1.0f);
                     band.outputGain.set (output);
                     auto& follower = band.drive.envelopeFollower;
                     follower.active.set (true);
                     follower.mode.set (EnvelopeFollowerKestrelonMode::Add);
                     follower.depth.set (EnvelopeFollowerKestrelonDepth::First);
                     // The lane moves by the shift (2 offset - 1), down, and by (2 amount - 1) x 2 x the envelope,
                     // which brings it back at the peak.
                     follower.offset.set ((float) (0.5 - 0.5 * driveTakenInSilence));
                     follower.amount.set ((float) (0.5 + driveTakenInSilence / (4.0 * materialPeak)));
                     // exp (4.52 r - 2.21) - 0.1 s: 0.95 s.
                     follower.release.set (0.5f);
                 });
}

/** How much quieter than its input material may come out of a gate or a pump whose make-up is held (dB): its wave's
    mean power is what sustained material hears, exactly; half a decibel inside the 3 dB a design keeps for material
    whose hits land on the closed steps more than on the open ones. */
constexpr double gateLoudnessBudget = 2.5;

/** A lane's values (0..1) over a cycle, as the product renders its wave: 8,192 of them. */
std::vector<float> laneValuesOf (const FlexerSectionState& section)
{
    constexpr int units = 8192;
    const auto points = section.lfo.wave.getPointValues();
    WaveSpline spline;
    spline.setPoints (points, 1, nullptr);
    std::vector<float> values ((size_t) units, 0.0f);
    spline.render (values.data(), units);
    for (auto& value : values)
        value = juce::jlimit (0.0f, 1.0f, 0.5f * (value + 1.0f));
    return values;
}

/** A tape's or a record's wow for the Time module: the read rests on the live sound at the start of the lane's cycle
    and swings smoothly behind it and back, `deepest` seconds at its deepest, so that the pitch falls and rises by a
    few cents without a jump and the preset's sound lies at the latency it reports, never after it. The lane's soft
    points (eight, evenly spaced) steer the spline the product plays: three at the top (the last, the first and the
    second) hold it on the live read without a kink, the others dip as a squared sine, scaled so that the rendered
    lane's lowest value reads `deepest` back. */
void setWow (PluginState& state, double deepest)
{
    const auto pointsFor = [] (double dip)
    {
        std::vector<std::tuple<float, float, int>> points;
        for (int k = 0; k < 8; ++k)
        {
            const double s = k == 0 ? 0.0 : std::sin (juce::MathConstants<double>::pi * (k - 1) / 6.0);
            points.push_back ({ (float) k / 8.0f, (float) (1.0 - dip * s * s), WavePoint::soft });
        }
        return points;
    };
    // The lane's bottom reads a whole reach back (twice the half-span), its top the live sound.
    const auto& mid = *state.time.getBand (Defs::Band::mid);
    const double reach =
        2.0 * TimeFlexerModulation::halfSpanSeconds ((int) mid.delayTimeMax.getValueIndex(), 120.0, 0.0);
    setLaneWave (state.time, 0, pointsFor (1.0));
    const auto lane = laneValuesOf (*mid.getSection (0));
    const auto lowest = *std::min_element (lane.begin(), lane.end());
    jassert (*std::max_element (lane.begin(), lane.end()) == 1.0f);
    setLaneWave (state.time, 0, pointsFor (deepest / reach / (1.0 - (double) lowest)));
}

/** What a design's balance (the Pan module's "0dB" law: the near ear at unity, the far one fading) takes from mono
    material's loudness over its wave, through the band mix, dB. */
double balanceLossOf (const PluginState& state)
{
    const auto& band = *state.pan.getBand (Defs::Band::mid);
    const double mix = band.mix.getValue();
    const auto lane = laneValuesOf (*band.getSection (0));
    double power = 0.0;
    for (const float p : lane)
    {
        const double e = juce::jlimit (-1.0, 1.0, 1.0 - 2.0 * p);
        const double left = (1.0 - mix) + mix * (e < 0.0 ? 1.0 : 1.0 - e);
        const double right = (1.0 - mix) + mix * (e < 0.0 ? 1.0 + e : 1.0);
        power += 0.5 * (left * left + right * right);
    }
    return -10.0 * std::log10 (power / (double) lane.size());
}

/** The Volume band's gain (dB) for a make-up factor: the gain law is 2^((48 v - 24) / 6). */
void setVolumeBandGain (VolumeFlexerBandState& band, double factor)
{
    band.gain.set ((float) (0.5 + std::log2 (factor) / 8.0));
}

/** A gate's or a pump's band mix and make-up from its Volume wave (a Volume band plays (1 - mix) + mix x G x lane, G
    its make-up). Two kinds of material meet the wave: material that sustains hears its mean power, and a drum loop,
    whose loudness sits on the beat, hears it weighted by its kick (a power falling over 60 ms from each beat, at 120
    BPM) over a bed of a quarter of that power. The make-up brings sustained material back to its level, no higher
    than lifts the open lane's peaks by `wholePeakLift`; where either kind would still lose more than
    `gateLoudnessBudget` (with `otherLoss` dB that the design takes besides), the mix is lowered, the closed steps
    opened, until neither does. With `kickBelow` (Hz, 0 for none) the Volume splits there (6 dB, the bands summing back
    to the input): the bands above keep the depth that sustained material allows, and the band under it, where a kick
    and a bass sit, ducks only as deep as the loop allows, its make-up opening it to the same level as the bands
    above, so that where the wave is open the bands meet again at one level. */
void setGateMixAndMakeUp (PluginState& state, double otherLoss = 0.0, double kickBelow = 0.0)
{
    const auto& band = *state.volume.getBand (Defs::Band::mid);
    const auto& section = *band.getSection (0);
    const auto lane = laneValuesOf (section);
    const double beats = getLfoLength (static_cast<int> (section.lfo.length.getValue())).quarterNotes();
    std::vector<double> kick (lane.size());
    double kicks = 0.0;
    for (size_t i = 0; i < lane.size(); ++i)
    {
        const double intoBeat = std::fmod ((double) i / (double) lane.size() * beats, 1.0) * 0.5;
        kicks += (kick[i] = std::exp (-intoBeat / 0.06)) / (double) lane.size();
    }
    constexpr double bed = 0.25;
    // The loudness (dB) of sustained material through levels (1 - mix) + mix x gain x lane, and of the loop through
    // the kick's band and the bed's.
    const auto levelOf = [] (double mix, double gain, float value) { return (1.0 - mix) + mix * gain * value; };
    const auto sustained = [&] (double mix, double gain)
    {
        double power = 0.0;
        for (const float value : lane)
            power += std::pow (levelOf (mix, gain, value), 2.0);
        return 10.0 * std::log10 (power / (double) lane.size());
    };
    const auto loop = [&] (double kickMix, double kickGain, double bedMix, double bedGain)
    {
        double power = 0.0, total = 0.0;
        for (size_t i = 0; i < lane.size(); ++i)
        {
            const double weight = kick[i] / kicks;
            power += weight * std::pow (levelOf (kickMix, kickGain, lane[i]), 2.0)
                     + bed * std::pow (levelOf (bedMix, bedGain, lane[i]), 2.0);
            total += weight + bed;
        }
        return 10.0 * std::log10 (power / total);
    };
    // The make-up whose open lane lifts peaks by the most allowed, lowered to what brings sustained material back to
    // its level where that is less (the lane is never above 1: the wave takes level at unity).
    const double most = juce::Decibels::decibelsToGain (wholePeakLift);
    const auto makeUpFor = [&] (double mix)
    {
        double gain = (most - (1.0 - mix)) / mix;
        if (sustained (mix, gain) > 0.0)
            for (double lower = 1.0; gain - lower > 1.0e-6;)
            {
                const double middle = 0.5 * (lower + gain);
                (sustained (mix, middle) < 0.0 ? lower : gain) = middle;
            }
        return gain;
    };
    const auto fits = [&otherLoss] (double loudness) { return loudness - otherLoss >= -gateLoudnessBudget; };

    double mix = band.mix.getValue(), gain = makeUpFor (mix);
    for (; mix > 0.01; mix -= 0.01)
    {
        gain = makeUpFor (mix);
        if (fits (sustained (mix, gain)) && (kickBelow > 0.0 || fits (loop (mix, gain, mix, gain))))
            break;
    }
    double lowMix = mix, lowGain = gain;
    if (kickBelow > 0.0)
    {
        const double open = levelOf (mix, gain, 1.0f);
        for (; lowMix > 0.01; lowMix -= 0.01)
        {
            lowGain = (open - (1.0 - lowMix)) / lowMix;
            if (fits (loop (lowMix, lowGain, mix, gain)))
                break;
        }
        state.volume.split.lowFrequencyParameter.set (splitPositionOf (kickBelow));
        state.volume.split.lowSlope.set (CrossoverFilterSlope::dB6);
    }
    makeUp (state, 0.0f);
    forEachBand (state.volume,
                 [&] (VolumeFlexerBandState& each)
                 {
                     const bool low = &each == state.volume.getBand (Defs::Band::low);
                     each.mix.set ((float) (low ? lowMix : mix));
                     setVolumeBandGain (each, low ? lowGain : gain);
                 });
}

/** A filter's make-up (dB): what it takes from broad material on average (`filterMeanPowerOf`), no higher than leaves
    a square's peak, which its step lifts (`filterStepLiftOf`), within `wholePeakLift`. */
double filterMakeUpOf (const PluginState& state)
{
    return std::min (-10.0 * std::log10 (filterMeanPowerOf (state)),
                     wholePeakLift - decibelsOf (filterStepLiftOf (state)));
}

/** A filter pattern's low band, split off under 150 Hz and closing once a beat further down than the rest (to 90 Hz
    where the rest closes to 2 kHz), lags behind the upper band as it closes and opens: a master's bass edges, which
    the split's bands cancel in the input, come out of the upper band ahead of it, and its peaks over the step model's
    bound (`filterStepLiftOf`), by where the pattern stands as they come. A mastered mix through such a pattern with
    the low band at half the mix peaked 1.76 dB over its true peak (at 140 BPM, 2 s after the transport's start)
    where the step model gives 1.30 dB: 1.055 times the model, the lagging share adding in proportion to the low
    band's mix. The design takes 1.059 (0.118 at the full mix): at 1.055 a master came out of it at -0.196 dBFS, on
    the margin a design keeps under 0 dBFS. */
namespace PatternSplit
{
constexpr double lagLiftAtFullMix = 0.118;

double lagLiftOf (double lowMix)
{
    return 1.0 + lagLiftAtFullMix * lowMix;
}
} // namespace PatternSplit

/** Lowers a crusher's make-up through a gate's Volume (its open lane at (1 - mix) + mix x G) to where a master
    peaking at -1 dBFS, which the crusher carries up (`crushedPeakOf`: to the step above it at the lane its bits
    follower sets for that level, coarser than at a -3 dBFS peak), comes out no more than `wholePeakLift` above its
    peak. */
void holdTheGatesOpenLaneUnderTheMastersTopStep (PluginState& state)
{
    const double most = juce::Decibels::decibelsToGain (wholePeakLift) * masterPeak / crushedPeakOf (state, masterPeak);
    auto& volume = *state.volume.getBand (Defs::Band::mid);
    const double mix = volume.mix.getValue();
    if (makeUpFactorOf (state) > most)
        forEachBand (state.volume,
                     [gain = (most - (1.0 - mix)) / mix] (VolumeFlexerBandState& band)
                     { setVolumeBandGain (band, gain); });
}

/** The room each Reverb design asks for: the direct-to-reverberant energy ratio (dB) of an impulse that its Send lets
    in whole. The spaces and the swell are wet-forward, their room 2 dB over the dry sound, which gives way (their mix
    over 0.5) as far as loud sustained material, on which the room itself gives way, keeps its level within 3 dB; the
    gated hall even with its dry sound; the hits and rhythms clearly heard, 4 and 6 dB under it; the pump's room 8 dB
    under, so that a pad through it still pumps once a beat rather than once an eighth; the echoes' springs 7 and
    12 dB under the repeats, which are their space. */
double directToReverberantOf (const juce::String& name)
{
    static const std::map<juce::String, double> rooms{
        { "Gated Hall", 0.0 },  { "Pumping Verb", 8.0 },  { "Swelling Hall", -2.0 },
        { "Reverb Hits", 4.0 }, { "Rhythmic Verb", 6.0 }, { "Pitch-Up Shimmer", -2.0 },
        { "Deep Space", -2.0 }, { "Echo Throws", 7.0 },   { "Space Echo", 12.0 },
    };
    const auto found = rooms.find (name);
    return found != rooms.end() ? found->second : 16.0;
}

/** Each design's own module settings beyond its waves: what makes it sound as it is named (a library room, plate,
    spring or hall for a space, a library vinyl or radio noise for dust, a low-pass for a sweep and so on). */
void tune (const juce::String& name, PluginState& state)
{
    using Sync = Defs::ReverbDelaySync;
    using Style = Defs::DriveStyle;
    using Steps = Defs::TimeStepMode;
    using Reach = Defs::TimeMaxOffset;

    // Rhythm
    if (name == "Sixteenth Gate" || name == "Half-Bar Chop")
        setGateMixAndMakeUp (state);
    else if (name == "Gated Hall")
    {
        // The gate (its mix 0.75) leaves a sustained sound within 3 dB of its level under the make-up the hall's wet
        // level allows.
        setHall (state, 0.55f, 0.7f, Sync::free, true);
        makeUp (state, 1.0f);
    }
    else if (name == "Filtered Gate")
    {
        // The gate's closed steps a little over half open (its mix 0.45) and the filter closing no further than 3 kHz
        // on them, so that the make-up brings a sustained sound back within 3 dB of its level. The gate's open steps
        // pass a master's peak through the make-up and the open filter: the open lane, (1 - mix) + mix x the make-up,
        // keeps them within `wholePeakLift` with the filter's lift of them (`gateFilterMasterLift`), as well as
        // within the room a band limit leaves (at that room alone, 0.9 dB at a mix of 0.5, a master came out at
        // -0.1 dBFS).
        setFilter (state, warmLp24, 0.15f);
        keepCutoffAbove (state, 3000.0);
        const double mix = state.volume.getBand (Defs::Band::mid)->mix.getValue();
        const double open = juce::Decibels::decibelsToGain (wholePeakLift - gateFilterMasterLift);
        makeUp (state, (float) std::min (boundedCeiling - bandLimitRoom, decibelsOf ((open - (1.0 - mix)) / mix)));
    }
    else if (name == "Ducking Pump")
        // The duck of a sidechained pump: the kick and the bass under 150 Hz duck only as deep as the beat allows,
        // everything above at the design's depth.
        setGateMixAndMakeUp (state, 0.0, 150.0);
    else if (name == "Soft Pump")
    {
        // It breathes: a smooth dip on each beat and a smooth swell between, where Ducking Pump drops at once and
        // recovers.
        std::vector<std::tuple<float, float, int>> breath;
        for (int beat = 0; beat < 4; ++beat)
        {
            breath.push_back ({ 0.25f * (float) beat, -0.4f, WavePoint::soft });
            breath.push_back ({ 0.25f * (float) beat + 0.125f, 1.0f, WavePoint::soft });
        }
        setLaneWave (state.volume, 0, breath);
        forEachBand (state.volume, [] (VolumeFlexerBandState& band) { band.mix.set (0.9f); });
        makeUp (state, 1.8f);
    }
    else if (name == "Eighth Pump")
        setGateMixAndMakeUp (state);
    else if (name == "Pumping Verb")
    {
        // No pre-delay: the reverb ducks on the beat with the dry sound.
        setHall (state, 0.8f, 0.8f);
        makeUp (state, 2.5f);
    }
    else if (name == "Pumped Drive")
    {
        // The make-up gives back what the ducks take; the drive makes up its own, and its band's output gain takes
        // half a decibel off what it plays: the pump opens on a peak at any tempo, and the smooth clip with its tone
        // filter leaves saws that keep their full sample steps up to 0.3 dB over the ceiling there.
        setDrive (state, Style::smoothClip, 0.4f, 0.55f, -0.5);
        makeUp (state, 3.0f);
    }
    else if (name == "Auto Pan" || name == "Ping Pong Pan" || name == "Wandering Pan")
    {
        // A balance that never lifts the side it moves to (the law lifts the near ear by nothing), made up for what
        // it takes from the side it leaves, no higher than lifts the near ear's peaks by `wholePeakLift`.
        setPanMode (state, PanFlexerModulationMode::dB0);
        makeUp (state, (float) std::min (balanceLossOf (state), wholePeakLift));
    }
    else if (name == "Panned Gate")
    {
        // The gate and its make-up as for a gate alone, with what the balance takes besides.
        setPanMode (state, PanFlexerModulationMode::dB0);
        setGateMixAndMakeUp (state, balanceLossOf (state));
    }
    // Time: the stutters keep the module's "Smooth" steps, which fade every slice edge over 4 ms.
    else if (name == "Eighth Stutter")
    {
        // Each of the last two beats stutters: its first eighth plays live and repeats at once, read a little slower
        // (its pitch falls, the last beat's further). A slice that starts on a beat carries the beat, and the stutter
        // starts from the live sound without a jump. The make-up gives back what the slice edges' fades take.
        setLaneWave (state.time,
                     0,
                     { { 0.0f, 1.0f, WavePoint::hard },
                       { 0.625f, 1.0f, WavePoint::hard },
                       { 0.625f, 0.75f, WavePoint::hard },
                       { 0.75f, 0.7227f, WavePoint::hard },
                       { 0.75f, 1.0f, WavePoint::hard },
                       { 0.875f, 1.0f, WavePoint::hard },
                       { 0.875f, 0.75f, WavePoint::hard },
                       { 1.0f, 0.6985f, WavePoint::hard } });
        makeUp (state, (float) sliceFadeLossOf (state));
    }
    else if (name == "Stutter Pitch" || name == "Backspin" || name == "Scratch" || name == "Breakdown")
        // Their reads change speed as they play: the trim holds a master's peaks, which they lift by up to
        // `movingReadLift`, within `wholePeakLift`.
        makeUp (state, (float) (wholePeakLift - movingReadLift));
    else if (name == "Syncopes")
        // Each replayed sixteenth plays the one seven sixteenths before it (a beat and a dotted eighth back), so that
        // what it replays lands off the beat: read half a bar back, material that repeats on the beat or every half
        // bar (a kick's long sub) would hear itself replayed unchanged.
        setDeepestRead (state, 7.0 / 16.0);
    else if (name == "Repeat Fade")
        // Live for a bar, then the repeats fade to a fifth of their level.
        setLaneWave (
            state.volume,
            0,
            { { 0.0f, 1.0f, WavePoint::hard }, { 0.5f, 1.0f, WavePoint::hard }, { 1.0f, -0.6f, WavePoint::hard } });
    else if (name == "Tape Stop")
        // A tape's output falls with its speed. Over the second bar the time wave's delay grows with the square of the
        // time into the stop (its speed falls evenly from 1 to 0 at the bar line), so the Volume follows that speed
        // down to silence: the crawl before the halt, which reads a few samples over many, does not hold their level.
        // It rises again over the last 4 of the wave's 8192 steps (2 ms at 120 BPM, 4 ms at 60), within the Time
        // module's own 4 ms fade back to the live sound at the bar line, so that the halted read is never lifted alone.
        setLaneWave (state.volume,
                     0,
                     { { 0.0f, 1.0f, WavePoint::hard },
                       { 0.5f, 1.0f, WavePoint::hard },
                       { 8188.0f / 8192.0f, -1.0f, WavePoint::hard },
                       { 1.0f, 1.0f, WavePoint::hard } });
    else if (name == "Tape Wobble")
    {
        // Its read swings up to 5 ms behind the live sound and back over a bar: its pitch 18 cents off at most.
        setTime (state, Steps::smooth, Reach::tenMs);
        setWow (state, 0.005);
        // A flanger's comb on the drift, its feedback and trim held for the room a delay read between samples needs,
        // under a master's ceiling.
        makeUp (state, (float) setBoundedFlanger (state, 0.3f, 0.6f, wholePeakLift - bandLimitRoom, true));
    }
    else if (name == "Worn Cassette")
    {
        // Its read swings up to 5 ms behind the live sound and back over two bars: its pitch 9 cents off at most.
        setTime (state, Steps::smooth, Reach::tenMs);
        setWow (state, 0.005);
        setCrush (state, true, true, 0.3f, 0.1f);
        // A worn tape still plays up to about 3 kHz: the hold at 6 kHz with its pre-filter, at 20 % beside the dry
        // sound, dulls bright material without taking its level (a hold at 3 kHz kept a band of 1.5 kHz and took
        // 3 dB from bright strums; at 40 % its pre-filter's phase against the dry sound took 4 dB from them, at 25 %
        // 3.0 dB, more than a make-up that leaves the wow's read and a master's peak under 0 dBFS gives back, -0.5 dB;
        // at 20 % they keep all but 2.4 dB).
        setResample (state, 6000.0, true);
        placeTheStepsOnThePeak (state, masterPeak, 2.0);
        keepBitsInProportionToTheLevel (state, masterPeak);
        makeUp (state, crushTrebleAndMakeUp (state, 0.0, true));
    }
    // Lo-Fi
    else if (name == "Lo-Fi Crush")
    {
        // Three steps under a -3 dBFS peak on the accents and six on the rest (lanes 0.2 and 0.5 placed on the peak),
        // finer as the level falls, dithered and pushed half a step, so that quiet material comes through rough
        // instead of quantised away; the 4 kHz hold without its pre-filter, whose aliases are part of the grit (and
        // which the treble stage, darkening above 350 Hz, takes less from bright material than a slower one's). The
        // loudest material's top step holds the make-up.
        setCrush (state, true, false, 0.4f, 0.0f, 0.5f);
        setLaneWave (state.crush, 0, steppedLane ("x...x...x.x.x...", -0.6f, 0.0f));
        setResample (state, 4000.0, false);
        placeTheStepsOnThePeak (state);
        keepBitsInProportionToTheLevel (state);
        makeUp (state, crushTrebleAndMakeUpUnderTheTopStep (state));
    }
    else if (name == "Bit Sweep" || name == "Crushed Accents" || name == "Resampled")
    {
        // Dithered, so that quiet material comes through rough at the fewest bits instead of quantised away, and
        // pushed half a step, as every crusher here but Bit Sweep, whose sweep rounds to the nearest step. The holds
        // run without their pre-filter, each at its own rate, so that the three crushers next to each other in the
        // library alias apart (sharing a hold clock, they share its error, and on low material sound nearly alike):
        // Resampled's at 1 kHz with a wandering clock, Bit Sweep's at 1.5 kHz, Crushed Accents' at 3 kHz. Resampled
        // and Bit Sweep reach full resolution and crush loud material as hard as any: the loudest material's top step
        // holds their make-up.
        setCrush (state, true, false, 0.5f, name == "Resampled" ? 0.2f : 0.0f, name == "Bit Sweep" ? 0.0f : 0.5f);
        setResample (state, name == "Resampled" ? 1000.0 : name == "Bit Sweep" ? 1500.0 : 3000.0, false);
        placeTheStepsOnThePeak (state, masterPeak, 2.0);
        keepBitsInProportionToTheLevel (state, masterPeak);
        makeUp (state,
                name == "Crushed Accents" ? crushTrebleAndMakeUp (state) : crushTrebleAndMakeUpUnderTheTopStep (state));
    }
    else if (name == "Smooth Crunch")
    {
        // A smooth drive under the crusher: a soft clip at 40 % beside the dry sound (its lane held, the crusher's
        // bits sweep), following the level as every drive here does, its tone a little dark. It rounds a bass and a
        // kick's sub, which the crusher's steps, at its 30 %, leave nearly as they are (a low sine spans many of
        // them). The drive's band gives back 1 dB (0.4 dB through its mix): its clipping and the crusher's treble
        // stage together took 3.2 dB from a bright strum at -6 dBFS, beyond what the crusher's make-up gives back.
        // The crusher's 3 kHz hold and its pre-filter keep little of a bright strum (its partials above 750 Hz): at
        // 40 % beside the dry sound the strum came out 3.9 dB down under the make-up a master's peak leaves it
        // (+0.1 dB); at 30 % the dry sound keeps more of it, the master's peak leaves +0.3 dB, and it keeps all but
        // 2.6 dB.
        setDrive (state, Style::softClip, 0.0f, 0.4f, 1.0);
        forEachBand (state.drive, [] (DriveFlexerBandState& band) { holdLane (band, 0, 0.6f); });
        setCrush (state, true, true, 0.3f);
        setResample (state, 3000.0, true);
        placeTheStepsOnThePeak (state, masterPeak, 2.0);
        keepBitsInProportionToTheLevel (state, masterPeak);
        makeUp (state, crushTrebleAndMakeUp (state, 0.0, true));
    }
    else if (name == "Crushed Rhythm")
    {
        // The gate already takes level between the hits: the lows stay clean and the treble stage keeps bright
        // material's level: no make-up would give back what a darker treble takes. The gate's open lane holds the
        // make-up where a master's peak, carried up a whole step at its fewest bits (about 9 to the unit), stays
        // under 0 dBFS, at -0.2 dB where the halfway rule and the gate's loss asked +2.7 dB, so the treble stays open
        // (at 0.6 it took 2.8 dB at the fewest bits, and bright strums came out 3.2 dB down; open they keep all but
        // 1.9 dB). Its gate's open steps pass a master's peaks whole: it dithers without the push, which with the
        // dither spans more than a step (0.25 to 1.25 at 0.5) and, in the sample where that offset passes a step of
        // its own, carries a peak a second step up. It crushes the bits alone, without a hold: a held sample rides on
        // the clean low band, which moves on under it (`crushedPeakOf`), and a 3 kHz hold over lows split at 70 Hz
        // took a master to +0.3 dBFS where the bits alone leave it under -0.4; the bound of that ride (a seventh of
        // the peak) would have held the make-up 1.2 dB lower, and every material as much quieter.
        setCrush (state, true, false, 0.6f, 0.0f, 0.0f);
        forEachBand (state.crush, [] (CrushFlexerBandState& band) { holdLane (band, 1, 1.0f); });
        keepBitsInProportionToTheLevel (state);
        // The gate leaves 62 % of the sound between its hits: it takes about 1.2 dB from sustained material, which the
        // make-up gives back as far as the gate's open lane leaves a master's peak room (the lows' clean band
        // passes beside it at unity).
        forEachBand (state.volume, [] (VolumeFlexerBandState& band) { band.mix.set (0.38f); });
        keepTheLowsClean (state);
        makeUp (state, crushTrebleAndMakeUp (state, 1.2, true));
        holdTheGatesOpenLaneUnderTheMastersTopStep (state);
    }
    else if (name == "Old Radio")
    {
        // A small speaker's voice: a band-pass under the dry sound, a gentle grit held at 3 kHz and played fully wet
        // (its bits no coarser than about five, its treble kept: the band-pass gives the tone), and the station's
        // static as its file plays it (the hiss under 5 kHz, its rumble under 165 Hz taken), which comes first: its
        // level is held under its bound below, in the room the band-pass leaves without make-up.
        setFilter (state, cleanBp24, 0.1f);
        setCrush (state, true, false, 1.0f, 0.0f, 0.5f);
        setResample (state, 3000.0, false);
        keepBitsAbove (state, 0.8f);
        keepBitsInProportionToTheLevel (state);
        setNoise (state, 0.3f, 1.0f, 0.9f, LoFi::radio);
        makeUp (state, (float) setBandPassUnderTheCrusher (state));
    }
    else if (name == "Vinyl Dust")
    {
        // The trim takes back the most the tone filter's resonance lifts a steady tone (1.5 dB), which leaves the
        // crackle room at the top (its level held under its bound below). The crackle, band-passed in its file, takes
        // no high-pass, which would lift its clicks' peaks by a quarter.
        setNoise (state, 0.0f, 0.85f, 0.72f, LoFi::vinyl);
        setFilter (state, warmLp12, 0.15f);
        keepCutoffAbove (state, 800.0);
        // A worn record's wow: the read swings smoothly up to 1.1 ms behind the live sound and back over a bar (about
        // one turn of a record at 120 BPM), its speed off by at most a quarter of a percent (4 cents). It pulls held
        // tones and a bass or a kick's sub, which lie under the tone filter and through the crackle's gaps, gently
        // out of tune and back; the crackle and the tone alone leave such material nearly as it was.
        setTime (state, Steps::smooth, Reach::twoAndAHalfMs);
        setWow (state, 0.0011);
        makeUp (state, (float) -decibelsOf (filterLargestGainOf (state)));
    }
    else if (name == "It's Warm")
    {
        // The tone filter darkens bright material without swallowing it.
        setDrive (state, Style::softClip, 0.4f, 0.4f, 0.0);
        setFilter (state, warmLp12, 0.2f);
        keepCutoffAbove (state, 800.0);
    }
    // Space
    else if (name == "Swelling Hall")
    {
        // The mix (0.62) takes the dry sound to 0.76 on the plateau: the dry gives way to the hall that swells over it.
        setReverb (state, Space::smoothHall, 1.0f, 0.8f);
    }
    else if (name == "Reverb Hits")
    {
        // No make-up: the dry sound at 0.8 on the mix's plateau leaves the plate's hits the room a steady tone allows
        // them, so that they are heard; an eighth's pre-delay throws each hit behind the beat. The plate rings evenly,
        // its loudest third of an octave at +3.9 dB: the first standard plate's, at +7.5 dB, held a note changing over
        // its own tail to its bound with the return at a depth of 0.75, and on a master limited flat the Send and the
        // return let only 0.17 of its room through. This one leaves the return bounded by the tail its Send leaves
        // (see `RoomDuck::shapeOf`), so that it gives way less to a loud sustained level.
        setReverb (state, Space::plate, 0.95f, 0.6f, Sync::eighth);
    }
    else if (name == "Rhythmic Verb")
    {
        // The mix (0.65) takes the dry sound to 0.7 on the plateau, so the room's sixteenths are heard over it. No
        // make-up: on a held tone the sixteenths peak at the tone's own frequency, where the room rings 5 dB over its
        // band's mean, and a -3 dBFS tone already comes out 2 dB over its input there.
        setReverb (state, Space::room, 0.75f, 0.7f, Sync::sixteenth);
    }
    else if (name == "Pitch-Up Shimmer")
    {
        // An octave above the input, well under the dry sound (the Pitch's mix 0.1), into a long hall. The Reverb's mix
        // (0.6) keeps the dry sound at 0.8 on its plateau; the octave and the hall add their own peaks to a loud
        // limited mix, which a make-up under the input's level keeps under the ceiling.
        forEachBand (state.pitch, [] (PitchFlexerBandState& band) { holdLane (band, 0, 0.75f); });
        setReverb (state, Space::shimmerHall, 1.0f, 1.0f, Sync::eighth);
        makeUp (state, -1.0f);
    }
    else if (name == "Deep Space")
    {
        // The hall at its own width: the Width after it widens the space, and a tail widened twice rings on a held
        // note over the ceiling.
        setReverb (state, Space::largeHall, 1.0f, 0.5f, Sync::eighth);
        forEachBand (state.reverb, [] (ReverbFlexerBandState& band) { band.stretchFactor.set (0.8f); });
    }
    else if (name == "Echo Throws")
    {
        setReverb (state, Space::spring, 0.5f, 0.8f, Sync::eighth);
        makeUp (state, -1.0f);
    }
    else if (name == "Space Echo")
    {
        // The stutter's repeats come back as loud as the dry sound; the spring stays under them, and the make-up keeps
        // what they add to a loud mix's peaks under the ceiling as far as the drums' level allows.
        setReverb (state, Space::darkSpring, 0.6f, 0.9f, Sync::threeSixteenths);
        makeUp (state, -0.6f);
    }
    else if (name == "Dub Repeats")
    {
        // A filter over the repeats that stays above a strum's body, without resonance (at 0.15 its ringing lifted a
        // square's peak by 3 dB).
        setFilter (state, warmLp12, 0.0f);
        keepCutoffAbove (state, 800.0);
        makeUp (state, (float) filterMakeUpOf (state));
    }
    // Motion
    else if (name == "Wide Chorus")
    {
        // The flanger and the width (which lifts an ear as far as the side reaches) share the ceiling, the flanger no
        // more than the Liquid's own: a chorus without feedback.
        const double width = decibelsOf (widthLargestGainOf (state));
        makeUp (state,
                (float) setBoundedFlanger (state, 0.1f, 0.85f, std::min (liquidCeiling, boundedCeiling - width)));
    }
    else if (name == "Flanger Sweep")
        makeUp (state, (float) setBoundedFlanger (state, 0.35f, 0.55f, liquidCeiling));
    else if (name == "Stepped Phaser" || name == "Liquid Rhythm")
        // Beside the dry sound, with little feedback, so that the chain stays close to an all-pass: at its mix the
        // moving notch stands 4.4 to 4.7 dB under the response around it on white noise (in 0.1 s windows), as plain
        // as a common phaser's at its defaults. The chain spreads a bright lead's partials in time, which lifts its
        // peaks by as much as the chain is heard, and the trim holds the largest of those lifts under a master's
        // ceiling. The rhythm's centre moves faster, so its notch, smeared over a window, needs more of the chain (its
        // mix 0.28) than the stepped sweep's (0.24), which also crosses the low cutoffs, whose notches take most from
        // a held tone (a sine meets them at 3 dB under its level, the most the designs allow).
        makeUp (state, (float) setBoundedPhaser (state, 0.1f, 0.6f));
    else if (name == "Creative Liquid")
    {
        // Its centre jumps between far-apart delays: smoothed, the flanger glides there instead of clicking.
        forEachBand (state.liquid, [] (LiquidFlexerBandState& band) { band.center.lfo.smoothing.set (0.9f); });
        makeUp (state, (float) setBoundedFlanger (state, 0.1f, 0.7f, liquidCeiling));
    }
    else if (name == "Filter Sweep")
    {
        // Down from the top to 350 Hz over the last bar of four and straight back up over the first, open between:
        // into the low end, through a strum's body but above a lead's and a voice's fundamentals, turning at the
        // bottom at once so that bright strums keep their level (a sweep that lingered low took 6 dB from them). It
        // starts from the bottom, so that playback starts on the sweep rather than on a bar open. Under 150 Hz the
        // sweep goes on down to 40 Hz, through a bass's fundamentals and a kick's sub, which lie under any floor a lead
        // allows. A gentle slope without resonance: a resonance's ringing lifts a square's peak by 2 dB and more.
        setLaneWave (state.filter,
                     0,
                     { { 0.0f, -1.0f, WavePoint::hard },
                       { 0.25f, 1.0f, WavePoint::hard },
                       { 0.75f, 1.0f, WavePoint::hard },
                       { 1.0f, -1.0f, WavePoint::hard } });
        setFilter (state, cleanLp12, 0.0f);
        keepCutoffAbove (state, 350.0);
        sweepTheLowBandDownTo (state, 150.0, 40.0);
        makeUp (state, (float) filterMakeUpOf (state));
    }
    else if (name == "Filter Pattern")
    {
        // Without resonance (the clean low-pass's resonance law lifts a lead's partials at the cutoff even at 0.1), the
        // pattern closing no lower than 2 kHz: it darkens bright material without taking a strum's body. Under 150 Hz
        // it closes with each beat down to 90 Hz, so that a bass, a kick's body and a voice's lowest notes move with
        // it too, at half the mix and through a gentler slope: there the full mix through the steep slope lifted a saw
        // lead's and a limited loop's peaks by 3 dB and took 2 dB more from drums, whose kicks land where the pattern
        // closes (at 0.35 of the mix a voice sounds nearly as it came in). The make-up holds the step model's lift
        // and the low band's lag behind the rest (`PatternSplit`) within `wholePeakLift`.
        setFilter (state, cleanLp24, 0.0f);
        keepCutoffAbove (state, 2000.0);
        sweepTheLowBandDownTo (state, 150.0, 90.0);
        auto& low = *state.filter.getBand (Defs::Band::low);
        low.typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (cleanLp12));
        low.mix.set (0.5f);
        makeUp (state, (float) (filterMakeUpOf (state) - decibelsOf (PatternSplit::lagLiftOf (low.mix.getValue()))));
    }
    else if (name == "Wah Rhythm")
    {
        // The band-pass under the dry signal (its mix a third): a wah that keeps a sustained sound's level. It opens
        // at 1.2 kHz, where a voice's, a lead's and a pad's partials are, and drops on the wave's off-steps to 60 Hz,
        // through a bass's and a kick's body: at the top of the cutoff's range (20 kHz) a band-pass passes next to
        // nothing of music, and the wah would be heard in its drops alone. Its resonance (0.35), its mix and its
        // make-up low, so that the partials it rings on lift a bright lead's or a dense loop's peak, and a master's, by
        // no more than its make-up and a band limit's room.
        setFilter (state, warmBp12, 0.35f);
        keepCutoffWithin (state, 60.0, 1200.0);
        forEachBand (state.filter, [] (FilterFlexerBandState& band) { band.mix.set (0.33f); });
        makeUp (state, 0.7f);
    }
    else if (name == "Velvet Morph")
    {
        // Down to 50 Hz at 0.36 beside the dry sound, through a kick's sub, without resonance (at 0.25 its ringing
        // lifted a square's peak by 2 dB); the mix a little lower than at an 80 Hz floor, for the little more the
        // lower one takes from a bright strum.
        setFilter (state, warmLp12, 0.0f, 0.3f);
        keepCutoffAbove (state, 50.0);
        forEachBand (state.filter, [] (FilterFlexerBandState& band) { band.mix.set (0.36f); });
        makeUp (state, (float) filterMakeUpOf (state));
    }
    // Color
    else if (name == "Drive Hits")
    {
        setDrive (state, Style::hardClip, 0.5f, 0.6f, 1.0);
    }
    else if (name == "Drive Sweep")
    {
        // Darker than Drive Hits' hard clip, so the two differ on a held low tone too, and mixed a little less: a
        // smooth clip squares even an ordinary level's peaks, which the dry sound keeps in proportion.
        setDrive (state, Style::smoothClip, 0.35f, 0.25f, 0.0);
    }
    else if (name == "Drive Rhythm")
    {
        setDrive (state, Style::softSquare, 0.35f, 0.5f, 0.0);
    }
    else if (name == "Noise Riser")
    {
        // The mix goes 3 dB down to leave the rising noise room at the top (its level held under its bound below).
        // White noise takes no high-pass, which would take nothing one hears and could more than double a peak.
        setNoise (state, 0.0f, 1.0f, 1.0f);
        makeUp (state, -3.0f);
    }
    else if (name == "Noise Hits")
    {
        // Bursts loud enough to hear over a full mix: each sixteenth's burst holds near its top for a quarter of its
        // length and falls to a quarter of it by three quarters, where a hit that fell under a fifth within a third
        // of its length passed a loud, dense or mastered mix with little more than its attack (the room such a mix
        // leaves at the top holds a burst's peak, and a short one brings little else). The mix goes 1.8 dB down to
        // leave them that room (a dB less than Width Pulse's 2.8 dB trim, so that the two stay apart on material a
        // width barely touches). No high-pass, as for Noise Riser.
        setNoise (state, 0.0f, 1.0f, 1.0f);
        std::vector<std::tuple<float, float, int>> bursts;
        for (const float sixteenth : { 0.0f, 0.5f })
        {
            bursts.push_back ({ sixteenth, -0.5f, WavePoint::hard });
            bursts.push_back ({ sixteenth, 1.0f, WavePoint::hard });
            bursts.push_back ({ sixteenth + 0.125f, 0.9f, WavePoint::soft });
            bursts.push_back ({ sixteenth + 0.25f, 0.6f, WavePoint::soft });
            bursts.push_back ({ sixteenth + 0.375f, -0.5f, WavePoint::soft });
        }
        bursts.push_back ({ 1.0f, -0.5f, WavePoint::hard });
        setLaneWave (state.noise, 0, bursts);
        makeUp (state, -1.8f);
    }
    else if (name == "Width Pulse")
    {
        // Wide for half a bar, then back to normal width and widening again over the other half. The trim holds the
        // widest point's lift of an ear at the ceiling, and it is the lift whose trim leaves material without side
        // (which a width does not touch) 0.2 dB inside the 3 dB it may lose: the pulse spends half its time narrower,
        // so it reaches out that far.
        const auto widest = widthPointFor (-2.8);
        setLaneWave (
            state.width,
            0,
            { { 0.0f, widest, WavePoint::hard }, { 0.5f, widest, WavePoint::hard }, { 0.5f, 0.0f, WavePoint::hard } });
        makeUp (state, (float) (boundedCeiling - decibelsOf (widthLargestGainOf (state))));
    }
    else if (name == "Stereo Widener")
    {
        // Widens the mids, where a mix's stereo image lives, keeps the lows mono (a kick and a bass stay centred) and
        // leaves the highs (a mix's air and its attacks) at their width: 6 dB splits at 80 Hz and 2 kHz, whose bands
        // sum back to the input. The mids are held as wide as Width Pulse reaches, at that width's trim (its lift of
        // an ear at the ceiling, material without side 0.2 dB inside the 3 dB it may lose), through the band's own
        // gain. The bands meet again at different levels, which band-limits a bright wave where they cross: the
        // whole chain keeps a band limit's room, the mid band its width's trim on top.
        setSplits (state.width, 80.0, 2000.0);
        const auto widest = widthPointFor (-2.8);
        forEachBand (state.width, [] (WidthFlexerBandState& band) { holdLane (band, 0, 0.5f); });
        holdLane (*state.width.getBand (Defs::Band::low), 0, 0.0f);
        auto& mids = *state.width.getBand (Defs::Band::mid);
        holdLane (mids, 0, 0.5f * (widest + 1.0f));
        const double chain = -bandLimitRoom;
        makeUp (state, (float) chain);
        setWidthBandGain (mids, boundedCeiling - decibelsOf (widthLiftOf (mids)) - chain);
    }

    // A reverb or noise module that every design above left without its sound still gets one.
    if (state.reverb.visible.getValue()
        && state.reverb.getBand (Defs::Band::mid)->impulseResponseFile.getValue()
               == FilePathProviderIds::reverbOffEntry)
        setHall (state, 0.8f, 0.7f);
    if (state.noise.visible.getValue()
        && state.noise.getBand (Defs::Band::mid)->file.getValue() == FilePathProviderIds::noiseOffEntry)
        setNoise (state, 0.4f, 1.0f, 0.5f);

    // A noise that comes first plays on the material as it enters: its level is held under its bound, on top of the
    // material as the make-up and a filter after it lift it.
    if (name == "Noise Hits" || name == "Noise Riser" || name == "Vinyl Dust" || name == "Old Radio")
        holdNoiseUnderTheCeiling (state, makeUpFactorOf (state), filterLargestGainOf (state));
    // Noise Hits' full bursts meet a mastered mix's frequent peaks: its noise stays under the master's ceiling too.
    if (name == "Noise Hits")
        holdNoiseUnderTheCeiling (state,
                                  makeUpFactorOf (state),
                                  filterLargestGainOf (state),
                                  masterCeiling,
                                  masterPeak);

    if (state.crush.visible.getValue() && state.crush.on.getValue())
        crushLevels()[name] = { decibelsOf (makeUpFactorOf (state)),
                                decibelsOf (crushedPeakOf (state, materialPeak) / materialPeak),
                                decibelsOf (crushedPeakOf (state, masterPeak) / masterPeak) };

    // Last, once the response, its shaping, the mixes and the make-up are set: the wet level follows from them and
    // the room the design asks for.
    if (state.reverb.visible.getValue())
        wetLevels()[name] = setTheRoom (state, directToReverberantOf (name), RoomDuck::shapeOf (name));
}

/** The document of a design (none: the default state), with the keys of its visible modules. */
std::pair<juce::MemoryBlock, juce::String> write (const FactoryLibrary::Design* design)
{
    AudioProcessor processor (std::make_unique<ToolProductFactory>());
    auto& state = static_cast<PluginState&> (*processor.getReferences().messageState);
    auto& services = processor.getServiceProvider();
    if (design != nullptr)
        for (const auto& module : design->modules)
        {
            auto* flexer = state.getFlexerState (module.module);
            flexer->visible.set (true);
            flexer->on.set (true);
            const auto points = WaveStateModelCache::getInstance().getWave (*module.wave)->getPointValues();
            for (int band = 0; band < 3; ++band)
            {
                auto* bandState = flexer->getBandState (static_cast<Defs::Band> (band));
                bandState->mix.set (module.mix);
                auto& lfo = bandState->getSection (0)->lfo;
                lfo.timingMode.set (LfoTimingMode::Beat);
                lfo.length.set (static_cast<Defs::LfoLength> (module.length));
                lfo.wave.setPointValues (points);
            }
        }
    if (design != nullptr)
    {
        tune (design->name, state);
        writtenDesigns().insert (design->name);
    }
    juce::MemoryBlock document;
    PluginStateSnapshot snapshot (document);
    snapshot.name = design != nullptr ? juce::String (design->name) : juce::String ("Init");
    snapshot.tag = juce::String(); // a library document names no preset of its own
    snapshot.state =
        dynamic_cast<AbstractDocumentProduct&> (*services.getService<ProductFactoryBase> (ServiceDomain::shared))
            .createPluginState();
    auto* transmitter = services.getService<PluginStateTransmitter> (ServiceDomain::shared);
    transmitter->fillSnapshot (state, snapshot);
    transmitter->writeDocument (snapshot);
    auto* column = services.getService<CustomPresetColumnHandler> (ServiceDomain::shared);
    return { std::move (document), column->customColumnValue (static_cast<PluginState&> (*snapshot.state)) };
}
} // namespace FactoryLibraryDetail

namespace FactoryLibraryDetail
{
/** The figures `levels` keeps for the design of that name, writing the design first where it was not written yet;
    none for a design that keeps none (written once: a design without a reverb or a crusher is not made again each
    time its figures are asked for). */
template <class Figures>
std::optional<Figures> figuresOf (std::map<juce::String, Figures>& levels, const juce::String& name)
{
    if (levels.find (name) == levels.end() && writtenDesigns().count (name) == 0)
        for (const auto& design : FactoryLibrary::getDesigns())
            if (name == design.name)
                write (&design);
    const auto found = levels.find (name);
    return found != levels.end() ? std::optional (found->second) : std::nullopt;
}
} // namespace FactoryLibraryDetail

std::optional<FactoryLibrary::WetLevel> FactoryLibrary::wetLevelOf (const juce::String& name)
{
    return FactoryLibraryDetail::figuresOf (FactoryLibraryDetail::wetLevels(), name);
}

std::optional<FactoryLibrary::CrushLevel> FactoryLibrary::crushLevelOf (const juce::String& name)
{
    return FactoryLibraryDetail::figuresOf (FactoryLibraryDetail::crushLevels(), name);
}

double FactoryLibrary::crushedPeakOf (const PluginState& state, double peak)
{
    return FactoryLibraryDetail::crushedPeakOf (state, peak);
}

const std::vector<FactoryLibrary::Design>& FactoryLibrary::getDesigns()
{
    static const std::vector<Design> designs{
        { "Rhythm@Gates",
          "Sixteenth Gate",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_rhythm_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          true },
        { "Rhythm@Gates",
          "Trance Gate",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_rhythm_3,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Rhythm@Gates",
          "Half-Bar Chop",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_rhythm_5,
              static_cast<int> (Defs::LfoLength::half),
              1.0f } },
          false },
        { "Rhythm@Gates",
          "Gated Hall",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_rhythm_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.75f },
            { ReverbFlexerId,
              &FactoryWaveResources::reverb_basic_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.5f } },
          false },
        { "Rhythm@Gates",
          "Filtered Gate",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_rhythm_2,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.45f },
            { FilterFlexerId,
              &FactoryWaveResources::filter_rhythm_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Rhythm@Pumps",
          "Ducking Pump",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_ducking_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.7f } },
          true },
        { "Rhythm@Pumps",
          "Soft Pump",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_ducking_4,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Rhythm@Pumps",
          "Eighth Pump",
          { { VolumeFlexerId,
              &FactoryWaveResources::volume_ducking_5,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Rhythm@Pumps",
          "Pumping Verb",
          { { ReverbFlexerId, &FactoryWaveResources::reverb_pump_0, static_cast<int> (Defs::LfoLength::oneBar), 0.65f },
            { VolumeFlexerId,
              &FactoryWaveResources::volume_ducking_4,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.7f } },
          false },
        { "Rhythm@Pumps",
          "Pumped Drive",
          { { DriveFlexerId, &FactoryWaveResources::drive_1beat_0, static_cast<int> (Defs::LfoLength::quarter), 0.8f },
            { VolumeFlexerId,
              &FactoryWaveResources::volume_ducking_6,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Rhythm@Pans",
          "Auto Pan",
          { { PanFlexerId, &FactoryWaveResources::pan_rhythm_0, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          false },
        { "Rhythm@Pans",
          "Ping Pong Pan",
          { { PanFlexerId, &FactoryWaveResources::pan_edge_0, static_cast<int> (Defs::LfoLength::half), 1.0f } },
          true },
        { "Rhythm@Pans",
          "Wandering Pan",
          { { PanFlexerId, &FactoryWaveResources::pan_creative_0, static_cast<int> (Defs::LfoLength::twoBars), 1.0f } },
          false },
        { "Rhythm@Pans",
          "Panned Gate",
          { { PanFlexerId, &FactoryWaveResources::pan_rhythm_2, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { VolumeFlexerId,
              &FactoryWaveResources::volume_rhythm_4,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.9f } },
          false },
        { "Time@Stutters",
          "Eighth Stutter",
          { { TimeFlexerId, &FactoryWaveResources::time_stutter_8, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          true },
        { "Time@Stutters",
          "Triplet Stutter",
          { { TimeFlexerId,
              &FactoryWaveResources::time_stutter_triplet,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Time@Stutters",
          "Stutter Pitch",
          { { TimeFlexerId,
              &FactoryWaveResources::time_stutter_pitch,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Time@Stutters",
          "Repeater",
          { { TimeFlexerId, &FactoryWaveResources::time_repeator, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          false },
        { "Time@Stutters",
          "Syncopes",
          { { TimeFlexerId,
              &FactoryWaveResources::time_syncopes_8_move,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Time@Tape",
          "Tape Stop",
          { { TimeFlexerId, &FactoryWaveResources::time_tapestop_1, static_cast<int> (Defs::LfoLength::twoBars), 1.0f },
            { VolumeFlexerId,
              &FactoryWaveResources::volume_trimming_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          true },
        { "Time@Tape",
          "Tape Wobble",
          { { TimeFlexerId, &FactoryWaveResources::time_pitch0, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { LiquidFlexerId,
              &FactoryWaveResources::liquid_sweep_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              0.3f } },
          false },
        { "Time@Tape",
          "Backspin",
          { { TimeFlexerId, &FactoryWaveResources::time_backspin, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          false },
        { "Time@Tape",
          "Reverse Bar",
          { { TimeFlexerId, &FactoryWaveResources::time_rev0, static_cast<int> (Defs::LfoLength::twoBars), 1.0f } },
          false },
        { "Time@Tape",
          "Scratch",
          { { TimeFlexerId, &FactoryWaveResources::time_scratch1, static_cast<int> (Defs::LfoLength::half), 1.0f } },
          false },
        { "Time@Tape",
          "Breakdown",
          { { TimeFlexerId,
              &FactoryWaveResources::time_breakdown,
              static_cast<int> (Defs::LfoLength::fourBars),
              1.0f } },
          false },
        { "Lo-Fi@Crush",
          "Lo-Fi Crush",
          { { CrushFlexerId, &FactoryWaveResources::crush_bits_1, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          true },
        { "Lo-Fi@Crush",
          "Bit Sweep",
          { { CrushFlexerId,
              &FactoryWaveResources::crush_bits_sweep_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          false },
        { "Lo-Fi@Crush",
          "Resampled",
          { { CrushFlexerId,
              &FactoryWaveResources::crush_resample_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Lo-Fi@Crush",
          "Crushed Accents",
          { { CrushFlexerId,
              &FactoryWaveResources::crush_accent_2,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Lo-Fi@Crush",
          "Smooth Crunch",
          { { DriveFlexerId, &FactoryWaveResources::drive_sweep_0, static_cast<int> (Defs::LfoLength::oneBar), 0.4f },
            { CrushFlexerId,
              &FactoryWaveResources::crush_smooth_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.3f } },
          false },
        { "Lo-Fi@Crush",
          "Crushed Rhythm",
          { { CrushFlexerId, &FactoryWaveResources::crush_rhythm_10, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { VolumeFlexerId,
              &FactoryWaveResources::volume_rhythm_6,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Lo-Fi@Dust",
          "Old Radio",
          { { CrushFlexerId,
              &FactoryWaveResources::crush_resample_2,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f },
            { FilterFlexerId,
              &FactoryWaveResources::filter_smooth_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.35f },
            { NoiseFlexerId, &FactoryWaveResources::noise_basic_2, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          false },
        { "Lo-Fi@Dust",
          "Vinyl Dust",
          { { TimeFlexerId, &FactoryWaveResources::time_pitch0, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { NoiseFlexerId, &FactoryWaveResources::noise_basic_3, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { FilterFlexerId,
              &FactoryWaveResources::filter_smooth_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          false },
        { "Lo-Fi@Dust",
          "It's Warm",
          { { DriveFlexerId, &FactoryWaveResources::drive_sweep_0, static_cast<int> (Defs::LfoLength::twoBars), 0.4f },
            { FilterFlexerId,
              &FactoryWaveResources::filter_smooth_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          true },
        { "Lo-Fi@Dust",
          "Worn Cassette",
          { { TimeFlexerId, &FactoryWaveResources::time_pitch0, static_cast<int> (Defs::LfoLength::twoBars), 1.0f },
            { CrushFlexerId,
              &FactoryWaveResources::crush_smooth_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.2f } },
          false },
        { "Space@Reverb",
          "Swelling Hall",
          { { ReverbFlexerId,
              &FactoryWaveResources::reverb_sweep_0,
              static_cast<int> (Defs::LfoLength::twoBars),
              0.62f } },
          false },
        { "Space@Reverb",
          "Reverb Hits",
          { { ReverbFlexerId, &FactoryWaveResources::reverb_hit_2, static_cast<int> (Defs::LfoLength::oneBar), 0.6f } },
          false },
        { "Space@Reverb",
          "Rhythmic Verb",
          { { ReverbFlexerId,
              &FactoryWaveResources::reverb_rhythm_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.6f } },
          true },
        { "Space@Reverb",
          "Pitch-Up Shimmer",
          { { PitchFlexerId, &FactoryWaveResources::pitch_gentle_0, static_cast<int> (Defs::LfoLength::oneBar), 0.1f },
            { ReverbFlexerId,
              &FactoryWaveResources::reverb_basic_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.6f } },
          true },
        { "Space@Reverb",
          "Deep Space",
          { { ReverbFlexerId,
              &FactoryWaveResources::reverb_basic_2,
              static_cast<int> (Defs::LfoLength::fourBars),
              0.62f },
            { WidthFlexerId, &FactoryWaveResources::width_0, static_cast<int> (Defs::LfoLength::twoBars), 0.5f } },
          false },
        { "Space@Echoes",
          "Echo Throws",
          { { TimeFlexerId, &FactoryWaveResources::time_repeat_2, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { ReverbFlexerId,
              &FactoryWaveResources::reverb_basic_4,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.4f } },
          true },
        { "Space@Echoes",
          "Repeat Fade",
          { { TimeFlexerId,
              &FactoryWaveResources::time_repeat_2_4_8,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f },
            { VolumeFlexerId,
              &FactoryWaveResources::volume_trimming_0,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          false },
        { "Space@Echoes",
          "Dub Repeats",
          { { TimeFlexerId, &FactoryWaveResources::time_repeator, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { FilterFlexerId,
              &FactoryWaveResources::filter_creative_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          false },
        { "Space@Echoes",
          "Space Echo",
          { { TimeFlexerId, &FactoryWaveResources::time_stutter_b1, static_cast<int> (Defs::LfoLength::oneBar), 1.0f },
            { ReverbFlexerId,
              &FactoryWaveResources::reverb_basic_3,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.4f } },
          false },
        { "Motion@Liquid",
          "Wide Chorus",
          { { LiquidFlexerId, &FactoryWaveResources::liquid_sweep_1, static_cast<int> (Defs::LfoLength::oneBar), 0.4f },
            { WidthFlexerId, &FactoryWaveResources::width_1, static_cast<int> (Defs::LfoLength::oneBar), 0.25f } },
          true },
        { "Motion@Liquid",
          "Flanger Sweep",
          { { LiquidFlexerId,
              &FactoryWaveResources::liquid_sweep_2,
              static_cast<int> (Defs::LfoLength::twoBars),
              0.45f } },
          false },
        { "Motion@Liquid",
          "Stepped Phaser",
          { { LiquidFlexerId,
              &FactoryWaveResources::liquid_steps_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.24f } },
          false },
        { "Motion@Liquid",
          "Liquid Rhythm",
          { { LiquidFlexerId,
              &FactoryWaveResources::liquid_rhythm_1,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.28f } },
          false },
        { "Motion@Liquid",
          "Creative Liquid",
          { { LiquidFlexerId,
              &FactoryWaveResources::liquid_creative_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              0.45f } },
          false },
        { "Motion@Filter",
          "Filter Sweep",
          { { FilterFlexerId,
              &FactoryWaveResources::filter_creative_0,
              static_cast<int> (Defs::LfoLength::fourBars),
              1.0f } },
          true },
        { "Motion@Filter",
          "Filter Pattern",
          { { FilterFlexerId,
              &FactoryWaveResources::filter_pattern_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Motion@Filter",
          "Wah Rhythm",
          { { FilterFlexerId,
              &FactoryWaveResources::filter_rhythm_1,
              static_cast<int> (Defs::LfoLength::half),
              0.3f } },
          false },
        { "Motion@Filter",
          "Velvet Morph",
          { { FilterFlexerId,
              &FactoryWaveResources::filter_velmor_0,
              static_cast<int> (Defs::LfoLength::twoBars),
              0.45f } },
          false },
        { "Motion@Pitch",
          "Arpeggiator",
          { { PitchFlexerId, &FactoryWaveResources::pitch_arp_0, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          false },
        { "Motion@Pitch",
          "Pitch Glide",
          { { PitchFlexerId,
              &FactoryWaveResources::pitch_glide_0,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          false },
        { "Motion@Pitch",
          "Extreme Pitch",
          { { PitchFlexerId,
              &FactoryWaveResources::pitch_extreme_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Motion@Pitch",
          "Pitch Pattern",
          { { PitchFlexerId,
              &FactoryWaveResources::pitch_pattern_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              1.0f } },
          false },
        { "Color@Drive",
          "Drive Hits",
          { { DriveFlexerId, &FactoryWaveResources::drive_hit_0, static_cast<int> (Defs::LfoLength::quarter), 0.8f } },
          false },
        { "Color@Drive",
          "Drive Sweep",
          { { DriveFlexerId,
              &FactoryWaveResources::drive_sweep_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              0.6f } },
          false },
        { "Color@Drive",
          "Drive Rhythm",
          { { DriveFlexerId,
              &FactoryWaveResources::drive_rhythm_0,
              static_cast<int> (Defs::LfoLength::oneBar),
              0.8f } },
          false },
        { "Color@Noise",
          "Noise Riser",
          { { NoiseFlexerId,
              &FactoryWaveResources::noise_pitch_riser_1,
              static_cast<int> (Defs::LfoLength::twoBars),
              1.0f } },
          false },
        { "Color@Noise",
          "Noise Hits",
          { { NoiseFlexerId,
              &FactoryWaveResources::noise_volume_hits_1,
              static_cast<int> (Defs::LfoLength::eighth),
              1.0f } },
          false },
        { "Color@Width",
          "Width Pulse",
          { { WidthFlexerId, &FactoryWaveResources::width_2, static_cast<int> (Defs::LfoLength::oneBar), 1.0f } },
          false },
        { "Color@Width",
          "Stereo Widener",
          { { WidthFlexerId, &FactoryWaveResources::width_3, static_cast<int> (Defs::LfoLength::twoBars), 1.0f } },
          false },
    };
    return designs;
}

const std::vector<juce::String>& FactoryLibrary::getNoisePaths()
{
    static const std::vector<juce::String> paths{
        "1 NOISE/1 Basic/0 Off 0.generated",
        "1 NOISE/1 Basic/1 White Noise 110.generated",
        "1 NOISE/1 Basic/2 Pink Noise 110.wav",
        "1 NOISE/1 Basic/3 Brown Noise 110.wav",
        "1 NOISE/1 Basic/4 Blue Noise 110.wav",
        "1 NOISE/1 Basic/5 Violet Noise 110.wav",
        "1 NOISE/1 Basic/6 Grey Noise 110.wav",
        "1 NOISE/1 Basic/7 Velvet Noise 110.wav",
        "1 NOISE/2 Filtered/00 Air Band 110.wav",
        "1 NOISE/2 Filtered/01 Low Rumble 110.wav",
        "1 NOISE/2 Filtered/02 Mid Hiss 110.wav",
        "1 NOISE/2 Filtered/03 Telephone 110.wav",
        "1 NOISE/2 Filtered/04 Narrow Band 1 110.wav",
        "1 NOISE/2 Filtered/05 Narrow Band 2 110.wav",
        "1 NOISE/2 Filtered/06 Comb Noise 110.wav",
        "1 NOISE/2 Filtered/07 Formant Noise 110.wav",
        "1 NOISE/3 Digital/00 Bit Noise 110.wav",
        "1 NOISE/3 Digital/01 Sample Hold 110.wav",
        "1 NOISE/3 Digital/02 Crackle 110.wav",
        "1 NOISE/3 Digital/03 Dust 110.wav",
        "1 NOISE/3 Digital/04 Glitch Noise 110.wav",
        "1 NOISE/3 Digital/05 Static 110.wav",
        "2 TEXTURE/01 Vinyl/00 Vinyl Crackle 1 48k.wav",
        "2 TEXTURE/01 Vinyl/00 Vinyl Crackle 2 48k.wav",
        "2 TEXTURE/01 Vinyl/00 Vinyl Crackle 3 48k.wav",
        "2 TEXTURE/01 Vinyl/10 Vinyl Hiss 48k.wav",
        "2 TEXTURE/01 Vinyl/20 Run Out Groove 48k.wav",
        "2 TEXTURE/01 Vinyl/30 Dusty Shellac 48k.wav",
        "2 TEXTURE/01 Vinyl/40 Needle Drop 48k.wav",
        "2 TEXTURE/01 Vinyl/50 Warped Record 48k.wav",
        "2 TEXTURE/02 Tape/00 Tape Hiss 1 48k.wav",
        "2 TEXTURE/02 Tape/00 Tape Hiss 2 48k.wav",
        "2 TEXTURE/02 Tape/10 Cassette Hiss 48k.wav",
        "2 TEXTURE/02 Tape/20 Reel Motor 48k.wav",
        "2 TEXTURE/02 Tape/30 Tape Flutter 48k.wav",
        "2 TEXTURE/02 Tape/40 Dropouts 48k.wav",
        "2 TEXTURE/02 Tape/50 Head Hum 48k.wav",
        "2 TEXTURE/02 Tape/60 Rewind 48k.wav",
        "2 TEXTURE/03 Field/00 Light Rain 48k.wav",
        "2 TEXTURE/03 Field/00 Heavy Rain 48k.wav",
        "2 TEXTURE/03 Field/10 Wind 48k.wav",
        "2 TEXTURE/03 Field/20 Ocean Waves 48k.wav",
        "2 TEXTURE/03 Field/30 Forest Night 48k.wav",
        "2 TEXTURE/03 Field/40 City Street 48k.wav",
        "2 TEXTURE/03 Field/50 Crowd Murmur 48k.wav",
        "2 TEXTURE/03 Field/60 Fireplace 48k.wav",
        "2 TEXTURE/03 Field/70 Creek 48k.wav",
        "2 TEXTURE/03 Field/80 Distant Thunder 48k.wav",
        "2 TEXTURE/04 Machine/00 Air Conditioner 48k.wav",
        "2 TEXTURE/04 Machine/10 Fridge Hum 48k.wav",
        "2 TEXTURE/04 Machine/20 Desk Fan 48k.wav",
        "2 TEXTURE/04 Machine/30 Server Room 48k.wav",
        "2 TEXTURE/04 Machine/40 Engine Idle 48k.wav",
        "2 TEXTURE/04 Machine/50 Train Interior 48k.wav",
        "2 TEXTURE/04 Machine/60 Airplane Cabin 48k.wav",
        "2 TEXTURE/04 Machine/70 Printer 48k.wav",
        "3 TONAL/01 Drone/00 Dark Drone 48k.wav",
        "3 TONAL/01 Drone/00 Bright Drone 48k.wav",
        "3 TONAL/01 Drone/10 Choir Pad 48k.wav",
        "3 TONAL/01 Drone/20 Organ Drone 48k.wav",
        "3 TONAL/01 Drone/30 String Drone 48k.wav",
        "3 TONAL/01 Drone/40 Metal Drone 48k.wav",
        "3 TONAL/01 Drone/50 Glass Drone 48k.wav",
        "3 TONAL/01 Drone/60 Sub Drone 48k.wav",
        "3 TONAL/02 Hum/00 Mains Hum 50Hz 48k.wav",
        "3 TONAL/02 Hum/00 Mains Hum 60Hz 48k.wav",
        "3 TONAL/02 Hum/10 Amp Buzz 48k.wav",
        "3 TONAL/02 Hum/20 Ground Loop 48k.wav",
        "3 TONAL/02 Hum/30 Transformer Hum 48k.wav",
        "3 TONAL/02 Hum/40 Neon Buzz 48k.wav",
        "3 TONAL/03 Radio/00 AM Static 48k.wav",
        "3 TONAL/03 Radio/10 Between Stations 48k.wav",
        "3 TONAL/03 Radio/20 Shortwave 48k.wav",
        "3 TONAL/03 Radio/30 Radio Tuning 48k.wav",
        "3 TONAL/03 Radio/40 Morse Noise 48k.wav",
        "3 TONAL/03 Radio/50 Interference 48k.wav",
        "3 TONAL/04 Sweep/00 White Riser 48k.wav",
        "3 TONAL/04 Sweep/00 Pink Riser 48k.wav",
        "3 TONAL/04 Sweep/10 Downlifter 48k.wav",
        "3 TONAL/04 Sweep/20 Swoosh Up 48k.wav",
        "3 TONAL/04 Sweep/30 Swoosh Down 48k.wav",
        "3 TONAL/04 Sweep/40 Filter Sweep 48k.wav",
    };
    return paths;
}

juce::String FactoryLibrary::build (juce::MemoryBlock& zip)
{
    using namespace FactoryLibraryDetail;
    juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    folder.createDirectory();
    const auto databaseFile = folder.getChildFile (DatabaseInitializer::getFileName());
    std::vector<juce::String> entries;
    juce::String error;
    {
        Database database (
            databaseFile.getFullPathName(),
            [&error] (juce::String message) { error = message; },
            true);
        DatabaseInitializer::createSchema (database, false);
        DatabaseTableView<Preset> presets (database);
        DatabaseTableView<PackInfo> packs (database);
        DatabaseTableView<PresetPackPosition> positions (database);
        std::map<juce::String, int> packSizes;

        const auto add = [&] (const Design* design, const juce::String& fixedHash)
        {
            auto [document, custom] = write (design);
            if (document.isEmpty())
                return false;
            Preset row;
            row.hash = fixedHash.isNotEmpty() ? fixedHash : LibraryDataFiles::contentHash (document);
            row.name = design != nullptr ? juce::String (design->name) : juce::String ("Init");
            row.author = author;
            row.version = documentVersion;
            row.custom = custom;
            const auto file = presetDataFilePath (folder, row.hash);
            if (! file.getParentDirectory().createDirectory()
                || ! file.replaceWithData (document.getData(), document.getSize()))
                return false;
            entries.push_back (file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
            LibraryCommandQueue::insert (presets, presets.getTableName(), row);
            const auto place = [&] (const juce::String& pack)
            {
                if (packSizes.count (pack) == 0)
                    LibraryCommandQueue::insert (packs, packs.getTableName(), PackInfo{ pack, {}, {} });
                LibraryCommandQueue::insert (positions,
                                             positions.getTableName(),
                                             PresetPackPosition{ row.hash, pack, packSizes[pack]++ });
            };
            if (design != nullptr)
            {
                place (design->pack);
                if (design->showcase)
                    place ("Showcase");
            }
            return true;
        };
        // The noise library: the generated noises are there at once, the files come with the first sync.
        DatabaseTableView<DownloadableFile> files (database);
        for (const auto& path : getNoisePaths())
            LibraryCommandQueue::insert (
                files,
                files.getTableName(),
                DownloadableFile{ "noise", path, path.endsWith (FilePathProviderIds::generatedSuffix) });
        if (! add (nullptr, PresetManager::getDefaultPresetHash()))
            return "cannot write the default preset";
        for (const auto& design : getDesigns())
            if (! add (&design, {}))
                return juce::String ("cannot write ") + design.name;
        DatabaseMetaView (database).vacuum();
        if (error.isNotEmpty())
            return error;
    }

    std::sort (entries.begin(), entries.end());
    entries.insert (entries.begin(), DatabaseInitializer::getFileName());
    juce::ZipFile::Builder builder;
    const juce::Time fixedTime (2026, 0, 1, 0, 0);
    for (const auto& entry : entries)
    {
        juce::MemoryBlock bytes;
        if (! folder.getChildFile (entry).loadFileAsData (bytes))
            return "cannot read " + entry;
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, entry, fixedTime);
    }
    juce::MemoryOutputStream output (zip, false);
    if (! builder.writeToStream (output, nullptr))
        return "cannot pack the library";
    folder.deleteRecursively();
    return {};
}

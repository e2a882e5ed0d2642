// Times the full plug-in instance at 48 kHz in 512-sample blocks, in nanoseconds of the processing thread's CPU time
// per stereo frame (so that a loaded machine's pre-emptions count less), each figure also beyond the plug-in without a
// module ("none"):
// - each offered module alone (shown, on, split into three bands at 0.3 and 0.7) at its default settings, then at the
//   set-ups that cost it most (every Filter type, every Liquid effect, each Pitch mode, each Drive style, Time with its
//   lanes sweeping, ...), then with its splits off (one band), beside its three bands;
// - every offered module together ("all offered": Filter as a 24 dB warm low-pass, Liquid as a 16-stage phaser, the
//   set-up the chain has always been timed with);
// - the spike run: every offered module together while every lane sweeps a drawn wave, MIDI notes switch lanes to user
//   waves and the host transport loops, where the worst block counts.
// Every Noise band plays white noise, so the Noise module is timed sounding; the host transport plays.
// Each run times every case once; with `--runs N` the cases alternate N times and each figure is the minimum over the
// runs (so a machine busy elsewhere shows less). Next to each mean the worst block of the run is printed, as a
// multiple of the mean block.

#include "../tools/ToolUsage.h"
#include "PitchShiftSetUp.h"

#include "core/JuceHeaders.h"
#include "dsp/AbstractWaveProcessor.h"
#include "dsp/Wave.h"
#include "engine/AudioProcessor.h"
#include "engine/NoiseDefinitionLoader.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "model/UserWaveStateModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Under callgrind each case's timed blocks go to a profile of their own (the requests do nothing elsewhere).
#if __has_include(<valgrind/callgrind.h>)
    #include <valgrind/callgrind.h>
    #define KESTRELON_PROFILE_START() CALLGRIND_ZERO_STATS
    #define KESTRELON_PROFILE_DUMP(name) CALLGRIND_DUMP_STATS_AT (name)
#else
    #define KESTRELON_PROFILE_START()
    #define KESTRELON_PROFILE_DUMP(name)
#endif

namespace
{
constexpr double benchmarkRate = 48000.0;
constexpr int benchmarkBlock = 512;

using AudioSetUp = std::function<void (AudioProcessor&)>;

/** The CPU seconds this thread has used so far. */
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

PluginState& messageState (AudioProcessor& processor)
{
    return static_cast<PluginState&> (*processor.getReferences().messageState);
}

/** A host transport that plays from the start at 120 BPM; with a loop length it jumps back to the start every
    `loopBeats` quarter notes, as a host looping two bars does. The benchmark moves it block by block. */
struct PlayingTransport final : juce::AudioPlayHead
{
    double loopBeats = 0.0;
    juce::int64 sample = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        const double beats = 2.0 * (double) sample / benchmarkRate;
        info.setPpqPosition (loopBeats > 0.0 ? std::fmod (beats, loopBeats) : beats);
        info.setTimeInSeconds ((double) sample / benchmarkRate);
        info.setTimeInSamples (sample);
        return info;
    }
};

/** One timed set-up. */
struct Case
{
    /** The heading it is printed under (the module's name, or the chain's). */
    std::string group;
    std::string name;
    std::vector<FlexerId> modules;
    AudioSetUp setUp;
    bool threeBands = true;
    /** Lanes sweep, MIDI switches waves, the transport loops. */
    bool stress = false;
    int seconds = 5;
};

/** A run's figures of a case. */
struct Figures
{
    double nsPerFrame = std::numeric_limits<double>::max();
    double worstBlockNs = std::numeric_limits<double>::max();
    double meanBlockNs = std::numeric_limits<double>::max();
    /** The index of the worst block among the timed blocks. */
    int worstBlockIndex = -1;
};

//==============================================================================
// The stress run's set-up.

/** A drawn wave that sweeps its lane from bottom to top and back within a cycle, with a hard edge in the middle. */
std::vector<WavePoint> sweepingWave()
{
    return { { 0, 0.0f, WavePoint::soft },
             { 2048, 1.0f, WavePoint::soft },
             { 4096, 0.2f, WavePoint::hard },
             { 6144, 0.9f, WavePoint::medium } };
}

/** Every lane of every band of the given modules plays the sweeping wave; user waves 0..2 (a slow ramp, a square, a
    flat line) go to the first lane of the mid band of the first three modules, and MIDI notes fire them. */
void makeLanesSweep (AudioProcessor& processor, const std::vector<FlexerId>& modules)
{
    auto& state = messageState (processor);
    StateUpdateContext context;
    WaveStateModel sweep;
    sweep.setPointValues (sweepingWave());
    for (auto id : modules)
        if (auto* module = state.getFlexerState (id))
            for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
                if (auto* bandState = module->getBandState (band))
                    for (auto* section : bandState->getSections())
                        section->lfo.wave.getWaveModifier().assign (sweep, context);

    const std::vector<WavePoint> userWaves[] = {
        { { 0, 0.0f, WavePoint::soft }, { 8191, 1.0f, WavePoint::soft } },
        { { 0, 1.0f, WavePoint::hard }, { 4096, 0.0f, WavePoint::hard } },
        { { 0, 0.5f, WavePoint::soft } },
    };
    state.fireWavesViaMidi.set (true);
    for (int slot = 0; slot < 3 && slot < (int) modules.size(); ++slot)
    {
        auto& user = state.userWaves.get (slot);
        WaveStateModel stored;
        stored.setPointValues (userWaves[slot]);
        user.waveStateModel.getWaveModifier().assign (stored, context);
        user.targetedWaveStatus.set ({ modules[(size_t) slot], 0, Defs::Band::mid });
    }
}

/** The MIDI of a stress block: every fourth block a note-on that fires one of user waves 1..3 (pitch classes 1..3)
    and, two blocks later, its note-off. */
void stressMidi (juce::MidiBuffer& midi, int blockIndex)
{
    midi.clear();
    const int note = 61 + (blockIndex / 4) % 3;
    if (blockIndex % 4 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 37);
    if (blockIndex % 4 == 2)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 200);
}

//==============================================================================
/** Times one case once: the processor is built, set up and settled, then `seconds` of noise go through it. */
Figures timeCase (const Case& test)
{
    PlayingTransport transport;
    if (test.stress)
        transport.loopBeats = 8.0; // two bars: the transport jumps back every four seconds
    auto processor = std::make_unique<AudioProcessor>();
    processor->setPlayHead (&transport);
    processor->setRateAndBufferSizeDetails (benchmarkRate, benchmarkBlock);
    processor->prepareToPlay (benchmarkRate, benchmarkBlock);

    // The edits reach the audio side at the next block.
    auto& state = messageState (*processor);
    for (int id = 0; id < numFlexerIds; ++id)
    {
        auto* module = state.getFlexerState (static_cast<FlexerId> (id));
        if (module == nullptr)
            continue;
        const bool wanted =
            std::find (test.modules.begin(), test.modules.end(), static_cast<FlexerId> (id)) != test.modules.end();
        module->visible.set (wanted);
        module->on.set (wanted);
        if (wanted && test.threeBands)
        {
            module->split.lowFrequencyParameter.set (0.3f);
            module->split.highFrequencyParameter.set (0.7f);
        }
    }
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        state.noise.getBand (band)->file.set (NoiseDefinitionLoader::whiteName,
                                              StateUpdateContext::make (StateUpdateContext::userEdit));
    if (test.stress)
        makeLanesSweep (*processor, test.modules);
    if (test.setUp)
        test.setUp (*processor);

    juce::AudioBuffer<float> block (
        juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()),
        benchmarkBlock);
    juce::MidiBuffer midi;
    juce::Random random (1);

    const int length = (int) benchmarkRate * test.seconds;
    double processingSeconds = 0.0;
    double worstBlock = 0.0;
    int worstIndex = -1;
    int blocks = 0;
    for (int start = -8 * benchmarkBlock; start < length; start += benchmarkBlock)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < benchmarkBlock; ++i)
                block.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
        if (test.stress)
            stressMidi (midi, start / benchmarkBlock + 8);
        if (start == 0)
            KESTRELON_PROFILE_START();

        const double before = threadCpuSeconds();
        processor->processBlock (block, midi);
        const double spent = threadCpuSeconds() - before;
        transport.sample += benchmarkBlock;
        if (start >= 0) // the first blocks apply the edits and settle the smoothers
        {
            processingSeconds += spent;
            if (spent > worstBlock)
            {
                worstBlock = spent;
                worstIndex = blocks;
            }
            ++blocks;
        }
    }
    const std::string profileName = test.group + ": " + test.name;
    KESTRELON_PROFILE_DUMP (profileName.c_str());
    // The Noise figure only counts when the noise sounded: the loader must have handed each band its definition.
    const bool timesNoise = std::find (test.modules.begin(), test.modules.end(), NoiseFlexerId) != test.modules.end();
    if (timesNoise && processor->getAudioState().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue() == nullptr)
        std::printf ("warning: the Noise bands had no noise to play\n");
    // The spike run only counts when the lanes played the sweeping wave.
    if (test.stress && test.modules.size() > 3)
    {
        const auto* module = processor->getAudioState().getFlexerState (test.modules[3]);
        const auto* band = module != nullptr ? module->getBandState (Defs::Band::mid) : nullptr;
        const auto* section = band != nullptr ? band->getSection (0) : nullptr;
        if (section == nullptr || section->lfo.wave.getPointValues() != sweepingWave())
            std::printf ("warning: the lanes did not sweep\n");
    }
    processor->releaseResources();

    Figures figures;
    figures.nsPerFrame = processingSeconds * 1.0e9 / ((double) blocks * benchmarkBlock);
    figures.meanBlockNs = processingSeconds * 1.0e9 / juce::jmax (1, blocks);
    figures.worstBlockNs = worstBlock * 1.0e9;
    figures.worstBlockIndex = worstIndex;
    return figures;
}

//==============================================================================
// The set-ups that cost each module most, one function per module.

/** Sets a band enum of a module on every band of both states. */
template <typename Apply>
AudioSetUp everyBand (Apply apply)
{
    return [apply] (AudioProcessor& processor)
    {
        auto& state = messageState (processor);
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            apply (state, band);
    };
}

void addFilterCases (std::vector<Case>& cases, const std::string& group)
{
    for (int type = 0; type < EnumValueCount<FilterWrapperTypeWithoutByPass>::value; ++type)
        cases.push_back ({ group,
                           "type " + std::to_string (type),
                           { FilterFlexerId },
                           everyBand (
                               [type] (PluginState& state, Defs::Band band) {
                                   state.filter.getBand (band)->typeWithoutBypass.set (
                                       static_cast<FilterWrapperTypeWithoutByPass> (type));
                               }) });
}

void addLiquidCases (std::vector<Case>& cases, const std::string& group)
{
    const auto liquid = [] (LiquidFlexerTypeWithByPass type, int mode, int stages)
    {
        return everyBand (
            [=] (PluginState& state, Defs::Band band)
            {
                auto& b = *state.liquid.getBand (band);
                b.typeWithBypass.set (type);
                b.mode.set (static_cast<LiquidFlexerMode> (mode));
                b.phaserStages.set (static_cast<LiquidFlexerPhaserStages> (stages));
            });
    };
    for (int mode = 0; mode < 2; ++mode)
        cases.push_back ({ group,
                           "flanger mode " + std::to_string (mode),
                           { LiquidFlexerId },
                           liquid (LiquidFlexerTypeWithByPass::Flanger, mode, 0) });
    for (int mode = 0; mode < 2; ++mode)
        for (int stages = 0; stages < EnumValueCount<LiquidFlexerPhaserStages>::value; ++stages)
            cases.push_back ({ group,
                               "phaser mode " + std::to_string (mode) + " stages " + std::to_string (stages),
                               { LiquidFlexerId },
                               liquid (LiquidFlexerTypeWithByPass::Phaser, mode, stages) });
}

/** Puts the Pitch module in a mode with every band shifted by +7 semitones (a constant wave played on the pitch
    lanes). */
AudioSetUp pitchModeSetUp (int mode)
{
    return [mode] (AudioProcessor& processor)
    {
        for (auto* state : { &messageState (processor), &processor.getAudioState() })
            state->pitch.mode.set (static_cast<PitchFlexerMode> (mode));
        shiftEveryPitchBandByAFifth (processor);
    };
}

void addPitchCases (std::vector<Case>& cases, const std::string& group)
{
    for (int mode = 0; mode < EnumValueCount<PitchFlexerMode>::value; ++mode)
        cases.push_back (
            { group, "mode " + std::to_string (mode) + " a fifth up", { PitchFlexerId }, pitchModeSetUp (mode) });
}

void addDriveCases (std::vector<Case>& cases, const std::string& group)
{
    for (int style = 0; style < Defs::numDriveStyles; ++style)
        cases.push_back (
            { group,
              "style " + std::to_string (style),
              { DriveFlexerId },
              everyBand ([style] (PluginState& state, Defs::Band band)
                         { state.drive.getBand (band)->style.set (static_cast<Defs::DriveStyle> (style)); }) });
}

void addCrushCases (std::vector<Case>& cases, const std::string& group)
{
    cases.push_back ({ group,
                       "dither, pre-filter, jitter",
                       { CrushFlexerId },
                       everyBand (
                           [] (PluginState& state, Defs::Band band)
                           {
                               auto& b = *state.crush.getBand (band);
                               b.dither.set (true);
                               b.damp.set (true);
                               b.jitter.set (0.7f);
                           }) });
}

/** Time with every band's lane sweeping the drawn wave (the delay read moving every sample), as in the spike run. */
void addTimeCases (std::vector<Case>& cases, const std::string& group)
{
    cases.push_back ({ group, "lanes sweep", { TimeFlexerId }, [] (AudioProcessor& processor) {
                          makeLanesSweep (processor, { TimeFlexerId });
                      } });
}

/** The costliest set-ups of a module, printed under its heading after its default. */
void addCostliestCases (std::vector<Case>& cases, FlexerId id, const std::string& group)
{
    if (id == TimeFlexerId)
        addTimeCases (cases, group);
    else if (id == FilterFlexerId)
        addFilterCases (cases, group);
    else if (id == LiquidFlexerId)
        addLiquidCases (cases, group);
    else if (id == PitchFlexerId)
        addPitchCases (cases, group);
    else if (id == DriveFlexerId)
        addDriveCases (cases, group);
    else if (id == CrushFlexerId)
        addCrushCases (cases, group);
}

/** The set-up "all offered" has always been timed with: Filter a 24 dB warm low-pass, Liquid a 16-stage phaser. */
void allOfferedSetUp (AudioProcessor& processor)
{
    auto& state = messageState (processor);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        state.filter.getBand (band)->typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (4));
        state.liquid.getBand (band)->typeWithBypass.set (LiquidFlexerTypeWithByPass::Phaser);
        state.liquid.getBand (band)->phaserStages.set (static_cast<LiquidFlexerPhaserStages> (3));
    }
}

//==============================================================================
/** The target of a module's three bands beyond "none", in ns per frame (0: none stated). */
double targetOf (const std::string& module)
{
    static const std::map<std::string, double> targets = {
        { "Pitch", 200.0 },  { "Filter", 60.0 },       { "Liquid", 60.0 }, { "Drive", 60.0 }, { "Compressor", 60.0 },
        { "Reverb", 100.0 }, { "Crush", 40.0 },        { "Noise", 40.0 },  { "Time", 15.0 },  { "Volume", 15.0 },
        { "Width", 15.0 },   { "Oscilloscope", 15.0 }, { "Pan", 15.0 },
    };
    const auto found = targets.find (module);
    return found != targets.end() ? found->second : 0.0;
}

void printLine (const std::string& label, const Figures& f, double none)
{
    std::printf ("  %-28s %8.1f ns/frame %+8.1f beyond none   worst block %5.1fx mean (block %d)\n",
                 label.c_str(),
                 f.nsPerFrame,
                 f.nsPerFrame - none,
                 f.worstBlockNs / juce::jmax (1.0, f.meanBlockNs),
                 f.worstBlockIndex);
}

struct Options
{
    int runs = 5;
    /** With a value above 0, every case plays this many seconds (short runs under a profiler). */
    int seconds = 0;
    /** Module names (or "none", "all offered", "spikes") to time alone; empty: everything. */
    std::vector<std::string> only;
};

bool wanted (const Options& options, const std::string& group)
{
    return options.only.empty() || std::find (options.only.begin(), options.only.end(), group) != options.only.end();
}
} // namespace

// Usage: kestrelon_benchmark [--runs N] [--seconds S] [NAME ...]. NAME is a module's name ("Filter", "Compressor"),
// "none", "all offered" or "spikes"; with names only those groups are timed (and "none", which the others are measured
// against). `--seconds` plays every case for S seconds instead of its own length (for a run under a profiler).
static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage = "usage: kestrelon_benchmark [--runs N] [--seconds S] [NAME...]\n"
                                     "Times the whole plug-in at 48 kHz in 512-sample blocks; NAME is a module's "
                                     "name, \"none\", \"all offered\" or \"spikes\".\n";
    static const char* const known[] = { "--runs", "--seconds", nullptr };
    if (const auto answered = ToolUsage::check (argc, argv, usage, known); answered >= 0)
        return answered;
    std::vector<FlexerId> offered;
    std::vector<std::string> names{ "none", "all offered", "spikes" };
    for (int id = 0; id < numFlexerIds; ++id)
        if (getFlexerConfig (static_cast<FlexerId> (id)).available)
        {
            offered.push_back (static_cast<FlexerId> (id));
            names.push_back (getFlexerConfig (static_cast<FlexerId> (id)).name.toStdString());
        }

    // A count that is no whole number from 1 on, or a name that is no group, is a mistake: never a run of the
    // defaults or of "none" alone.
    Options options;
    for (int arg = 1; arg < argc; ++arg)
    {
        const std::string text (argv[arg]);
        bool read = true;
        if (text == "--runs")
            read = ToolUsage::readInteger (argv[++arg], 1, 1000000, options.runs);
        else if (text == "--seconds")
            read = ToolUsage::readInteger (argv[++arg], 1, 1000000, options.seconds);
        else if (std::find (names.begin(), names.end(), text) != names.end())
            options.only.push_back (text);
        else
        {
            std::fprintf (stderr, "no module or group named \"%s\"\n", text.c_str());
            read = false;
        }
        if (! read)
            return ToolUsage::print (usage, false);
    }
    juce::ScopedJuceInitialiser_GUI juce;

    // The case list, in printing order; "none" first, as every other figure is told beyond it.
    std::vector<Case> cases;
    cases.push_back ({ "none", "no module", {}, {} });
    for (auto id : offered)
    {
        const std::string name = getFlexerConfig (id).name.toStdString();
        if (! wanted (options, name))
            continue;
        cases.push_back ({ name, "default, three bands", { id }, {} });
        cases.push_back ({ name, "default, one band", { id }, {}, false });
        addCostliestCases (cases, id, name);
    }
    if (wanted (options, "all offered"))
        cases.push_back ({ "all offered", "all offered", offered, allOfferedSetUp, true, false, 10 });
    if (wanted (options, "spikes"))
        cases.push_back ({ "spikes", "lanes sweep, MIDI waves, loop", offered, allOfferedSetUp, true, true, 16 });

    if (options.seconds > 0)
        for (auto& test : cases)
            test.seconds = options.seconds;

    std::vector<Figures> best (cases.size());
    for (int run = 0; run < options.runs; ++run)
        for (size_t c = 0; c < cases.size(); ++c)
        {
            const auto f = timeCase (cases[c]);
            auto& b = best[c];
            b.nsPerFrame = std::min (b.nsPerFrame, f.nsPerFrame);
            b.meanBlockNs = std::min (b.meanBlockNs, f.meanBlockNs);
            if (f.worstBlockNs < b.worstBlockNs)
            {
                b.worstBlockNs = f.worstBlockNs;
                b.worstBlockIndex = f.worstBlockIndex;
            }
        }

    std::printf ("Plug-in at 48 kHz, blocks of 512; ns of CPU per stereo frame, minimum of %d run%s\n",
                 options.runs,
                 options.runs == 1 ? "" : "s");
    const double none = best[0].nsPerFrame;
    std::string group;
    for (size_t c = 0; c < cases.size(); ++c)
    {
        if (cases[c].group != group)
        {
            group = cases[c].group;
            std::printf ("%s\n", group.c_str());
        }
        printLine (cases[c].name, best[c], none);
    }

    // The summary: per module its default and costliest three-band figure against its target, and one band against
    // three.
    std::printf ("\nSummary (beyond none)           default  costliest  target   one band / three bands\n");
    for (auto id : offered)
    {
        const std::string name = getFlexerConfig (id).name.toStdString();
        double three = 0.0, one = 0.0, costliest = 0.0;
        std::string costliestName;
        bool found = false;
        for (size_t c = 0; c < cases.size(); ++c)
        {
            if (cases[c].group != name)
                continue;
            found = true;
            const double beyond = best[c].nsPerFrame - none;
            if (cases[c].name == "default, three bands")
                three = beyond;
            else if (cases[c].name == "default, one band")
                one = beyond;
            if (cases[c].threeBands && beyond >= costliest)
            {
                costliest = beyond;
                costliestName = cases[c].name;
            }
        }
        if (! found)
            continue;
        const double target = targetOf (name);
        std::printf ("  %-28s %7.1f %8.1f  %6.0f%s   %5.2f  (%s)\n",
                     name.c_str(),
                     three,
                     costliest,
                     target,
                     target > 0.0 && costliest > target ? " over" : "     ",
                     one / juce::jmax (1.0e-9, three),
                     costliestName.c_str());
    }
    for (size_t c = 0; c < cases.size(); ++c)
        if (cases[c].group == "all offered")
            std::printf ("  all offered %8.1f ns/frame (target 310)\n", best[c].nsPerFrame);
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_benchmark", benchmarkMain (argc, argv));
}

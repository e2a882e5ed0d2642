// Times the full plug-in instance at 48 kHz in 512-sample blocks: each offered module alone (shown, on, split into
// three bands at 0.3 and 0.7), then every offered module together, and prints nanoseconds per stereo frame and the
// real-time factor (seconds of audio processed per second of CPU). The host transport plays (Time works only then) and
// every Noise band plays white noise, so the Noise module is timed sounding; Filter runs a 24 dB warm low-pass and
// Liquid a 16-stage phaser in every band. The time counted is the thread's CPU time, so that a machine busy with other
// work inflates the figures less.

#include "PitchShiftSetUp.h"

#include "core/JuceHeaders.h"
#include "dsp/AbstractWaveProcessor.h"
#include "dsp/Wave.h"
#include "engine/AudioProcessor.h"
#include "engine/NoiseDefinitionLoader.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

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

/** A host transport that plays from the start at 120 BPM. */
struct PlayingTransport final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        return info;
    }
};

/** Seconds of CPU that `seconds` of noise take through a processor with the given modules shown and on; `setUp` runs
    on the prepared processor before the first block. */
double timeModules (const std::vector<FlexerId>& modules, int seconds, const AudioSetUp& setUp = {})
{
    PlayingTransport transport;
    auto processor = std::make_unique<AudioProcessor>();
    processor->setPlayHead (&transport);
    processor->setRateAndBufferSizeDetails (benchmarkRate, benchmarkBlock);
    processor->prepareToPlay (benchmarkRate, benchmarkBlock);

    // The edits reach the audio side at the next block.
    auto& state = static_cast<PluginState&> (*processor->getReferences().messageState);
    for (int id = 0; id < numFlexerIds; ++id)
    {
        auto* module = state.getFlexerState (static_cast<FlexerId> (id));
        if (module == nullptr)
            continue;
        const bool wanted = std::find (modules.begin(), modules.end(), static_cast<FlexerId> (id)) != modules.end();
        module->visible.set (wanted);
        module->on.set (wanted);
        if (wanted)
        {
            module->split.lowFrequencyParameter.set (0.3f);
            module->split.highFrequencyParameter.set (0.7f);
        }
    }
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
    {
        state.noise.getBand (band)->file.set (NoiseDefinitionLoader::whiteName,
                                              StateUpdateContext::make (StateUpdateContext::userEdit));
        // Filter is timed as a 24 dB warm low-pass, Liquid as a 16-stage phaser.
        state.filter.getBand (band)->typeWithoutBypass.set (static_cast<FilterWrapperTypeWithoutByPass> (4));
        state.liquid.getBand (band)->typeWithBypass.set (LiquidFlexerTypeWithByPass::Phaser);
        state.liquid.getBand (band)->phaserStages.set (static_cast<LiquidFlexerPhaserStages> (3));
    }

    if (setUp)
        setUp (*processor);

    juce::AudioBuffer<float> block (
        juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()),
        benchmarkBlock);
    juce::MidiBuffer midi;
    juce::Random random (1);

    const int length = (int) benchmarkRate * seconds;
    double processingSeconds = 0.0;
    for (int start = -8 * benchmarkBlock; start < length; start += benchmarkBlock)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < benchmarkBlock; ++i)
                block.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

        const double before = threadCpuSeconds();
        processor->processBlock (block, midi);
        if (start >= 0) // the first blocks apply the edits and settle the smoothers
            processingSeconds += threadCpuSeconds() - before;
    }
    // The Noise figure only counts when the noise sounded: the loader must have handed each band its definition.
    const bool timesNoise = std::find (modules.begin(), modules.end(), NoiseFlexerId) != modules.end();
    if (timesNoise && processor->getAudioState().noise.getBand (Defs::Band::mid)->noiseDefinition.getValue() == nullptr)
        std::printf ("warning: the Noise bands had no noise to play\n");
    processor->releaseResources();
    return processingSeconds;
}

void report (const char* name, const std::vector<FlexerId>& modules, int seconds, const AudioSetUp& setUp = {})
{
    const double cpu = timeModules (modules, seconds, setUp);
    const double frames = benchmarkRate * seconds;
    std::printf ("%-14s %8.1f ns per stereo frame, real-time factor %7.1f\n",
                 name,
                 cpu * 1.0e9 / frames,
                 seconds / juce::jmax (cpu, 1.0e-9));
}

/** Puts the Pitch module in a mode with every band shifted by +7 semitones (a constant wave played on the pitch
    lanes). */
AudioSetUp pitchModeSetUp (int mode)
{
    return [mode] (AudioProcessor& processor)
    {
        for (auto* state :
             { static_cast<PluginState*> (processor.getReferences().messageState), &processor.getAudioState() })
            state->pitch.mode.set (static_cast<PitchFlexerMode> (mode));
        shiftEveryPitchBandByAFifth (processor);
    };
}

void reportPitchMode (int mode)
{
    const auto name = "Pitch mode " + std::to_string (mode);
    report (name.c_str(), { PitchFlexerId }, 10, pitchModeSetUp (mode));
}
} // namespace

// With module names as arguments ("Crush Compressor"), only those modules are timed, each alone; "none" times the
// plug-in with no module on; "Pitch mode N" times the Pitch module in mode N.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::vector<FlexerId> offered;
    for (int id = 0; id < numFlexerIds; ++id)
        if (getFlexerConfig (static_cast<FlexerId> (id)).available)
            offered.push_back (static_cast<FlexerId> (id));

    if (argc > 1)
    {
        for (int arg = 1; arg < argc; ++arg)
        {
            const juce::String name (argv[arg]);
            if (name == "none")
                report ("none", {}, 10);
            if (name.startsWith ("Pitch mode "))
                reportPitchMode (name.getTrailingIntValue());
            for (auto id : offered)
                if (getFlexerConfig (id).name == juce::String (argv[arg]))
                    report (argv[arg], { id }, 10);
        }
        return 0;
    }

    std::printf ("Plug-in at 48 kHz, blocks of 512, three bands per module\n");
    report ("none", {}, 10);
    for (auto id : offered)
        report (getFlexerConfig (id).name.toRawUTF8(), { id }, 10);
    report ("all offered", offered, 20);

    for (int mode = 0; mode < 4; ++mode)
        reportPitchMode (mode);
    return 0;
}

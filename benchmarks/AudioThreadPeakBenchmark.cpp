// Times single audio-thread operations of the whole plug-in at 192 kHz in blocks of 64 samples, where a block lasts
// 333 microseconds: Pitch mode changes (every band shifted, split into three bands), resets of the whole plug-in with
// the Reverb shown (every band convolving the built-in hall; controller 123 resets every offered module) and the
// Reverb's own reset when it is switched back on, each against a quarter of a block. For each it prints the blocks of plain running
// (median and worst) and the blocks in which the change or the reset takes effect (the least and the worst over
// several), in microseconds of the processing thread's CPU time; the least is the figure a loaded machine disturbs
// least.

#include "PitchShiftSetUp.h"

#include "core/JuceHeaders.h"
#include "engine/AudioProcessor.h"
#include "engine/ImpulseResponseSource.h"
#include "model/PluginState.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
constexpr double peakRate = 192000.0;
constexpr int peakBlock = 64;

double peakThreadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

struct PeakRig
{
    explicit PeakRig (FlexerId module)
    {
        processor.setRateAndBufferSizeDetails (peakRate, peakBlock);
        processor.prepareToPlay (peakRate, peakBlock);
        for (auto* state : { &message(), &processor.getAudioState() })
            for (int id = 0; id < numFlexerIds; ++id)
                if (auto* flexer = state->getFlexerState (static_cast<FlexerId> (id)))
                {
                    flexer->visible.set (id == module);
                    flexer->on.set (id == module);
                    flexer->split.lowFrequencyParameter.set (0.3f);
                    flexer->split.highFrequencyParameter.set (0.7f);
                }
    }

    PluginState& message() { return static_cast<PluginState&> (*processor.getReferences().messageState); }

    /** Runs blocks of noise and returns each block's CPU time in microseconds; `before` runs ahead of block k. */
    std::vector<double> run (int blocks, const std::function<void (int)>& before = {})
    {
        std::vector<double> times;
        for (int k = 0; k < blocks; ++k)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < peakBlock; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
            midi.clear();
            if (before)
                before (k);
            const double start = peakThreadCpuSeconds();
            processor.processBlock (buffer, midi);
            times.push_back ((peakThreadCpuSeconds() - start) * 1.0e6);
        }
        return times;
    }

    /** Lets the message side finish what it does (impulse responses, waves). */
    void settle (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
        run (200);
    }

    AudioProcessor processor;
    juce::AudioBuffer<float> buffer{ 2, peakBlock };
    juce::MidiBuffer midi;
    juce::Random random{ 3 };
};

void print (const char* what, const char* first, double a, const char* second, double b)
{
    const double block = 1.0e6 * peakBlock / peakRate;
    std::printf ("%-34s %s %7.1f us (%5.1f %%), %s %7.1f us (%5.1f %% of a %.0f us block)\n",
                 what,
                 first,
                 a,
                 100.0 * a / block,
                 second,
                 b,
                 100.0 * b / block,
                 block);
}

void printRunning (const char* what, std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    print (what, "median", times[times.size() / 2], "worst", times.back());
}

void printEvents (const char* what, std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    print (what, "least", times.front(), "worst", times.back());
}

void pitchModeChanges()
{
    PeakRig rig (PitchFlexerId);
    shiftEveryPitchBandByAFifth (rig.processor);
    rig.settle (50);
    printRunning ("Pitch, running", rig.run (2000));

    // Modes 0 and 2 look ahead for onsets, 1 and 3 do not: each change moves the engines' delays. The change reaches
    // the audio side in the next block.
    std::vector<double> changes, after;
    for (int round = 0; round < 4; ++round)
        for (const int mode : { 1, 0, 3, 2 })
        {
            rig.message().pitch.mode.set (static_cast<PitchFlexerMode> (mode),
                                          StateUpdateContext::make (StateUpdateContext::userEdit));
            const auto times = rig.run (64);
            changes.push_back (times.front());
            after.insert (after.end(), times.begin() + 1, times.end());
        }
    printEvents ("Pitch, block of a mode change", changes);
    printRunning ("Pitch, the blocks after it", after);
}

void reverbResets()
{
    PeakRig rig (ReverbFlexerId);
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        rig.message().reverb.getBand (band)->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);
    for (int wait = 0; wait < 100 && rig.processor.getAudioState().reverb.getBand (Defs::Band::mid)
                                             ->impulseResponse.getValue() == nullptr;
         ++wait)
        rig.settle (50);
    if (rig.processor.getAudioState().reverb.getBand (Defs::Band::mid)->impulseResponse.getValue() == nullptr)
        std::printf ("warning: the Reverb bands had no impulse response\n");
    rig.settle (10);
    printRunning ("Reverb, running", rig.run (2000));

    // Controller 123 (all notes off) resets the processor inside the block call.
    std::vector<double> resets;
    for (int reset = 0; reset < 16; ++reset)
    {
        const auto times = rig.run (64,
                                    [&rig] (int k)
                                    {
                                        if (k == 32)
                                            rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
                                    });
        resets.push_back (times[32]);
    }
    printEvents ("Plug-in reset, Reverb shown", resets);

    // The module alone starts afresh when it is switched back on: its convolutions' reset.
    std::vector<double> restarts;
    auto& on = rig.message().reverb.on;
    for (int restart = 0; restart < 16; ++restart)
    {
        on.set (false, StateUpdateContext::make (StateUpdateContext::userEdit));
        rig.run (1);
        on.set (true, StateUpdateContext::make (StateUpdateContext::userEdit));
        restarts.push_back (rig.run (64).front());
    }
    printEvents ("Reverb, block switching it on", restarts);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Plug-in at 192 kHz, blocks of 64\n");
    pitchModeChanges();
    reverbResets();
    return 0;
}

// Times single audio-thread operations of the whole plug-in at 192 kHz in blocks of 64 samples, where a block lasts
// 333 microseconds: Pitch mode changes (every band shifted, split into three bands), the Pitch onset detection waking
// from its rest at ratio 1, resets of the whole plug-in with the Reverb shown (every band convolving the built-in hall;
// controller 123 resets every offered module), the Reverb's own reset when it is switched back on and the blocks that
// bind new impulse responses, and resets of the whole plug-in with every offered module shown, each against a quarter
// of a block. A reset's figure is its worst block until it completes. For each it prints the blocks of plain running
// (median and worst) and the blocks in which the change or the reset takes effect (the least and the worst over
// several), in microseconds of the processing thread's CPU time; the least is the figure a loaded machine disturbs
// least. The Reverb's running blocks are also grouped by their place in its convolutions' schedule: the least of each
// place over the repetitions, whose worst is the costliest block the schedule makes, apart from what the machine adds.

#include "../tools/ToolUsage.h"
#include "PitchShiftSetUp.h"

#include "core/JuceHeaders.h"
#include "engine/AudioProcessor.h"
#include "engine/FlexerProcessor.h"
#include "engine/Flexers.h"
#include "engine/ImpulseResponseSource.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "modules/pitch/PitchFlexerProcessor.h"

#include <algorithm>
#include <array>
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

/** Running blocks grouped by their place in a repeating schedule of `period` blocks: the least of each place is what
    the place costs on its own (a loaded machine only adds to it). Prints the median place and the costliest one. */
void printPlaces (const char* what, const std::vector<double>& times, int period)
{
    std::vector<double> least ((size_t) period, 1.0e30);
    for (size_t k = 0; k < times.size(); ++k)
        least[k % (size_t) period] = std::min (least[k % (size_t) period], times[k]);
    std::sort (least.begin(), least.end());
    print (what, "median", least[least.size() / 2], "worst", least.back());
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

/** The Pitch module in mode 0 at ratio 1 lets its onset detection rest; a shift wakes it, and it works through the
    input it kept (100 ms) over the next blocks. Prints the blocks of resting and the worst block from each shift until
    the detection has caught up. */
void pitchDetectionWakes()
{
    PeakRig rig (PitchFlexerId);
    auto* flexers = rig.processor.getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    auto* pitch = flexers != nullptr ? dynamic_cast<PitchFlexerProcessor*> (flexers->get (PitchFlexerId)) : nullptr;
    if (pitch == nullptr)
        return;
    auto& detector = pitch->getTransientDetector();
    shiftEveryPitchBand (rig.processor, 0.0f);
    rig.settle (50);

    std::vector<double> resting, wakes, catchingUp;
    int longest = 0, missed = 0;
    for (int round = 0; round < 8; ++round)
    {
        shiftEveryPitchBand (rig.processor, 0.0f);
        int settled = 0;
        for (; settled < 4000 && ! detector.isResting(); ++settled)
            rig.run (1);
        const auto rest = rig.run (600); // 200 ms: a full warm-up kept
        if (! detector.isResting())
        {
            ++missed;
            continue;
        }
        resting.insert (resting.end(), rest.begin(), rest.end());
        shiftEveryPitchBand (rig.processor, 7.0f);
        double worst = 0.0;
        int blocks = 0;
        do
        {
            const double t = rig.run (1).front();
            worst = std::max (worst, t);
            if (blocks > 0)
                catchingUp.push_back (t);
            ++blocks;
        } while (detector.getBacklog() > 0 && blocks < 4000);
        wakes.push_back (worst);
        longest = std::max (longest, blocks);
    }
    if (missed > 0)
        std::printf ("warning: the detection did not rest in %d round(s)\n", missed);
    if (resting.empty())
        return;
    printRunning ("Pitch, detection resting", resting);
    printEvents ("Pitch, worst block of a wake", wakes);
    if (! catchingUp.empty())
        printRunning ("  the blocks catching up", catchingUp);
    std::printf ("%-34s the catch-up spans at most %d block(s)\n", "", longest);
}

/** Controller 123 (all notes off) resets the whole plug-in inside the block call; the modules' resets are spread
    over the blocks that follow. Returns, for each of 16 resets, the worst block from the one with the controller to
    the one that completes the reset, and prints how many blocks a reset spans at most. */
std::vector<double> wholePluginResets (PeakRig& rig)
{
    std::vector<double> resets;
    int longest = 0;
    for (int reset = 0; reset < 16; ++reset)
    {
        int lastRestarting = 32;
        const auto times = rig.run (64,
                                    [&rig, &lastRestarting] (int k)
                                    {
                                        if (k == 32)
                                            rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
                                        else if (k > 32 && rig.processor.isRestartingModules())
                                            lastRestarting = k; // block k carries on the reset
                                    });
        resets.push_back (*std::max_element (times.begin() + 32, times.begin() + lastRestarting + 1));

        longest = std::max (longest, lastRestarting - 32 + 1);
    }
    auto sorted = resets;
    std::sort (sorted.begin(), sorted.end());
    std::printf ("%-34s a reset spans at most %d block(s); its worst block, median over the resets %.1f us\n",
                 "",
                 longest,
                 sorted[sorted.size() / 2]);

    // A host's reset call between blocks: what it does at once, before the blocks carry on the modules' resets.
    std::vector<double> calls;
    for (int reset = 0; reset < 16; ++reset)
    {
        rig.run (32);
        const double start = peakThreadCpuSeconds();
        rig.processor.reset();
        calls.push_back ((peakThreadCpuSeconds() - start) * 1.0e6);
    }
    rig.run (32);
    printEvents ("  the host's reset call itself", calls);
    return resets;
}

void bindStandardHall (PeakRig& rig)
{
    for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        rig.message().reverb.getBand (band)->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);
    for (int wait = 0;
         wait < 100
         && rig.processor.getAudioState().reverb.getBand (Defs::Band::mid)->impulseResponse.getValue() == nullptr;
         ++wait)
        rig.settle (50);
    if (rig.processor.getAudioState().reverb.getBand (Defs::Band::mid)->impulseResponse.getValue() == nullptr)
        std::printf ("warning: the Reverb bands had no impulse response\n");
    rig.settle (10);
}

void everyModuleResets()
{
    // Every module the product offers shown and on, each split into three bands, Pitch shifting: the most a reset of
    // the whole plug-in has to start afresh.
    PeakRig rig (NoFlexerId);
    for (auto* state : { &rig.message(), &rig.processor.getAudioState() })
        for (int id = 0; id < numFlexerIds; ++id)
            if (auto* flexer = state->getFlexerState (static_cast<FlexerId> (id)))
            {
                flexer->visible.set (getFlexerConfig (static_cast<FlexerId> (id)).available);
                flexer->on.set (getFlexerConfig (static_cast<FlexerId> (id)).available);
            }
    shiftEveryPitchBandByAFifth (rig.processor);
    bindStandardHall (rig);
    printRunning ("Every module, running", rig.run (500));
    printEvents ("Plug-in reset, every module shown", wholePluginResets (rig));

    // The same without Pitch, whose own reset is the largest single step.
    for (auto* state : { &rig.message(), &rig.processor.getAudioState() })
        state->pitch.on.set (false);
    rig.run (500);
    printEvents ("Plug-in reset, all but Pitch", wholePluginResets (rig));
    for (auto* state : { &rig.message(), &rig.processor.getAudioState() })
        state->pitch.on.set (true);
    rig.run (500);

    // Each module's own reset, the one step a reset of the whole plug-in cannot split, timed after a while of
    // playing: the least and the worst over eight.
    auto* flexers = rig.processor.getServiceProvider().getService<Flexers> (ServiceDomain::shared);
    for (int id = 0; flexers != nullptr && id < numFlexerIds; ++id)
        if (auto* module = flexers->get (id);
            module != nullptr && getFlexerConfig (static_cast<FlexerId> (id)).available)
        {
            std::vector<double> resets;
            for (int reset = 0; reset < 8; ++reset)
            {
                rig.run (16);
                const double start = peakThreadCpuSeconds();
                module->reset();
                resets.push_back ((peakThreadCpuSeconds() - start) * 1.0e6);
            }
            const auto what = "  reset of " + getFlexerConfig (static_cast<FlexerId> (id)).key;
            printEvents (what.toRawUTF8(), resets);
        }
}

void reverbResets()
{
    PeakRig rig (ReverbFlexerId);
    bindStandardHall (rig);
    const auto running = rig.run (4096);
    printRunning ("Reverb, running", running);
    // The convolutions' long blocks span at most 8,192 samples: 128 blocks of 64.
    printPlaces ("  by place in 128 blocks, least", running, 128);

    printEvents ("Plug-in reset, Reverb shown", wholePluginResets (rig));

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

    // A new impulse response for every band: the stretch re-prepares the hall (off the audio thread) at another length
    // and so another partition size; each block that binds one or more of them is timed.
    // The blocks in between, which bind nothing, run under the same conditions (after the message loop ran on this
    // thread): they show what an impulse change adds.
    std::vector<double> changes, between;
    const auto bound = [&rig]
    {
        std::array<const void*, 3> responses{};
        for (int band = 0; band < 3; ++band)
            responses[(size_t) band] = rig.processor.getAudioState()
                                           .reverb.getBand (static_cast<Defs::Band> (band))
                                           ->impulseResponse.getValue()
                                           .get();
        return responses;
    };
    int missed = 0;
    for (int change = 0; change < 16; ++change)
    {
        const auto before = bound();
        for (auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
            rig.message().reverb.getBand (band)->stretchFactor.set (
                change % 2 == 0 ? 0.1f : 0.9f,
                StateUpdateContext::make (StateUpdateContext::userEdit));
        int arrived = 0;
        for (int wait = 0; wait < 2000 && arrived < 3; ++wait)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            const auto last = bound();
            const auto times = rig.run (1);
            const auto now = bound();
            int count = 0;
            for (size_t band = 0; band < 3; ++band)
                count += now[band] != last[band] ? 1 : 0;
            if (count > 0)
                changes.push_back (times.front());
            else
                between.push_back (times.front());
            arrived = 0;
            for (size_t band = 0; band < 3; ++band)
                arrived += now[band] != before[band] ? 1 : 0;
        }
        missed += 3 - arrived;
        rig.run (200);
    }
    if (missed > 0)
        std::printf ("warning: %d band responses did not reach the audio side\n", missed);
    if (! changes.empty())
    {
        printEvents ("Reverb, block of an impulse change", changes);
        printEvents ("  the blocks between, binding nothing", between);
    }
}
} // namespace

static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage = "usage: kestrelon_peak_benchmark\n"
                                     "Times single audio-thread operations of the whole plug-in at 192 kHz in "
                                     "blocks of 64 samples.\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    if (argc > 1)
        return ToolUsage::print (usage, false);
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("Plug-in at 192 kHz, blocks of 64\n");
    pitchModeChanges();
    pitchDetectionWakes();
    reverbResets();
    everyModuleResets();
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_peak_benchmark", benchmarkMain (argc, argv));
}

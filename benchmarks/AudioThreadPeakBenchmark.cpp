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
// Then the transitions a musician makes while the transport runs (see `hostTransitions`), at 48 kHz in blocks of 32,
// 64, 128, 512 and 1024: a sweep through every factory document, each switch's worst block against the block's budget
// and the time its output falls away, the other transitions' worst blocks, and eight instances recalled together
// (each recall's worst block, the span and worst block of the eight's take-overs, which share one block's share of
// time, how much of that block and at most of one block the switches' own work took, the longest of the eight's own
// roads from the block that took the switch, and the eight's own blocks once settled on the new document), and eight
// instances settled on each factory document in turn (those whose eight's own blocks pass half the budget).

#include "../tools/ToolUsage.h"
#include "PitchShiftSetUp.h"

#include "core/JuceHeaders.h"
#include "engine/AudioProcessor.h"
#include "engine/DocumentSwitchFade.h"
#include "engine/FlexerProcessor.h"
#include "engine/Flexers.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/RunningPlayHead.h"
#include "engine/SwitchWorkAccount.h"
#include "library/PresetManager.h"
#include "library/database/DatabaseRows.h"
#include "model/FlexerCatalogue.h"
#include "model/PluginState.h"
#include "modules/pitch/PitchFlexerProcessor.h"
#include "state/StateModelUpdateFactory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>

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
//==============================================================================
// Transitions a musician makes while the transport runs, driven as a host drives them: an audio thread of its own
// that plays blocks at the pace of a 48 kHz device, holding the callback lock around each block call as JUCE's
// wrappers do, with a host thread restoring, the host's bypass parameter written before a block, digital silence
// then a burst, the editor created on the message thread and a save there.

constexpr double hostRate = 48000.0;
/** The material: a 220 Hz sine at 0.4 over a noise of +-0.05. */
constexpr double sineLevel = 0.4;
constexpr float noiseLevel = 0.05f;
/** The output counts as fallen away under this level against the material's (dB). */
constexpr double dipThresholdDb = -35.0;
/** The windows in which the output's level is read (1 ms). */
constexpr int levelWindow = 48;

/** Instances of the product played by a device thread of its own, each block calling every instance in turn as a host
    plays several instances of a plug-in on one audio thread. Every block's audio-thread CPU time (of all instances
    together), its wall time from the first host's lock to the end of the last call, and whether the host found a
    callback lock taken, are kept by block number, as is the first instance's output. */
class HostPlayer
{
public:
    explicit HostPlayer (int blockSize, int instances = 1)
        : m_instances (makeInstances (instances))
        , processor (*m_instances.front())
        , m_blockSize (blockSize)
        , m_input (2, blockSize)
        , m_played (2, blockSize)
    {
        for (auto& instance : m_instances)
        {
            instance->setRateAndBufferSizeDetails (hostRate, blockSize);
            instance->setPlayHead (&m_head);
            instance->prepareToPlay (hostRate, blockSize);
        }
        const auto capacity = (size_t) (120.0 * hostRate / blockSize);
        m_cpu.assign (capacity, 0.0);
        m_wall.assign (capacity, 0.0);
        m_waited.assign (capacity, 0);
        m_faults.assign (capacity, 0);
        m_taking.assign (capacity, 0);
        m_switchWork.assign (capacity, 0.0);
        m_output.setSize (2, (int) capacity * blockSize);
        m_output.clear();
        juce::Random random (7);
        m_noise.resize (4096);
        for (auto& sample : m_noise)
            sample = random.nextFloat() * 2.0f * noiseLevel - noiseLevel;
    }

    ~HostPlayer() { stop(); }

    void start()
    {
        m_running = true;
        m_thread = std::thread ([this] { play(); });
    }

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    /** Blocks played so far. */
    int blocks() const noexcept { return m_blocks.load(); }
    int blockSize() const noexcept { return m_blockSize; }
    /** Turns the message loop (the plug-in's message thread here) for `ms` while the blocks play. */
    static void turnLoop (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
    /** How many blocks last `ms`. */
    int blocksIn (double ms) const noexcept { return (int) std::ceil (ms * 1.0e-3 * hostRate / m_blockSize); }
    /** Turns the loop until `count` more blocks have played. */
    void playFor (int count)
    {
        const int until = blocks() + count;
        while (blocks() < until && blocks() < (int) m_cpu.size() - 1)
            turnLoop (2);
    }

    void setSilent (bool silent) noexcept { m_silent = silent; }
    void setBypass (bool bypassed) noexcept { m_bypassWanted = bypassed ? 1.0f : 0.0f; }
    double budgetUs() const noexcept { return 1.0e6 * m_blockSize / hostRate; }
    AudioProcessor& instance (size_t index) { return *m_instances[index]; }
    size_t instances() const noexcept { return m_instances.size(); }

    struct Window
    {
        double cpu = 0.0, wall = 0.0;
        int waits = 0;
        /** The page faults of the worst block. */
        int faults = 0;
    };
    /** The worst block of blocks [first, last). */
    Window worst (int first, int last) const
    {
        Window window;
        for (int k = std::max (0, first); k < std::min (last, blocks()); ++k)
        {
            if (m_cpu[(size_t) k] > window.cpu)
                window.faults = m_faults[(size_t) k];
            window.cpu = std::max (window.cpu, m_cpu[(size_t) k]);
            window.wall = std::max (window.wall, m_wall[(size_t) k]);
            window.waits += m_waited[(size_t) k];
        }
        return window;
    }
    /** The switch work the instances booked in block k (`SwitchWorkAccount`), in microseconds. */
    double switchWorkAt (int k) const noexcept { return k >= 0 && k < blocks() ? m_switchWork[(size_t) k] : 0.0; }
    /** The costliest block of blocks [first, last) (`first` when there is none). */
    int worstBlock (int first, int last) const noexcept
    {
        int worst = first;
        for (int k = std::max (0, first); k < std::min (last, blocks()); ++k)
            if (worst < 0 || worst >= blocks() || m_cpu[(size_t) k] > m_cpu[(size_t) worst])
                worst = k;
        return worst;
    }
    /** The most switch work booked in one block of blocks [first, last), in microseconds. */
    double mostSwitchWork (int first, int last) const noexcept
    {
        double most = 0.0;
        for (int k = std::max (0, first); k < std::min (last, blocks()); ++k)
            most = std::max (most, m_switchWork[(size_t) k]);
        return most;
    }
    /** Whether block k ended with an instance taking a switch over at its floor, or took one inside it. */
    bool wasTaking (int k) const noexcept { return k >= 0 && k < blocks() && m_taking[(size_t) k] != 0; }
    /** The blocks [begin, end) of blocks [first, last) from the first to the last that ended with an instance taking a
        switch over at its floor or took one inside it; {last, last} when none did. */
    std::pair<int, int> takingSpan (int first, int last) const
    {
        int begin = -1, end = -1;
        for (int k = std::max (0, first); k < std::min (last, blocks()); ++k)
            if (m_taking[(size_t) k] != 0)
            {
                begin = begin < 0 ? k : begin;
                end = k + 1;
            }
        return begin < 0 ? std::pair{ last, last } : std::pair{ begin, end };
    }
    /** The longest of the instances' own take-overs in blocks [first, last): for each instance, the blocks from the
        first that took its switch (met it, or ended at its floor) to the one after the last that ended at its floor. */
    int longestOwnTake (int first, int last) const
    {
        int longest = 0;
        for (size_t n = 0; n < m_instances.size(); ++n)
        {
            int begin = -1, end = -1;
            for (int k = std::max (0, first); k < std::min (last, blocks()); ++k)
                if ((m_taking[(size_t) k] & (1 << n)) != 0)
                {
                    begin = begin < 0 ? k : begin;
                    end = k + 1;
                }
            longest = std::max (longest, begin < 0 ? 0 : end - begin);
        }
        return longest;
    }
    /** The median CPU time of blocks [first, last). */
    double median (int first, int last) const
    {
        std::vector<double> times (m_cpu.begin() + first, m_cpu.begin() + std::min (last, blocks()));
        if (times.empty())
            return 0.0;
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    /** The level of the material (RMS of both channels). */
    static double materialLevel()
    {
        // The sine's RMS and the uniform noise's, uncorrelated.
        return std::sqrt (0.5 * sineLevel * sineLevel + noiseLevel * noiseLevel / 3.0);
    }

    /** The longest run of the first instance's output in blocks [first, last) under `dipThresholdDb` against the
        material's level, read in windows of 1 ms (RMS of both channels), in ms. */
    double longestDipMs (int first, int last) const
    {
        const double threshold = materialLevel() * juce::Decibels::decibelsToGain (dipThresholdDb);
        const int start = std::max (0, first) * m_blockSize, end = std::min (last, blocks()) * m_blockSize;
        int run = 0, longest = 0;
        for (int window = start; window + levelWindow <= end; window += levelWindow)
        {
            double sum = 0.0;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = window; i < window + levelWindow; ++i)
                    sum += (double) m_output.getSample (channel, i) * m_output.getSample (channel, i);
            const bool under = std::sqrt (sum / (2.0 * levelWindow)) < threshold;
            run = under ? run + 1 : 0;
            longest = std::max (longest, run);
        }
        return 1.0e3 * longest * levelWindow / hostRate;
    }

private:
    static std::vector<std::unique_ptr<AudioProcessor>> makeInstances (int count)
    {
        std::vector<std::unique_ptr<AudioProcessor>> made;
        for (int i = 0; i < count; ++i)
        {
            // The instances are built as JUCE's VST3 wrapper builds them: it names its type before it makes one.
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
            made.push_back (std::make_unique<AudioProcessor>());
        }
        return made;
    }

    /** The audio side's count of the changes it took (a switch taken moves it on). */
    static int audioGeneration (AudioProcessor& instance)
    {
        auto* context =
            instance.getServiceProvider().findService<StateModelUpdateFactoryContext> (ServiceDomain::audio);
        return context != nullptr ? context->getGeneration() : 0;
    }

    void play()
    {
        juce::MidiBuffer midi;
        const auto period = std::chrono::nanoseconds ((long long) (1.0e9 * m_blockSize / hostRate));
        auto deadline = std::chrono::steady_clock::now();
        float applied = 0.0f;
        auto* bypass = processor.getBypassHostParameter();
        int k = 0;
        while (m_running.load() && k < (int) m_cpu.size())
        {
            const bool silent = m_silent.load();
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < m_blockSize; ++i)
                {
                    const auto t = (double) m_sample + i;
                    const auto sine =
                        (float) (sineLevel * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t / hostRate));
                    m_input.setSample (channel,
                                       i,
                                       silent ? 0.0f : sine + m_noise[(size_t) (m_sample + i) % m_noise.size()]);
                }
            // The block's parameter changes come before the block call, on the audio thread.
            if (const float wanted = m_bypassWanted.load(); bypass != nullptr && wanted != applied)
            {
                bypass->setValue (wanted);
                applied = wanted;
            }
            const auto wallStart = std::chrono::steady_clock::now();
            double cpu = 0.0;
            int faults = 0;
            bool waited = false;
            int taking = 0;
            const auto booked = SwitchWorkAccount::shared().totalSpent();
            for (size_t n = 0; n < m_instances.size(); ++n)
            {
                auto& played = n == 0 ? m_input : m_played;
                if (n > 0)
                    for (int channel = 0; channel < 2; ++channel)
                        m_played.copyFrom (channel, 0, m_input, channel, 0, m_blockSize);
                midi.clear();
                auto& lock = m_instances[n]->getCallbackLock();
                const bool free = lock.tryEnter();
                if (! free)
                    lock.enter();
                rusage before{};
                getrusage (RUSAGE_THREAD, &before);
                const double start = peakThreadCpuSeconds();
                const int generation = audioGeneration (*m_instances[n]);
                m_instances[n]->processBlock (played, midi);
                cpu += (peakThreadCpuSeconds() - start) * 1.0e6;
                rusage after{};
                getrusage (RUSAGE_THREAD, &after);
                faults += (int) (after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt);
                // At the floor after the block, or a switch begun and taken inside it.
                if (m_instances[n]->isTakingSwitch() || audioGeneration (*m_instances[n]) != generation)
                    taking |= 1 << n;
                lock.exit();
                waited = waited || ! free;
            }
            for (int channel = 0; channel < 2; ++channel)
                m_output.copyFrom (channel, k * m_blockSize, m_input, channel, 0, m_blockSize);
            m_sample += m_blockSize;
            m_faults[(size_t) k] = faults;
            m_cpu[(size_t) k] = cpu;
            m_wall[(size_t) k] =
                std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - wallStart).count();
            m_waited[(size_t) k] = waited ? 1 : 0;
            m_taking[(size_t) k] = taking;
            m_switchWork[(size_t) k] =
                1.0e6 * juce::Time::highResolutionTicksToSeconds (SwitchWorkAccount::shared().totalSpent() - booked);
            m_head.advance (m_blockSize, hostRate);
            m_blocks = ++k;
            deadline += period;
            const auto now = std::chrono::steady_clock::now();
            if (deadline < now)
                deadline = now; // an overrun: the device goes on from now
            std::this_thread::sleep_until (deadline);
        }
    }

    std::vector<std::unique_ptr<AudioProcessor>> m_instances;

public:
    /** The first instance: the one whose output is kept. */
    AudioProcessor& processor;

private:
    const int m_blockSize;
    /** A host transport that plays from its start, moved on by each block. */
    RunningPlayHead m_head;
    juce::AudioBuffer<float> m_input, m_played, m_output;
    std::vector<float> m_noise;
    long long m_sample = 0;
    std::vector<double> m_cpu, m_wall, m_switchWork;
    std::vector<int> m_waited, m_faults, m_taking;
    std::atomic<int> m_blocks{ 0 };
    std::atomic<bool> m_running{ false }, m_silent{ false };
    std::atomic<float> m_bypassWanted{ 0.0f };
    std::thread m_thread;
};

/** A factory document as a host saves it with that preset loaded, and the module kinds it plays (shown and on). */
struct FactoryDocument
{
    juce::String name;
    juce::StringArray kinds;
    juce::MemoryBlock document;
};

const char* const documentIndexName = "index.txt";

/** Saves every factory document of the library (as the library lists them, "Init" first) into `folder` as a host
    saves it: loaded through the preset manager, then the processor's state. One file per document and an index of
    their names and module kinds. False with a message printed when the library lists none. */
bool writeFactoryDocuments (const juce::File& folder)
{
    AudioProcessor processor;
    auto& manager = *processor.getServiceProvider().getService<PresetManager> (ServiceDomain::shared);
    const auto rows = RowsCollector<Preset>::collect (manager.getDatabaseController().getPresets(),
                                                      DatabaseBasicFilterFactory::noFilter(),
                                                      0,
                                                      1000);
    if (! rows.hasValue() || rows.getValue().empty())
    {
        std::printf ("error: the library lists no factory presets\n");
        return false;
    }
    juce::StringArray index;
    auto& state = static_cast<PluginState&> (*processor.getReferences().messageState);
    for (const auto& row : rows.getValue())
    {
        if (row.author != "Brellinox" && row.name != "Init")
            continue;
        if (! manager.loadPreset (row.hash, PackFilter{}))
        {
            std::printf ("error: the factory preset \"%s\" did not load\n", row.name.toRawUTF8());
            return false;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        juce::StringArray kinds;
        for (int id = 0; id < numFlexerIds; ++id)
            if (auto* flexer = state.getFlexerState (static_cast<FlexerId> (id));
                flexer != nullptr && flexer->visible.getValue() && flexer->on.getValue())
                kinds.add (getFlexerConfig (static_cast<FlexerId> (id)).name);
        juce::MemoryBlock document;
        processor.getStateInformation (document);
        const auto file = folder.getChildFile (juce::String (index.size()) + ".document");
        if (! file.replaceWithData (document.getData(), document.getSize()))
        {
            std::printf ("error: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return false;
        }
        index.add (row.name + "\t" + kinds.joinIntoString (","));
    }
    if (! folder.getChildFile (documentIndexName).replaceWithText (index.joinIntoString ("\n")))
    {
        std::printf ("error: cannot write the documents' index in %s\n", folder.getFullPathName().toRawUTF8());
        return false;
    }
    return true;
}

std::vector<FactoryDocument> readFactoryDocuments (const juce::File& folder)
{
    std::vector<FactoryDocument> documents;
    juce::StringArray index;
    index.addLines (folder.getChildFile (documentIndexName).loadFileAsString());
    for (const auto& line : index)
    {
        if (line.isEmpty())
            continue;
        FactoryDocument document;
        document.name = line.upToFirstOccurrenceOf ("\t", false, false);
        document.kinds.addTokens (line.fromFirstOccurrenceOf ("\t", false, false), ",", "");
        document.kinds.removeEmptyStrings();
        if (! folder.getChildFile (juce::String ((int) documents.size()) + ".document")
                  .loadFileAsData (document.document))
            return {};
        documents.push_back (std::move (document));
    }
    return documents;
}

struct TransitionFigures
{
    std::vector<double> worstCpu;
    double worstWall = 0.0;
    int lockWaits = 0;
    /** The page faults of the worst of the worst blocks. */
    int faults = 0;

    void add (const HostPlayer::Window& window)
    {
        if (worstCpu.empty() || window.cpu > *std::max_element (worstCpu.begin(), worstCpu.end()))
            faults = window.faults;
        worstCpu.push_back (window.cpu);
        worstWall = std::max (worstWall, window.wall);
        lockWaits += window.waits;
    }
};

void printTransition (const char* what, int blockSize, double budget, TransitionFigures figures)
{
    if (figures.worstCpu.empty())
        return;
    std::sort (figures.worstCpu.begin(), figures.worstCpu.end());
    const auto median = figures.worstCpu[figures.worstCpu.size() / 2], worst = figures.worstCpu.back();
    std::printf ("%-20s %5d %7.0f %9.1f %9.1f %6.0f %% %9.1f %6d %6d %5zu\n",
                 what,
                 blockSize,
                 budget,
                 median,
                 worst,
                 100.0 * worst / budget,
                 figures.worstWall,
                 figures.lockWaits,
                 figures.faults,
                 figures.worstCpu.size());
}

void printTransitionsHeader()
{
    std::printf (
        "\nTransitions while playing, 48 kHz, driven by a host's threads: each transition's worst block "
        "(audio-thread CPU time, us)\nagainst the block's budget, the median and the worst over the "
        "repetitions; the worst block's wall time from the host's lock on,\nhow many blocks found the "
        "callback lock taken, and the page faults of the worst block. Each block size plays in a process of its "
        "own, so that its editor open and each module kind's first join are the process's first.\n");
    std::fflush (stdout);
}

void printTableHeader()
{
    std::printf ("%-20s %5s %7s %9s %9s %8s %9s %6s %6s %5s\n",
                 "transition",
                 "block",
                 "budget",
                 "median",
                 "worst",
                 "of budg",
                 "wall",
                 "waits",
                 "faults",
                 "reps");
}

/** The median of `values` (sorted in place); 0 when empty. */
double medianOf (std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** The switches of the factory sweep: from each document to the next in the library's order, the last back to the
    first, each restored by a host thread while the message loop turns. Each switch's worst block from the restore's
    call on for `switchMs`, and the output's longest time under -35 dB against the material in that span; then the new
    preset's own longest time under it once settled, in the `switchMs` after. */
void factorySweep (HostPlayer& player, const std::vector<FactoryDocument>& documents)
{
    constexpr double switchMs = 300.0;
    const int blockSize = player.blockSize();
    const double budget = player.budgetUs();
    std::printf (
        "\nFactory sweep at blocks of %d (budget %.0f us): each switch's worst block from the restore on for "
        "%.0f ms (and its page faults), and the longest time the output\nstays %.0f dB under the material's level (1 ms windows) "
        "in that span and in the %.0f ms after it (the new preset's own); joins: the module kinds\nthe new "
        "document brings into this process for the first time.\n",
        blockSize,
        budget,
        switchMs,
        -dipThresholdDb,
        switchMs);
    std::printf ("%5s %-40s %9s %8s %6s %9s %9s  %s\n",
                 "block",
                 "switch",
                 "worst us",
                 "of budg",
                 "faults",
                 "under ms",
                 "own ms",
                 "joins");
    std::vector<double> worsts, dips;
    int overHalf = 0, overWhole = 0, dipsOverOwn = 0;
    juce::StringArray joined (documents.front().kinds);
    for (size_t i = 0; i < documents.size(); ++i)
    {
        const auto& from = documents[i];
        const auto& to = documents[(i + 1) % documents.size()];
        juce::StringArray joins;
        for (const auto& kind : to.kinds)
            if (! joined.contains (kind))
                joins.add (kind);
        joined.addArray (joins);

        const int first = player.blocks();
        std::atomic<bool> restored{ false };
        std::thread host (
            [&]
            {
                player.processor.setStateInformation (to.document.getData(), (int) to.document.getSize());
                restored = true;
            });
        while (! restored.load())
            HostPlayer::turnLoop (1);
        host.join();
        const int until = first + player.blocksIn (switchMs);
        player.playFor (until - player.blocks());
        const int settled = player.blocks();
        player.playFor (player.blocksIn (switchMs));
        const auto window = player.worst (first, settled);
        const auto worst = window.cpu;
        const auto dip = player.longestDipMs (first, settled), own = player.longestDipMs (settled, player.blocks());
        worsts.push_back (worst);
        dips.push_back (dip);
        overHalf += worst > 0.5 * budget ? 1 : 0;
        overWhole += worst > budget ? 1 : 0;
        dipsOverOwn += dip > own + 1.0 ? 1 : 0;
        const auto what = from.name + " -> " + to.name;
        std::printf ("%5d %-40s %9.1f %6.0f %% %6d %9.1f %9.1f  %s\n",
                     blockSize,
                     what.toRawUTF8(),
                     worst,
                     100.0 * worst / budget,
                     window.faults,
                     dip,
                     own,
                     joins.joinIntoString (", ").toRawUTF8());
        std::fflush (stdout);
    }
    const auto worstBlock = *std::max_element (worsts.begin(), worsts.end());
    const auto longestDip = *std::max_element (dips.begin(), dips.end());
    std::printf ("summary at %d: %zu switches; worst block median %.1f us, worst %.1f us (%.0f %% of %.0f us); %d over "
                 "half the budget, %d over the whole; under -35 dB median %.1f ms, longest %.1f ms; %d longer than "
                 "the new preset's own by over 1 ms\n",
                 blockSize,
                 worsts.size(),
                 medianOf (worsts),
                 worstBlock,
                 100.0 * worstBlock / budget,
                 budget,
                 overHalf,
                 overWhole,
                 medianOf (dips),
                 longestDip,
                 dipsOverOwn);
    std::fflush (stdout);
}

/** A host's scene recall: eight instances on one audio thread, all restored to another factory document at once on
    the message thread, 24 times. Each recall's worst block of the eight together against the budget, over the 250 ms
    after the restores and over the blocks until every instance has taken its switch over (the eight take theirs out
    of one block's share of time between them), how long that took, the switch work the eight booked in the worst
    block and at most in one block (the rest of a block is the eight playing), and the eight's own blocks once settled
    on the new document (150 ms after the take-overs), which no switch can bring under. */
void sceneRecalls (int blockSize, const std::vector<FactoryDocument>& documents)
{
    constexpr int instances = 8, recalls = 24;
    HostPlayer player (blockSize, instances);
    const double budget = player.budgetUs();
    for (size_t n = 0; n < player.instances(); ++n)
        player.instance (n).setStateInformation (documents.front().document.getData(),
                                                 (int) documents.front().document.getSize());
    player.start();
    player.playFor (player.blocksIn (500.0));
    const int steadyFrom = player.blocks();
    player.playFor (player.blocksIn (300.0));
    const double steady = player.median (steadyFrom, player.blocks());
    std::vector<double> worsts, duringWorsts;
    int overHalf = 0, overWhole = 0, overHalfDuring = 0, overOwn = 0, ownOver50 = 0, overShare = 0;
    double longestTake = 0.0, longestOwn = 0.0, mostSwitchWork = 0.0;
    // What the eight's switch work may take of a block together.
    const double share = AudioProcessorBase::switchShareOfTime * budget;
    for (int recall = 0; recall < recalls; ++recall)
    {
        // Through the library a document at a time, eleven apart, so that the recalls meet different modules.
        const auto& document = documents[(size_t) ((recall + 1) * 11) % documents.size()];
        const int first = player.blocks();
        for (size_t n = 0; n < player.instances(); ++n)
            player.instance (n).setStateInformation (document.document.getData(), (int) document.document.getSize());
        player.playFor (player.blocksIn (250.0));
        const auto worst = player.worst (first, player.blocks()).cpu;
        worsts.push_back (worst);
        overHalf += worst > 0.5 * budget ? 1 : 0;
        overWhole += worst > budget ? 1 : 0;
        // On until none of the eight is at its floor any more (at most 2 s), then 150 ms of the new preset's own.
        for (int wait = 0; wait < player.blocksIn (2000.0) && player.wasTaking (player.blocks() - 1); ++wait)
            player.playFor (1);
        const int settledFrom = player.blocks() + player.blocksIn (20.0);
        player.playFor (player.blocksIn (170.0));
        const auto settled = player.worst (settledFrom, player.blocks()).cpu;
        // While the eight take their switches over at their floors, and the block after, in which the last one rises.
        const auto [takingFrom, takenBy] = player.takingSpan (first, settledFrom);
        const auto during = player.worst (takingFrom, takenBy + 1).cpu;
        // How much of the worst block was the switches' own work, and the most they took of one block.
        const auto worstSwitchWork = player.switchWorkAt (player.worstBlock (takingFrom, takenBy + 1));
        const auto switchWork = player.mostSwitchWork (takingFrom, takenBy + 1);
        mostSwitchWork = std::max (mostSwitchWork, switchWork);
        overShare += switchWork > 1.1 * share ? 1 : 0;
        const auto span = 1.0e3 * (takenBy - takingFrom) * blockSize / hostRate;
        duringWorsts.push_back (during);
        overHalfDuring += during > 0.5 * budget ? 1 : 0;
        overOwn += during > 0.5 * budget && during > settled ? 1 : 0;
        longestTake = std::max (longestTake, span);
        // Each instance's own road, from the block that took its switch to the end of its fade back.
        const auto own =
            1.0e3
            * (player.longestOwnTake (first, settledFrom) * blockSize / hostRate + DocumentSwitchFade::fadeSeconds);
        longestOwn = std::max (longestOwn, own);
        ownOver50 += own > 50.0 ? 1 : 0;
        std::printf (
            "  recall %2d %-24s take-overs %6.1f ms (each's own at most %5.1f ms), worst block %7.1f us (%3.0f %%, "
            "switch work %5.1f us; most in a block %5.1f us); the eight settled: median %7.1f us, worst %7.1f us "
            "(%3.0f %%)\n",
            recall,
            document.name.toRawUTF8(),
            span,
            own,
            during,
            100.0 * during / budget,
            worstSwitchWork,
            switchWork,
            player.median (settledFrom, player.blocks()),
            settled,
            100.0 * settled / budget);
    }
    player.stop();
    std::printf (
        "scene recall at %d, during the take-overs (from the first block at an instance's floor taking a "
        "switch to the block after the last): worst block median %.1f us, worst %.1f us (%.0f %% of %.0f us); "
        "%d recalls over half the budget, %d of them over the eight's own settled worst; the longest "
        "take-over of the eight %.1f ms; an instance's own road, from the block that took its switch to the "
        "end of its fade back, at most %.1f ms, over 50 ms in %d recalls; the switches' own work in a block at "
        "most %.1f us (their share %.1f us), over it by a tenth in %d recalls\n",
        blockSize,
        medianOf (duringWorsts),
        *std::max_element (duringWorsts.begin(), duringWorsts.end()),
        100.0 * *std::max_element (duringWorsts.begin(), duringWorsts.end()) / budget,
        budget,
        overHalfDuring,
        overOwn,
        longestTake,
        longestOwn,
        ownOver50,
        mostSwitchWork,
        share,
        overShare);
    const auto worst = *std::max_element (worsts.begin(), worsts.end());
    std::printf ("scene recall at %d: %d instances restored together on the message thread, %d recalls; the eight's "
                 "blocks together: steady median %.1f us, each recall's worst block median %.1f us, worst %.1f us "
                 "(%.0f %% of %.0f us); %d recalls over half the budget, %d over the whole\n",
                 blockSize,
                 instances,
                 recalls,
                 steady,
                 medianOf (worsts),
                 worst,
                 100.0 * worst / budget,
                 budget,
                 overHalf,
                 overWhole);
    std::fflush (stdout);
}

/** Eight instances settled on each factory document in turn, no switch under way: the eight's own blocks (the median
    and the worst over 200 ms), which a switch's blocks stand on, listed where they pass half the budget. */
void settledEight (int blockSize, const std::vector<FactoryDocument>& documents)
{
    constexpr int instances = 8;
    HostPlayer player (blockSize, instances);
    const double budget = player.budgetUs();
    player.start();
    int medianOverHalf = 0, worstOverHalf = 0;
    std::vector<double> medians;
    std::printf ("\nEight instances settled on each factory document at %d (budget %.0f us), 200 ms each: the "
                 "documents whose eight's blocks pass half the budget\n",
                 blockSize,
                 budget);
    for (const auto& document : documents)
    {
        for (size_t n = 0; n < player.instances(); ++n)
            player.instance (n).setStateInformation (document.document.getData(), (int) document.document.getSize());
        player.playFor (player.blocksIn (30.0));
        for (int wait = 0; wait < player.blocksIn (2000.0) && player.wasTaking (player.blocks() - 1); ++wait)
            player.playFor (1);
        player.playFor (player.blocksIn (50.0));
        const int first = player.blocks();
        player.playFor (player.blocksIn (200.0));
        const auto median = player.median (first, player.blocks());
        const auto worst = player.worst (first, player.blocks()).cpu;
        medians.push_back (median);
        medianOverHalf += median > 0.5 * budget ? 1 : 0;
        worstOverHalf += worst > 0.5 * budget ? 1 : 0;
        if (median > 0.5 * budget || worst > 0.5 * budget)
            std::printf ("  %-24s median %7.1f us (%3.0f %%), worst %7.1f us (%3.0f %%)\n",
                         document.name.toRawUTF8(),
                         median,
                         100.0 * median / budget,
                         worst,
                         100.0 * worst / budget);
    }
    player.stop();
    std::printf ("settled eight at %d: %d documents, the eight's median block median %.1f us, at most %.1f us; "
                 "%d documents' median and %d documents' worst over half the budget\n",
                 blockSize,
                 (int) documents.size(),
                 medianOf (medians),
                 *std::max_element (medians.begin(), medians.end()),
                 medianOverHalf,
                 worstOverHalf);
    std::fflush (stdout);
}

/** The transitions at one block size, in this process, switching between the factory documents in `folder`. */
bool hostTransitions (int blockSize, const juce::File& folder)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    const auto documents = readFactoryDocuments (folder);
    if (documents.size() < 2)
    {
        std::printf ("error: no factory documents in %s\n", folder.getFullPathName().toRawUTF8());
        return false;
    }
    {
        HostPlayer player (blockSize);
        const double budget = player.budgetUs();
        // The first document, restored as a host restores a project before it plays.
        player.processor.setStateInformation (documents.front().document.getData(),
                                              (int) documents.front().document.getSize());
        player.start();
        const int window = player.blocksIn (250.0);
        player.playFor (player.blocksIn (500.0));

        factorySweep (player, documents);

        std::printf ("\n");
        printTableHeader();
        // Steady playing: the blocks' own cost.
        {
            const int first = player.blocks();
            player.playFor (player.blocksIn (300.0));
            TransitionFigures steady;
            steady.add (player.worst (first, player.blocks()));
            std::printf ("%-20s %5d %7.0f %9.1f %9.1f %6.0f %% %9.1f %6d %6d %5s\n",
                         "steady (median)",
                         blockSize,
                         budget,
                         player.median (first, player.blocks()),
                         steady.worstCpu.front(),
                         100.0 * steady.worstCpu.front() / budget,
                         steady.worstWall,
                         steady.lockWaits,
                         steady.faults,
                         "-");
        }

        // A state held for `heldMs`, then left: the worst block from the moment it is left.
        const auto afterLeaving = [&] (int rounds, double heldMs, const std::function<void (bool)>& hold)
        {
            TransitionFigures figures;
            for (int round = 0; round < rounds; ++round)
            {
                hold (true);
                player.playFor (player.blocksIn (heldMs));
                const int first = player.blocks();
                hold (false);
                player.playFor (window);
                figures.add (player.worst (first, player.blocks()));
            }
            return figures;
        };

        // Un-bypass: the host's bypass parameter on until the plug-in rests in full bypass, then off.
        printTransition ("un-bypass",
                         blockSize,
                         budget,
                         afterLeaving (6, 300.0, [&player] (bool on) { player.setBypass (on); }));

        // Waking: 1.3 s of digital silence (the plug-in suspends after 1 s), then the signal again.
        printTransition ("wake from silence",
                         blockSize,
                         budget,
                         afterLeaving (4, 1300.0, [&player] (bool on) { player.setSilent (on); }));

        // The editor, created on the message thread: the first open of the instance, then later opens.
        TransitionFigures firstOpen, laterOpens;
        for (int round = 0; round < 5; ++round)
        {
            const int first = player.blocks();
            std::unique_ptr<juce::AudioProcessorEditor> editor (player.processor.createEditorIfNeeded());
            player.playFor (window);
            (round == 0 ? firstOpen : laterOpens).add (player.worst (first, player.blocks()));
            editor.reset();
            player.playFor (player.blocksIn (100.0));
        }
        printTransition ("first editor open", blockSize, budget, firstOpen);
        printTransition ("  later opens", blockSize, budget, laterOpens);

        // A host's save on the message thread.
        TransitionFigures saves;
        for (int round = 0; round < 8; ++round)
        {
            const int first = player.blocks();
            juce::MemoryBlock saved;
            player.processor.getStateInformation (saved);
            player.playFor (player.blocksIn (50.0));
            saves.add (player.worst (first, player.blocks()));
        }
        printTransition ("host save", blockSize, budget, saves);
        player.stop();
    }
    sceneRecalls (blockSize, documents);
    settledEight (blockSize, documents);
    return true;
}

constexpr int transitionBlockSizes[] = { 32, 64, 128, 512, 1024 };

/** Saves the factory documents into a scratch folder in this process (which plays nothing), then runs the
    transitions at each of `blockSizes` in a child process of this benchmark and passes its output on. */
bool hostTransitionsInChildren (const std::vector<int>& blockSizes)
{
    printTransitionsHeader();
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    const juce::ScopeGuard removeFolder{ [&folder] { folder.deleteRecursively(); } };
    if (! folder.createDirectory() || ! writeFactoryDocuments (folder))
        return false;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (const int blockSize : blockSizes)
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray{ self, "transitions", juce::String (blockSize), folder.getFullPathName() },
                           juce::ChildProcess::wantStdOut))
        {
            std::printf ("error: the run at blocks of %d did not start\n", blockSize);
            return false;
        }
        // Passed on as it comes: a run takes a minute or more.
        char buffer[4096];
        while (true)
        {
            const int read = child.readProcessOutput (buffer, (int) sizeof (buffer));
            if (read <= 0)
            {
                if (! child.isRunning())
                    break;
                juce::Thread::sleep (20);
                continue;
            }
            std::fwrite (buffer, 1, (size_t) read, stdout);
            std::fflush (stdout);
        }
        if (child.getExitCode() != 0)
        {
            std::printf ("error: the run at blocks of %d failed\n", blockSize);
            return false;
        }
    }
    return true;
}
} // namespace

static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage =
        "usage: kestrelon_peak_benchmark [transitions [32|64|128|512|1024]]\n"
        "Times single audio-thread operations of the whole plug-in at 192 kHz in blocks of 64 samples, then the "
        "transitions a musician makes while playing at 48 kHz in blocks of 32, 64, 128, 512 and 1024 against each "
        "block's budget: a sweep through every factory document (each switch's worst block and the time the output "
        "falls 35 dB under the material), un-bypass, waking from silence, the first editor open, a host save, and "
        "eight instances recalled together.\n"
        "transitions: only the transitions (about six minutes); with a block size, only that one.\n";
    if (const auto answered = ToolUsage::check (argc, argv, usage); answered >= 0)
        return answered;
    const bool onlyTransitions = argc >= 2 && juce::String (argv[1]) == "transitions";
    int blockSize = 0;
    if (argc >= 3 && onlyTransitions)
    {
        for (const int offered : transitionBlockSizes)
            if (juce::String (argv[2]) == juce::String (offered))
                blockSize = offered;
        if (blockSize == 0)
            return ToolUsage::print (usage, false);
    }
    // A block size and the folder of documents to switch between: the run of one block size in a child of the
    // benchmark, which saved the documents.
    if (argc == 4 && blockSize > 0)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return hostTransitions (blockSize,
                                juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[3])))
                   ? 0
                   : 1;
    }
    if (argc > 3 || (argc >= 2 && ! onlyTransitions))
        return ToolUsage::print (usage, false);
    juce::ScopedJuceInitialiser_GUI juce;
    if (! onlyTransitions)
    {
        std::printf ("Plug-in at 192 kHz, blocks of 64\n");
        pitchModeChanges();
        pitchDetectionWakes();
        reverbResets();
        everyModuleResets();
        std::fflush (stdout);
    }
    std::vector<int> sizes;
    for (const int offered : transitionBlockSizes)
        if (blockSize == 0 || offered == blockSize)
            sizes.push_back (offered);
    return hostTransitionsInChildren (sizes) ? 0 : 1;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_peak_benchmark", benchmarkMain (argc, argv));
}

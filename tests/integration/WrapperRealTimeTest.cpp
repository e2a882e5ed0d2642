// What a host's audio thread meets in steady blocks through the built bundles' own process calls (JUCE's VST3 and
// LV2 wrappers), loaded through JUCE's hosting classes.

#include "PluginLoader.h"
#include "engine/RunningPlayHead.h"
#include "support/BuiltPlugins.h"
#include "support/FactoryDocuments.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

// Last: it replaces the C allocator, which the headers above declare.
#include "support/ThreadAllocationCount.h"
#include "support/ThreadLockCount.h"

namespace
{
using BuiltPlugins::Format;

/** What the counted blocks did on the host's audio thread. */
struct Counted
{
    int blocks = 0;
    int allocations = 0, frees = 0, links = 0;
    /** The code that allocated or freed, as "binary+offset", with how often. */
    std::map<std::pair<std::string, std::uintptr_t>, int> callers;
};

void addCallers (Counted& counted, void* const* callers, int count)
{
    for (int c = 0; c < std::min (count, keptCallers); ++c)
    {
        Dl_info info{};
        if (dladdr (callers[c], &info) != 0 && info.dli_fname != nullptr)
            ++counted.callers[{ info.dli_fname,
                                (std::uintptr_t) ((const char*) callers[c] - (const char*) info.dli_fbase) }];
        else
            ++counted.callers[{ "?", (std::uintptr_t) callers[c] }];
    }
}

/** Plays `warmUp` blocks and then `counted` blocks of a sine through the plug-in on a thread of its own, as a host's
    audio thread does, while this (the message) thread turns its loop; counts what the counted blocks did. */
Counted playAndCount (juce::AudioPluginInstance& plugin, int blockSize, int warmUp, int counted)
{
    Counted result;
    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
            juce::AudioBuffer<float> block (channels, blockSize);
            juce::MidiBuffer midi;
            long long sample = 0;
            for (int k = 0; k < warmUp + counted; ++k)
            {
                block.clear();
                for (int i = 0; i < blockSize; ++i)
                    for (int channel = 0; channel < 2; ++channel)
                        block.setSample (channel,
                                         i,
                                         0.4f
                                             * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0
                                                                 * (double) (sample + i) / plugin.getSampleRate()));
                sample += blockSize;
                midi.clear();
                if (k < warmUp)
                {
                    plugin.processBlock (block, midi);
                    continue;
                }
                std::array<void*, keptCallers> allocated{}, freed{};
                int blockAllocations = 0, blockFrees = 0;
                {
                    CountAllocations count;
                    plugin.processBlock (block, midi);
                    blockAllocations = allocations;
                    blockFrees = frees;
                    result.links += links;
                    std::copy (allocationCallers, allocationCallers + keptCallers, allocated.begin());
                    std::copy (freeCallers, freeCallers + keptCallers, freed.begin());
                }
                result.allocations += blockAllocations;
                result.frees += blockFrees;
                addCallers (result, allocated.data(), blockAllocations);
                addCallers (result, freed.data(), blockFrees);
                ++result.blocks;
            }
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    audio.join();
    return result;
}

/** The function at an offset of a binary, by the binary's own symbol table (`addr2line`); empty when unknown. */
juce::String functionAt (const std::string& binary, std::uintptr_t offset)
{
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray{ "addr2line",
                                         "-f",
                                         "-C",
                                         "-e",
                                         juce::String (binary),
                                         "0x" + juce::String::toHexString ((juce::int64) offset) }))
        return {};
    return tool.readAllProcessOutput().upToFirstOccurrenceOf ("\n", false, false);
}

/** JUCE 7.0.5's VST3 wrapper maps the host's buffers with `ClientBufferMapperData::setUpInputChannels`, which copies
    each input bus's channel mapping (`const auto mapping = map[busIndex]`), a `std::vector` inside: one allocation and
    one free per input bus and block, whatever the plug-in does. Only an input bus fewer would save one. */
bool isJucesVst3BufferMapper (const juce::String& function)
{
    return function.startsWith ("juce::ClientBufferMapperData<float>::setUpInputChannels");
}

/** Fails for every allocation or free the plug-in's bundle made in the counted blocks, JUCE's VST3 buffer mapper's
    apart, and for any link read; returns how many were the mapper's. */
int expectNothingOfThePlugins (const Counted& counted, const juce::File& bundle, Format format)
{
    int mapperCalls = 0;
    for (const auto& [caller, count] : counted.callers)
    {
        if (! juce::File (caller.first).isAChildOf (bundle))
            continue; // the host's own code (JUCE's hosting classes in this executable)
        const auto function = functionAt (caller.first, caller.second);
        if (format == Format::vst3 && isJucesVst3BufferMapper (function))
        {
            mapperCalls += count;
            continue;
        }
        ADD_FAILURE() << count << " allocation(s) or free(s) in " << counted.blocks << " blocks from "
                      << (function.isEmpty() ? juce::String ("an unknown function") : function) << " at +0x"
                      << juce::String::toHexString ((juce::int64) caller.second);
    }
    EXPECT_EQ (counted.links, 0) << "links read in " << counted.blocks << " blocks";
    return mapperCalls;
}

/** The bundle's plug-in loaded and prepared as a host prepares it for blocks of `blockSize`; null (and `error`) when it
    does not load. */
PluginLoader::Instance loadPrepared (const juce::File& bundle, double rate, int blockSize, juce::String& error)
{
    auto plugin = PluginLoader::load (bundle, rate, blockSize, error);
    if (plugin != nullptr)
    {
        plugin->setRateAndBufferSizeDetails (rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);
    }
    return plugin;
}

class WrapperRealTimeTest : public ::testing::TestWithParam<Format>
{
};
} // namespace

// Every steady block through a wrapper's process call, on the host's audio thread: the plug-in's binary (its own code
// and JUCE's wrapper in it) allocates and frees nothing and reads no link (a lookup of the host's path reads
// "/proc/self/exe"), apart from JUCE's VST3 buffer mapper, which nothing of the plug-in's can avoid.
TEST_P (WrapperRealTimeTest, SteadyBlocksThroughTheWrappersProcessCallAllocateNothingAndReadNoLinks)
{
    KESTRELON_SKIP_UNLESS_COUNTED();
    constexpr double rate = 48000.0;
    const auto bundle = BuiltPlugins::getBundle (GetParam());
    for (const int blockSize : { 64, 512 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        juce::String error;
        const auto plugin = loadPrepared (bundle, rate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        const auto counted = playAndCount (*plugin, blockSize, 300, 200);
        const auto inputBuses = plugin->getBusCount (true);
        plugin->releaseResources();
        ASSERT_EQ (counted.blocks, 200);

        const int mapperCalls = expectNothingOfThePlugins (counted, bundle, GetParam());
        // JUCE's mapper allocates and frees once per input bus and block, no more.
        EXPECT_LE (mapperCalls, 2 * inputBuses * counted.blocks);
        std::printf ("blocks of %d: %d allocations, %d frees, %d links read in %d blocks; %d of the allocations and "
                     "frees are JUCE's VST3 buffer mapper's\n",
                     blockSize,
                     counted.allocations,
                     counted.frees,
                     counted.links,
                     counted.blocks,
                     mapperCalls);
    }
}

// A host's audio thread while the user steps through the whole factory library as the host plays: each document
// restored on the message thread in turn (every module kind joining and leaving, rooms, echoes and noises coming with
// their documents), 120 ms of real-time blocks after each. The blocks that take each switch over, its fades and the
// first blocks of the new document allocate and free nothing of the plug-in's and read no link, as steady blocks do.
TEST_P (WrapperRealTimeTest, EveryFactoryDocumentSwitchedToWhilePlayingAllocatesNothingOnTheAudioThread)
{
    KESTRELON_SKIP_UNLESS_COUNTED();
    constexpr double rate = 48000.0;
    const auto bundle = BuiltPlugins::getBundle (GetParam());
    const auto& documents = FactoryDocuments::all();
    ASSERT_FALSE (documents.empty());
    for (const int blockSize : { 64, 512 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        juce::String error;
        const auto plugin = loadPrepared (bundle, rate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        const auto inputBuses = plugin->getBusCount (true);
        const auto channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());

        Counted counted;
        std::atomic<bool> stop{ false };
        std::atomic<int> blocksPlayed{ 0 };
        std::thread audio (
            [&]
            {
                RunningPlayHead transport;
                plugin->setPlayHead (&transport);
                juce::AudioBuffer<float> block (channels, blockSize);
                juce::MidiBuffer midi;
                juce::Random noise (7);
                long long sample = 0;
                const auto begin = std::chrono::steady_clock::now();
                while (! stop.load())
                {
                    std::this_thread::sleep_until (
                        begin + std::chrono::microseconds ((juce::int64) ((double) sample * 1.0e6 / rate)));
                    block.clear();
                    for (int i = 0; i < blockSize; ++i)
                    {
                        // A held tone under bursts of noise with silent gaps: rooms, echoes, gates and followers
                        // all have something to do.
                        const auto t = sample + i;
                        const bool burst = (t / 4800) % 3 != 2;
                        const auto tone =
                            0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) t / rate);
                        for (int channel = 0; channel < 2; ++channel)
                            block.setSample (channel,
                                             i,
                                             burst ? tone + 0.2f * (noise.nextFloat() * 2.0f - 1.0f) : 0.0f);
                    }
                    midi.clear();
                    std::array<void*, keptCallers> allocated{}, freed{};
                    int blockAllocations = 0, blockFrees = 0;
                    {
                        CountAllocations count;
                        plugin->processBlock (block, midi);
                        blockAllocations = allocations;
                        blockFrees = frees;
                        counted.links += links;
                        std::copy (allocationCallers, allocationCallers + keptCallers, allocated.begin());
                        std::copy (freeCallers, freeCallers + keptCallers, freed.begin());
                    }
                    transport.advance (blockSize, rate);
                    sample += blockSize;
                    counted.allocations += blockAllocations;
                    counted.frees += blockFrees;
                    addCallers (counted, allocated.data(), blockAllocations);
                    addCallers (counted, freed.data(), blockFrees);
                    ++counted.blocks;
                    blocksPlayed = counted.blocks;
                }
                plugin->setPlayHead (nullptr);
            });
        // Half a second of the first document before the first switch.
        TestSupport::runMessageLoopUntil ([&] { return blocksPlayed.load() * blockSize >= (int) (0.5 * rate); });
        for (const auto& document : documents)
        {
            EXPECT_TRUE (PluginLoader::restoreDocument (*plugin, document.state, error))
                << document.name << ": " << error;
            const int due = blocksPlayed.load() + (int) (0.12 * rate) / blockSize + 1;
            TestSupport::runMessageLoopUntil ([&] { return blocksPlayed.load() >= due; });
        }
        stop = true;
        audio.join();
        plugin->releaseResources();

        const int mapperCalls = expectNothingOfThePlugins (counted, bundle, GetParam());
        EXPECT_LE (mapperCalls, 2 * inputBuses * counted.blocks);
        std::printf ("blocks of %d, %d documents switched to: %d allocations, %d frees, %d links read in %d blocks; "
                     "%d of the allocations and frees are JUCE's VST3 buffer mapper's\n",
                     blockSize,
                     (int) documents.size(),
                     counted.allocations,
                     counted.frees,
                     counted.links,
                     counted.blocks,
                     mapperCalls);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          WrapperRealTimeTest,
                          ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& parameter) { return parameter.param == Format::vst3 ? "VST3" : "LV2"; });

namespace
{
/** The locks taken on the audio thread inside the plug-in's binary, by path (the functions above the lock, innermost
    first), with how often each was taken and how often it found its mutex held. */
struct BundleLocks
{
    struct Path
    {
        int taken = 0, waits = 0;
    };
    std::map<std::array<void*, keptLockFrames>, Path> paths;
    int blocks = 0;
};

/** Adds the counted locks of one block whose caller lies in the bundle. Not real-time: after the block. */
void addBundleLocks (BundleLocks& locks, const juce::File& bundle, int calls)
{
    for (int c = 0; c < std::min (calls, keptLocks); ++c)
    {
        Dl_info info{};
        if (dladdr (lockCallers[c], &info) == 0 || info.dli_fname == nullptr
            || ! juce::File (info.dli_fname).isAChildOf (bundle))
            continue; // the host's own code
        std::array<void*, keptLockFrames> path{};
        std::copy (lockFrames[c], lockFrames[c] + keptLockFrames, path.begin());
        auto& counted = locks.paths[path];
        ++counted.taken;
        counted.waits += lockWaited[c] ? 1 : 0;
    }
    ++locks.blocks;
}

/** The function at an address, by its binary's symbol table. */
juce::String functionOf (void* address)
{
    Dl_info info{};
    if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    // A return address: the call lies just before it.
    return functionAt (info.dli_fname, (std::uintptr_t) ((const char*) address - (const char*) info.dli_fbase) - 1);
}

/** Whether a function is the plug-in's own code rather than JUCE's or the C++ library's (the product's classes live in
    no namespace; a JUCE or library template keeps its namespace before its arguments). */
bool isThePluginsOwn (const juce::String& function)
{
    const auto name = function.upToFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf ("(", false, false);
    return name.isNotEmpty() && ! name.startsWith ("??") && ! name.contains ("juce::") && ! name.contains ("std::")
           && ! name.contains ("__");
}

/** Whether a function belongs to the task pools, the event factories or the task queues, or makes and posts their
    tasks: what the audio side takes from and posts to when it sends changes to the message side; or to the message
    thread's hold, which a parameter report asks whether a take-down abandoned the job it stands in. */
bool isOfThePoolsOrQueues (const juce::String& function)
{
    for (const auto* family : { "Recycler<",
                                "TaskQueue::",
                                "MultiInputFifo<",
                                "MultiOutputFifo<",
                                "ClearableFifo<",
                                "DynamicFifo<",
                                "EventFactory::",
                                "LinkableTaskFactory::",
                                "TargetedTaskFactory<",
                                "StateModelUpdateFactory::",
                                "DawParameterUpdateFactory::",
                                "MessageThreadHold::" })
        if (function.startsWith (family))
            return true;
    return false;
}

/** A lock's path by name, and the innermost function of the plug-in's own code on it (empty when there is none). */
struct NamedPath
{
    juce::String text, innermostOwn;
};

NamedPath namePath (const std::array<void*, keptLockFrames>& frames, const juce::File& bundle)
{
    NamedPath named;
    juce::StringArray names;
    for (auto* frame : frames)
    {
        if (frame == nullptr)
            continue;
        const auto name = functionOf (frame);
        Dl_info info{};
        const bool inBundle =
            dladdr (frame, &info) != 0 && info.dli_fname != nullptr && juce::File (info.dli_fname).isAChildOf (bundle);
        if (named.innermostOwn.isEmpty() && inBundle && isThePluginsOwn (name))
            named.innermostOwn = name;
        if (! inBundle)
            break; // the host's own code from here
        names.add (name.isEmpty() ? juce::String ("?") : name.upToFirstOccurrenceOf ("(", false, false));
    }
    named.text = names.joinIntoString (" < ");
    return named;
}

class WrapperRealTimeLockTest : public ::testing::TestWithParam<Format>
{
};
} // namespace

// A host's audio thread while the host moves the plug-in's parameters as fast as automation does: each write reaches
// the plug-in on the audio thread (in the process call) and on the message thread (the edit controller or the UI
// port), and the audio side sends each change back to the message side's state, through the pooled tasks and queues
// that both threads take from and post to. No lock on the audio thread is taken in them, in steady blocks or in the
// burst's.
TEST_P (WrapperRealTimeLockTest, HostParameterBurstsTakeNoPoolOrQueueLockOnTheAudioThread)
{
    KESTRELON_SKIP_UNLESS_COUNTED();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    const auto bundle = BuiltPlugins::getBundle (GetParam());
    juce::String error;
    const auto plugin = loadPrepared (bundle, rate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    std::vector<juce::AudioProcessorParameter*> moved;
    for (auto* parameter : plugin->getParameters())
        if (parameter->isAutomatable() && ! parameter->isDiscrete() && ! parameter->isBoolean() && moved.size() < 48)
            moved.push_back (parameter);
    ASSERT_GE (moved.size(), 8u);

    CountLocks::prepare();
    // Phases of the audio thread: 0 warming up, 1 steady blocks counted, 2 burst blocks counted, 3 stop.
    std::atomic<int> phase{ 0 };
    std::atomic<int> blocksPlayed{ 0 };
    BundleLocks steady, burst;
    std::thread audio (
        [&]
        {
            const auto channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
            juce::AudioBuffer<float> block (channels, blockSize);
            juce::MidiBuffer midi;
            long long sample = 0;
            const auto begin = std::chrono::steady_clock::now();
            for (int now = phase.load(); now < 3; now = phase.load())
            {
                std::this_thread::sleep_until (
                    begin + std::chrono::microseconds ((juce::int64) ((double) sample * 1.0e6 / rate)));
                for (int i = 0; i < blockSize; ++i)
                    for (int channel = 0; channel < channels; ++channel)
                        block.setSample (channel,
                                         i,
                                         0.3f
                                             * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0
                                                                 * (double) (sample + i) / rate));
                midi.clear();
                int calls = 0;
                {
                    CountLocks count;
                    plugin->processBlock (block, midi);
                    calls = lockCalls;
                }
                if (now > 0)
                    addBundleLocks (now == 1 ? steady : burst, bundle, calls);
                sample += blockSize;
                ++blocksPlayed;
            }
        });

    const auto playFor = [&] (double seconds)
    {
        const int due = blocksPlayed.load() + (int) (seconds * rate) / blockSize;
        TestSupport::runMessageLoopUntil ([&] { return blocksPlayed.load() >= due; });
    };
    playFor (0.5);
    phase = 1;
    playFor (0.5);
    phase = 2;

    // 1.5 s of writes to every moved parameter, a round every 2 ms, the message loop turning in between.
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    for (int round = 0; juce::Time::getMillisecondCounter() < end; ++round)
    {
        for (size_t p = 0; p < moved.size(); ++p)
            moved[p]->setValue (0.25f + 0.5f * (float) ((round + (int) p) % 16) / 15.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    playFor (0.1);
    phase = 3;
    audio.join();
    plugin->releaseResources();

    // Every other lock of the plug-in's binary on the audio thread is printed, with its waits: JUCE's wrappers' own,
    // and the plug-in's outside the pools and queues (the callback lock its block re-enters, its parameter
    // listeners' relay).
    int poolLocks = 0;
    for (const auto* counted : { &steady, &burst })
    {
        const char* blocks = counted == &steady ? "steady" : "burst";
        for (const auto& [frames, path] : counted->paths)
        {
            const auto named = namePath (frames, bundle);
            if (isOfThePoolsOrQueues (named.innermostOwn))
            {
                poolLocks += path.taken;
                ADD_FAILURE() << path.taken << " lock(s), " << path.waits << " of them waiting for a held mutex, in "
                              << counted->blocks << " " << blocks << " blocks: " << named.text;
                continue;
            }
            std::printf ("other: %d lock(s), %d waiting for a held mutex, in %d %s blocks: %s\n",
                         path.taken,
                         path.waits,
                         counted->blocks,
                         blocks,
                         named.text.toRawUTF8());
        }
    }

    EXPECT_GT (burst.blocks, 500);
    std::printf ("%d steady and %d burst blocks: %d locks in the pools and queues\n",
                 steady.blocks,
                 burst.blocks,
                 poolLocks);
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          WrapperRealTimeLockTest,
                          ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& parameter) { return parameter.param == Format::vst3 ? "VST3" : "LV2"; });

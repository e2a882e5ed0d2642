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
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

// Last: it replaces the C allocator, which the headers above declare.
#include "support/ThreadAllocationCount.h"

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

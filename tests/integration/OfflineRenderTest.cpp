// A host's offline render started right after a restore, through JUCE's hosting classes.

#include "PluginLoader.h"
#include "support/BuiltPlugins.h"
#include "support/ChildRoles.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/engine/ProductTestInstance.h"

#include "document/migration/StateMigration.h"
#include "engine/ImpulseResponseSource.h"
#include "model/PluginState.h"
#include "model/ReverbFlexerState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <malloc.h>
#include <thread>

namespace OfflineRenderTestDetail
{
/** A document the product saves itself: the Reverb shown alone (its output is its wet sound only), every band
    playing the built-in hall, which its worker prepares after a load. */
juce::MemoryBlock saveWetHallDocument()
{
    ProductTestInstance product;
    auto& state = product.message();
    ProductTestInstance::showOnly (state, ReverbFlexerId);
    for (const auto band : { Defs::Band::low, Defs::Band::mid, Defs::Band::high })
        state.reverb.getBand (band)->impulseResponseFile.set (ImpulseResponseSourceFunction::standardHallName);
    juce::MemoryBlock saved;
    product.processor->getStateInformation (saved);
    return saved;
}

/** Short bursts of noise every quarter second, the same in every run. */
juce::AudioBuffer<float> makeBursts (int length, double rate)
{
    juce::AudioBuffer<float> signal (2, length);
    juce::Random random (84);
    const auto period = static_cast<int> (0.25 * rate), burst = static_cast<int> (0.01 * rate);
    for (int i = 0; i < length; ++i)
    {
        const auto value = i % period < burst ? 0.5f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f;
        signal.setSample (0, i, value);
        signal.setSample (1, i, value);
    }
    return signal;
}

double rmsOf (const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return std::sqrt (sum / (double) (audio.getNumChannels() * length));
}
/** What the child below returns once it freed its instance and ran the host's loop on. */
constexpr int freedCleanly = 7;

/** A process whose first VST3 instance restores the reverb (its latency changes once a block applied it) and is
    freed, without the host's loop having run, as soon as the plug-in told the host its new latency; the loop then
    runs on as a host's does. Returns `freedCleanly`, or another code for what did not come about. */
const TestSupport::ChildRoleRegistration freedWhileTellingLatencyRole (
    "vst3-freed-while-telling-latency",
    [] (const juce::StringArray&)
    {
        // Freed memory is overwritten, so that whatever reads the instance after it went reads rubbish at once.
        mallopt (M_PERTURB, 0xa5);
        constexpr double rate = 48000.0;
        constexpr int blockSize = 512;
        const auto document = saveWetHallDocument();
        juce::String error;
        auto plugin = PluginLoader::load (BuiltPlugins::getVst3Bundle(), rate, blockSize, error);
        if (plugin == nullptr)
            return 3;
        plugin->prepareToPlay (rate, blockSize);
        const auto latencyBefore = plugin->getLatencySamples();
        if (! PluginLoader::restoreDocument (*plugin, document, error))
            return 4;
        auto audio = makeBursts (static_cast<int> (0.25 * rate), rate);
        PluginLoader::process (*plugin, audio, blockSize);
        // The plug-in tells its host from a thread of its own; JUCE's host posts what it heard to its message loop,
        // which does not run here.
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) PluginLoader::unloadWaitMs;
        while (PluginLoader::toldLatency (*plugin) == latencyBefore && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (5);
        if (PluginLoader::toldLatency (*plugin) == latencyBefore)
            return 5;
        // Long enough on any machine for the plug-in's message thread to have passed the news to the host.
        juce::Thread::sleep (300);
        plugin->releaseResources();
        plugin.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        return freedCleanly;
    });

/** A process that prepares, plays and releases VST3 instances at several rates and block sizes without running the
    host's loop, frees each, and then runs the loop on as a host's does: the plug-in tells its host of each change from
    a thread of its own, and some of that news is still on its way when an instance goes. Returns `freedCleanly`. */
const TestSupport::ChildRoleRegistration freedAfterBlocksRole (
    "vst3-freed-after-blocks-without-the-loop",
    [] (const juce::StringArray&)
    {
        mallopt (M_PERTURB, 0xa5);
        for (const auto rate : { 44100.0, 96000.0 })
        {
            juce::String error;
            auto plugin = PluginLoader::load (BuiltPlugins::getVst3Bundle(), rate, 1, error);
            if (plugin == nullptr)
                return 3;
            for (const auto blockSize : { 1, 13, 512, 4096 })
            {
                plugin->setRateAndBufferSizeDetails (rate, blockSize);
                plugin->prepareToPlay (rate, blockSize);
                auto audio = makeBursts (blockSize * 3 + 7, rate);
                PluginLoader::process (*plugin, audio, blockSize);
                plugin->releaseResources();
            }
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        return freedCleanly;
    });
/** Every factory preset's document with its name, from the library archive a first start unpacks. */
std::vector<std::pair<juce::String, juce::MemoryBlock>> factoryDocuments()
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> documents;
    juce::ZipFile archive (juce::File (KESTRELON_SOURCE_DIR).getChildFile ("resources/library/presets.zip"));
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        if (! archive.getEntry (i)->filename.endsWith (".dat"))
            continue;
        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        if (stream == nullptr || stream->readIntoMemoryBlock (bytes) == 0)
            continue;
        juce::String error;
        const auto tree = StateMigration::readDocument (bytes.getData(), bytes.getSize(), error);
        documents.emplace_back (tree.getProperty ("ProgramName").toString(), bytes);
    }
    return documents;
}

/** Plays the audio through the plug-in on a thread of its own while this (message) thread turns the loop, as a
    host's offline render does. */
void renderWithTheLoopTurning (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    std::atomic<bool> done{ false };
    std::thread render (
        [&]
        {
            PluginLoader::process (plugin, audio, blockSize);
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    render.join();
}
} // namespace OfflineRenderTestDetail

using namespace OfflineRenderTestDetail;

// A host takes the latency its plug-in's preparation told and compensates by it from its first block: a document
// restored before the preparation, as a render does, keeps that latency through the render (a change the blocks made
// after the preparation would misalign the host's compensation until the host heard of it, and a host rendering
// offline may never take it), and the host holds what the plug-in reports after it. Every factory document, through
// the VST3, offline as the render tool plays it.
TEST (OfflineRender, EveryFactoryDocumentKeepsTheLatencyItsHostReadAtThePreparation)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto documents = factoryDocuments();
    ASSERT_GE (documents.size(), 60u);
    int latent = 0;
    for (const auto& [name, document] : documents)
    {
        SCOPED_TRACE (name);
        juce::String error;
        auto plugin = PluginLoader::load (BuiltPlugins::getVst3Bundle(), rate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (PluginLoader::restoreDocument (*plugin, document, error)) << error;
        plugin->setRateAndBufferSizeDetails (rate, blockSize);
        plugin->setNonRealtime (true);
        plugin->prepareToPlay (rate, blockSize);
        // JUCE's VST3 wrapper tells its host from the plug-in's own message thread: the host hears of what the
        // preparation told once its loop has turned, before its first block.
        TestSupport::runMessageLoopUntil (
            [&] { return plugin->getLatencySamples() == PluginLoader::toldLatency (*plugin); });
        const auto prepared = plugin->getLatencySamples();

        auto audio = makeBursts (static_cast<int> (2.0 * rate), rate);
        renderWithTheLoopTurning (*plugin, audio, blockSize);
        plugin->releaseResources();
        const auto told = PluginLoader::toldLatency (*plugin);
        EXPECT_EQ (prepared, told)
            << "the latency the host read at the preparation, and the plug-in's after the render";
        TestSupport::runMessageLoopUntil ([&] { return plugin->getLatencySamples() == told; });
        EXPECT_EQ (plugin->getLatencySamples(), told) << "the host's latency after the render";
        latent += told > 0 ? 1 : 0;
    }
    EXPECT_GT (latent, 0) << "no factory document has a latency";
}

// The render tool frees its instance once its host heard the latency the plug-in told; a render of "Init" (16 samples
// of latency) on a 16 s input ends within a bound the wait's 20 s guard would exceed, every time.
TEST (OfflineRender, TheRenderToolEndsOnceItsHostHeardThePluginsLatency)
{
    const TestSupport::ScratchFolder scratch ("kestrelon-render-latency");
    const auto input = scratch.folder.getChildFile ("input.wav");
    const auto preset = scratch.folder.getChildFile ("Init");
    {
        juce::AudioBuffer<float> audio = makeBursts (16 * 48000, 48000.0);
        std::unique_ptr<juce::OutputStream> stream (input.createOutputStream().release());
        ASSERT_NE (stream, nullptr);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
    const auto documents = factoryDocuments();
    const auto init =
        std::find_if (documents.begin(), documents.end(), [] (const auto& d) { return d.first == "Init"; });
    ASSERT_NE (init, documents.end());
    ASSERT_TRUE (preset.replaceWithData (init->second.getData(), init->second.getSize()));

    constexpr int boundMs = PluginLoader::unloadWaitMs / 2;
    for (int take = 0; take < 4; ++take)
    {
        SCOPED_TRACE (take);
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::StringArray{ KESTRELON_RENDER_TOOL,
                                                    "--preset",
                                                    preset.getFullPathName(),
                                                    BuiltPlugins::getVst3Bundle().getFullPathName(),
                                                    input.getFullPathName(),
                                                    scratch.folder.getChildFile ("output.wav").getFullPathName() }));
        const auto finished = tool.waitForProcessToFinish (boundMs);
        if (! finished)
            tool.kill();
        EXPECT_TRUE (finished) << "the render did not end within " << boundMs << " ms";
        EXPECT_EQ (static_cast<int> (tool.getExitCode()), 0) << tool.readAllProcessOutput();
    }
}

// The host restores a project whose only sound is a reverb and exports it at once, offline: its render thread asks
// for blocks while the message loop runs, as the worker's response is still being prepared. Every block must already
// play the restored reverb: the first second is wet, never the zeros of a reverb without its response.
TEST (OfflineRender, AWetReverbRestoredJustBeforeAnOfflineRenderIsHeardFromTheFirstBlock)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto document = saveWetHallDocument();
    ASSERT_GT (document.getSize(), 0u);

    juce::String error;
    auto plugin = PluginLoader::load (BuiltPlugins::getVst3Bundle(), rate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (rate, blockSize);
    ASSERT_TRUE (PluginLoader::restoreDocument (*plugin, document, error)) << error;

    auto audio = makeBursts (static_cast<int> (2.0 * rate), rate);
    const auto dry = audio;
    std::atomic<bool> rendered{ false };
    std::thread render (
        [&]
        {
            PluginLoader::process (*plugin, audio, blockSize);
            rendered = true;
        });
    const bool finished = TestSupport::runMessageLoopUntil ([&] { return rendered.load(); });
    render.join();
    plugin->releaseResources();
    ASSERT_TRUE (finished);

    // Each of the first four quarter seconds: a burst and its hall, well above the silence of a missing response
    // and unlike the dry bursts.
    const auto quarter = static_cast<int> (0.25 * rate);
    for (int part = 0; part < 4; ++part)
    {
        SCOPED_TRACE (testing::Message() << "quarter second " << part);
        const auto wet = rmsOf (audio, part * quarter, quarter);
        EXPECT_GT (juce::Decibels::gainToDecibels (wet, -200.0), -50.0) << "the reverb is silent";
        juce::AudioBuffer<float> difference (audio);
        for (int c = 0; c < 2; ++c)
            difference.addFrom (c, 0, dry, c, 0, dry.getNumSamples(), -1.0f);
        EXPECT_GT (rmsOf (difference, part * quarter, quarter), 0.1 * rmsOf (dry, part * quarter, quarter))
            << "the output is the dry input";
    }
}

// A host frees an instance right after the plug-in told it of a new latency (here the reverb's, just restored), before
// its loop delivered the news, and goes on running: nothing of the instance is read after it went.
TEST (OfflineRender, AnInstanceFreedWhileItsLatencyNewsIsOnItsWayLeavesNothingForTheHostsLoop)
{
    juce::ChildProcess child;
    ASSERT_TRUE (TestSupport::startChildRole (child, "vst3-freed-while-telling-latency", {}));
    ASSERT_TRUE (child.waitForProcessToFinish (PluginLoader::unloadWaitMs * 3));
    EXPECT_EQ (static_cast<int> (child.getExitCode()), freedCleanly)
        << "the host's loop met the freed instance (3: not loaded, 4: not restored, 5: no latency told)\n"
        << child.readAllProcessOutput();
}

// A host prepares and plays instances and frees them without its loop having run meanwhile, then runs on: nothing of
// a freed instance is read when the news the plug-in told it arrives.
TEST (OfflineRender, InstancesFreedBeforeTheHostsLoopRanLeaveNothingForIt)
{
    juce::ChildProcess child;
    ASSERT_TRUE (TestSupport::startChildRole (child, "vst3-freed-after-blocks-without-the-loop", {}));
    ASSERT_TRUE (child.waitForProcessToFinish (PluginLoader::unloadWaitMs * 3));
    EXPECT_EQ (static_cast<int> (child.getExitCode()), freedCleanly)
        << "the host's loop met a freed instance (3: not loaded)\n" << child.readAllProcessOutput();
}

// Times the waits the product promises to keep short, which the tests only keep from becoming a fault: a state call
// (save, restore, program rename) from a host thread within 100 ms while the message thread is busy, under the LV2
// and the VST3 wrapper; the message thread waiting at most 50 ms for a library whose connection the sync worker
// holds; a take-down within 1 s while a web worker of the instance waits for a name lookup of 25 s (in a network
// and mount namespace of the benchmark's own, where the system gives one); and the message thread's share of picking
// a user's 95 MB noise file (the editor freezes while it lasts), beside the time until the band has it. Prints the
// median and the slowest of each, in milliseconds of wall time, beside the machine's load average. Runs in a private
// home: nothing of the user's is read or written.

#include "../tools/ToolUsage.h"
#include "core/MemoryPreferenceStore.h"
#include "core/Worker.h"
#include "engine/AudioProcessor.h"
#include "engine/KestrelonContext.h"
#include "engine/KestrelonFilePathProvider.h"
#include "engine/NoiseDefinitionLoader.h"
#include "model/PluginState.h"
#include "engine/ProductFactory.h"
#include "library/DatabaseInitializer.h"
#include "library/database/Database.h"
#include "library/database/DatabaseRows.h"
#include "library/database/LibraryTables.h"
#include "library/filter/DatabaseTableFilter.h"
#include "library/sync/UpdateCheck.h"

#include "library/SlowNameService.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr const char* latencyIsolatedVariable = "KESTRELON_BENCHMARK_ISOLATED_NETWORK";

/** The product with its preferences in a store of the benchmark's own, set before the instance is built. */
class LatencyBenchmarkFactory : public ProductFactory
{
public:
    explicit LatencyBenchmarkFactory (std::shared_ptr<MemoryPreferenceStore> store)
        : m_store (std::move (store))
    {
    }

    std::shared_ptr<AbstractPreferenceStore> getPreferenceStore() override { return m_store; }

private:
    std::shared_ptr<MemoryPreferenceStore> m_store;
};

std::unique_ptr<AudioProcessor> makeInstance (const juce::String& serviceAddress = {})
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    if (serviceAddress.isNotEmpty())
        store->setValue (ProductFactory::makeProductInfo().productIdentifier, "ServiceAddress", serviceAddress);
    auto instance = std::make_unique<AudioProcessor> (std::make_unique<LatencyBenchmarkFactory> (store));
    instance->prepareToPlay (48000.0, 512);
    return instance;
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until `done` holds (at most `timeoutMs`). */
template <class Done>
void runMessageLoopUntil (Done&& done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        runMessageLoopFor (5);
}

template <class Call>
double millisecondsOf (Call&& call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

double loadAverage()
{
    double load = 0.0;
    return ::getloadavg (&load, 1) == 1 ? load : -1.0;
}

/** Prints the median and the slowest of the times, and the promise when there is one (`promisedMs` above 0). */
void report (const char* what, std::vector<double> ms, double promisedMs = 0.0)
{
    if (ms.empty())
        return;
    std::sort (ms.begin(), ms.end());
    std::printf ("  %-58s median %8.2f ms, slowest %8.2f ms", what, ms[ms.size() / 2], ms.back());
    if (promisedMs > 0.0)
        std::printf (" (promised: within %.0f ms)", promisedMs);
    std::printf ("\n");
    std::fflush (stdout);
}

/** The wrapper type JUCE's client sets for the processors it builds. */
struct LatencyLoadedAs
{
    explicit LatencyLoadedAs (juce::AudioProcessor::WrapperType type)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
    ~LatencyLoadedAs()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }
};

/** Save, restore and rename from a host thread while the message thread runs a host's job of 300 ms. */
void measureStateCalls (int runs)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
    {
        const LatencyLoadedAs loadedAs (wrapper);
        auto instance = makeInstance();
        std::mt19937 random (7);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        juce::MemoryBlock document;
        for (auto* parameter : instance->getParameters())
            parameter->setValue (value (random));
        runMessageLoopFor (200);
        instance->getStateInformation (document);

        std::vector<double> saves, restores, renames;
        for (int run = 0; run < runs; ++run)
        {
            std::atomic<bool> busy{ false }, done{ false };
            juce::MessageManager::callAsync (
                [&busy]
                {
                    busy = true;
                    std::this_thread::sleep_for (std::chrono::milliseconds (300));
                });
            double save = 0.0, restore = 0.0, rename = 0.0;
            std::thread host (
                [&]
                {
                    while (! busy.load())
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    juce::MemoryBlock saved;
                    save = millisecondsOf ([&] { instance->getStateInformation (saved); });
                    restore = millisecondsOf (
                        [&] { instance->setStateInformation (document.getData(), (int) document.getSize()); });
                    rename = millisecondsOf ([&] { instance->changeProgramName (0, "Run " + juce::String (run)); });
                    done = true;
                });
            runMessageLoopUntil ([&] { return done.load(); });
            host.join();
            // The restore and the rename land on the message side before the next run.
            runMessageLoopFor (150);
            saves.push_back (save);
            restores.push_back (restore);
            renames.push_back (rename);
        }
        const juce::String name = juce::AudioProcessor::getWrapperTypeDescription (wrapper);
        std::printf ("State calls from a host thread beside a busy message thread, %s (load %.1f):\n",
                     name.toRawUTF8(),
                     loadAverage());
        report ("save (getStateInformation)", saves, 100.0);
        report ("restore (setStateInformation)", restores, 100.0);
        report ("program rename (changeProgramName)", renames, 100.0);
    }
}

/** The message thread's short-wait read of the presets while the library is held. */
void measureLibraryWaits (int runs)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("latency.db");
    ServiceProvider services;
    DatabaseInitializer initializer (services, file);
    auto& database = initializer.getDatabase();
    DatabaseTableView<Preset> presets (database);
    int refused = 0;
    const auto readShortly = [&]
    {
        const Database::ShortWaits shortWaits (database);
        return millisecondsOf (
            [&]
            {
                if (RowsCollector<Preset>::collect (presets, DatabaseBasicFilterFactory::noFilter()).isError())
                    ++refused;
            });
    };

    std::vector<double> free, heldConnection;
    for (int run = 0; run < runs; ++run)
        free.push_back (readShortly());
    const int refusedFree = refused;
    for (int run = 0; run < runs; ++run)
    {
        // The instance's sync worker in a long transaction holds the connection.
        std::atomic<bool> holding{ false }, release{ false };
        std::thread worker (
            [&]
            {
                const std::lock_guard<std::recursive_timed_mutex> lock (database.getLock());
                holding = true;
                while (! release)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            });
        while (! holding)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        heldConnection.push_back (readShortly());
        release = true;
        worker.join();
    }
    std::printf ("The message thread's read of the library, with a short wait (load %.1f; reads given up as busy: "
                 "%d and %d of %d):\n",
                 loadAverage(),
                 refusedFree,
                 refused - refusedFree,
                 runs);
    report ("library free", free, 50.0);
    report ("connection held by the sync worker", heldConnection, 50.0);
}

/** Inside the namespaces: takes instances down while their update check waits for a 25 s name lookup. */
int measureTakeDownBesideASlowLookup (int runs)
{
    TestSupport::ScratchFolder scratch;
    const juce::String resolvConf = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
    IsolatedNetwork::enter (resolvConf, scratch);
    if (juce::File ("/etc/resolv.conf").loadFileAsString() != resolvConf)
    {
        std::printf ("  (skipped: the isolated network could not be set up)\n");
        return 0;
    }
    constexpr int lookupMs = 25000;
    SlowNameServer names (lookupMs);
    std::vector<double> took;
    for (int run = 0; run < runs; ++run)
    {
        auto instance = makeInstance ("http://library.kestrelon.test:8/");
        const int asked = names.questions();
        instance->getProductFactory().getService<UpdateCheck> (ServiceDomain::shared)->startOnce();
        runMessageLoopUntil ([&] { return names.questions() > asked; }, 10000);
        runMessageLoopFor (300);
        took.push_back (millisecondsOf ([&] { instance.reset(); }));
        runMessageLoopFor (100);
        WorkerHandler::releaseParkedWorkers();
    }
    std::printf ("A take-down while the update check waits for a %d ms name lookup (load %.1f):\n",
                 lookupMs,
                 loadAverage());
    report ("take-down (destructor from the host's thread)", took, 1000.0);
    return 0;
}

/** Runs this program again inside a user, mount and network namespace of its own for the take-down case. */
void measureTakeDownInIsolation (int runs)
{
    juce::ChildProcess child;
    const juce::StringArray command{
        "unshare",
        "--user",
        "--map-root-user",
        "--mount",
        "--net",
        "--",
        "env",
        juce::String (IsolatedNetwork::insideVariable) + "=1",
        juce::String (latencyIsolatedVariable) + "=1",
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--runs",
        juce::String (runs)
    };
    if (! child.start (command) || ! child.waitForProcessToFinish (600000) || child.getExitCode() != 0)
    {
        std::printf ("A take-down beside a slow name lookup: skipped (this system gives no network namespace: "
                     "unshare --user --net)\n%s",
                     child.readAllProcessOutput().toRawUTF8());
        return;
    }
    // Without the machine's sound devices in the namespace, ALSA's MIDI lookup complains on every start.
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
        if (line.isNotEmpty() && ! line.startsWith ("ALSA lib "))
            lines.add (line);
    std::printf ("%s\n", lines.joinIntoString ("\n").toRawUTF8());
}

/** A user's 95 MB noise picked in one band, as the editor's menu sets it: the message thread's time in the pick, and
    the time until the band's new definition is on the message side (decoded, handed over). The file is touched
    before each pick, so that every pick reads it as a changed file. */
void measureNoisePicks (int runs)
{
    const juce::File folder (KestrelonFilePathProvider::userContentFolder ("Kestrelon 3 User Noises"));
    folder.createDirectory();
    const auto file = folder.getChildFile ("Long Field Recording.wav");
    {
        // 95 MB of stereo 16-bit noise at 48 kHz (about 8 minutes 15 seconds).
        constexpr int chunk = 48000;
        constexpr int chunks = 495;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream != nullptr ? wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0) : nullptr);
        if (writer == nullptr)
        {
            std::printf ("A user noise pick: skipped (the noise file could not be written)\n");
            return;
        }
        stream.release();
        juce::AudioBuffer<float> samples (2, chunk);
        juce::Random random (95);
        for (int c = 0; c < chunks; ++c)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < chunk; ++i)
                    samples.setSample (channel, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
            writer->writeFromAudioSampleBuffer (samples, 0, chunk);
        }
    }

    auto instance = makeInstance();
    auto& context = *instance->getServiceProvider().getService<KestrelonContext> (ServiceDomain::shared);
    context.getNoiseFiles().rescanFiles();
    auto& band = *static_cast<PluginState&> (*instance->getReferences().messageState).noise.getBand (Defs::Band::mid);
    const auto edit = StateUpdateContext::make (StateUpdateContext::userEdit);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    std::vector<double> picks, arrivals;
    for (int run = 0; run < runs; ++run)
    {
        band.file.set (NoiseDefinitionLoader::whiteName, edit);
        instance->processBlock (block, midi); // the audio side lets the previous definition go
        runMessageLoopFor (50);
        file.setLastModificationTime (juce::Time (1700000000000LL + run * 1000LL));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        band.file.set (":custom/" + file.getFileName(), edit);
        picks.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        const auto arrived = [&]
        {
            const auto& definition = band.noiseDefinition.getValue();
            return definition != nullptr && definition->getSamples() != nullptr && ! context.isPreparingFiles();
        };
        runMessageLoopUntil (arrived);
        arrivals.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        if (! arrived())
        {
            std::printf ("A user noise pick: the file never reached the band\n");
            return;
        }
    }
    std::printf ("A user's %.1f MB noise picked in a band (load %.1f):\n", (double) file.getSize() / 1.0e6, loadAverage());
    report ("the message thread in the pick", picks);
    report ("until the band has its definition", arrivals);
    file.deleteFile();
}

/** A home of the benchmark's own, removed at exit: the instances' library and folders go there. */
struct LatencyPrivateHome
{
    LatencyPrivateHome()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("kestrelon-latency-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
        {
            folder = juce::File (pattern);
            ::setenv ("HOME", pattern.c_str(), 1);
            ::unsetenv ("XDG_CONFIG_HOME");
            ::unsetenv ("XDG_DATA_HOME");
        }
    }
    ~LatencyPrivateHome()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }
    juce::File folder;
};
} // namespace

static int benchmarkMain (int argc, char** argv)
{
    static const char* const usage =
        "usage: kestrelon_latency_benchmark [--runs N]\n"
        "Times a host thread's state calls beside a busy message thread (promised: 100 ms), the message thread's\n"
        "reads of a held library (50 ms), a take-down beside a slow name lookup (1 s), N runs each (default 20),\n"
        "and the message thread's share of picking a 95 MB user noise, at most 10 runs.\n";
    static const char* const known[] = { "--runs", nullptr };
    if (const auto answered = ToolUsage::check (argc, argv, usage, known); answered >= 0)
        return answered;
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--runs")
        {
            if (! ToolUsage::readInteger (argv[i + 1], 1, 1000000, runs))
                return ToolUsage::print (usage, false);
        }
    for (int i = 1; i < argc; ++i)
        if (! ToolUsage::isOption (argv[i]) && (i == 1 || juce::String (argv[i - 1]) != "--runs"))
            return ToolUsage::print (usage, false);

    const bool isolated = std::getenv (latencyIsolatedVariable) != nullptr;
    std::unique_ptr<LatencyPrivateHome> home;
    if (! isolated)
        home = std::make_unique<LatencyPrivateHome>();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (isolated)
        return measureTakeDownBesideASlowLookup (runs);

    measureStateCalls (runs);
    measureLibraryWaits (runs);
    measureNoisePicks (std::min (runs, 10));
    measureTakeDownInIsolation (runs);
    return 0;
}

// What the benchmark printed is its result: a line that did not reach standard output (a full disk, a closed pipe)
// fails the run.
int main (int argc, char** argv)
{
    return ToolUsage::finish ("kestrelon_latency_benchmark", benchmarkMain (argc, argv));
}

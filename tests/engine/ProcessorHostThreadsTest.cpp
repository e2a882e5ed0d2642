#include "core/MessageThreadHold.h"
#include "document/DocumentBytes.h"
#include "document/PluginStateTransmitter.h"
#include "engine/DawParameterHandler.h"
#include "model/FlexerSectionState.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "tables/DocumentKeys.h"
#include "wave/WaveStateModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
/** How long a host's side of a call waits for the host's lock before it gives up: a host thread's call that waited
    for the message thread standing there would take that long. Stretched in a sanitized run, where a host thread
    that builds and takes down an instance while it holds the lock (3.4 s and 0.4 s in the thread build at a load
    of 25) would otherwise outlast it. */
constexpr int hostPatienceMs = 3000;

std::chrono::milliseconds stretchedHostPatience()
{
    return std::chrono::milliseconds ((int) (hostPatienceMs * TestSupport::timeLimitScale()));
}

/** A host's side of the plug-in's callbacks: each takes the host's own lock, as a host guards its parameter model.
    A callback that has not got it after `patience` gives up, and so does every later one. */
struct LockingHostListener final : juce::AudioProcessorListener
{
    explicit LockingHostListener (std::timed_mutex& hostLock,
                                  std::chrono::milliseconds patienceToWait = stretchedHostPatience())
        : lock (hostLock)
        , patience (patienceToWait)
    {
    }

    void take()
    {
        // Tried until a deadline rather than with a timed lock, whose clock-based wait the thread sanitizer cannot
        // follow (it then reports the unlock as one of a mutex nobody holds).
        ++waiting;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (! lock.try_lock())
        {
            if (timedOut.load() > 0 || std::chrono::steady_clock::now() >= deadline)
            {
                ++timedOut;
                return;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        ++taken;
        lock.unlock();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { take(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { take(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { take(); }

    std::timed_mutex& lock;
    const std::chrono::milliseconds patience;
    std::atomic<int> taken{ 0 };
    std::atomic<int> timedOut{ 0 };
    /** How many takes began, done or not. */
    std::atomic<int> waiting{ 0 };
};

/** One long job on the message thread, longer than any host call used to wait for it; the test runs the message
    loop, and a host thread starts its call once the job has begun. The job ends when its time is up, or earlier
    when the host thread, its calls made, releases it: a call that waited for the job could not have returned before
    the job's full time. */
struct BusyMessageThread
{
    explicit BusyMessageThread (int milliseconds)
    {
        juce::MessageManager::callAsync (
            [this, milliseconds]
            {
                started = true;
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    releasedOrOver.wait_for (lock,
                                             std::chrono::milliseconds (milliseconds),
                                             [this] { return released; });
                }
                ended = true;
            });
    }

    void waitUntilStarted() const
    {
        while (! started.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /** Ends the job now, if it still runs. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            released = true;
        }
        releasedOrOver.notify_all();
    }

    std::atomic<bool> started{ false };
    std::atomic<bool> ended{ false };

private:
    std::mutex mutex;
    std::condition_variable releasedOrOver;
    bool released = false;
};

/** Counts the values a processor tells its host, while it lives. */
struct ParameterChangeCounter final : juce::AudioProcessorListener
{
    explicit ParameterChangeCounter (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        processor.addListener (this);
    }
    ~ParameterChangeCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::atomic<int> changes{ 0 };
};

std::vector<float> hostValues (const juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** How many host values differ from the expected ones. */
int countDifferences (const std::vector<float>& actual, const std::vector<float>& expected)
{
    EXPECT_EQ (actual.size(), expected.size());
    int differences = 0;
    for (size_t i = 0; i < std::min (actual.size(), expected.size()); ++i)
        if (std::abs (actual[i] - expected[i]) > 1.0e-6f)
            ++differences;
    return differences;
}

std::vector<float> valuesAfterRestoring (const juce::MemoryBlock& document)
{
    ProductTestInstance fresh;
    fresh.processor->setStateInformation (document.getData(), (int) document.getSize());
    return hostValues (*fresh.processor);
}

/** A saved document as a tree, its save time left out; an invalid tree when the bytes are no packed document. */
juce::ValueTree documentWithoutTimestamp (const juce::MemoryBlock& bytes)
{
    const auto tagLength = std::strlen (DocumentKeys::zipTag) + 1;
    if (bytes.getSize() <= tagLength || std::memcmp (bytes.getData(), DocumentKeys::zipTag, tagLength) != 0)
        return {};
    juce::MemoryBlock unpacked;
    if (DocumentBytes::inflateZlib (static_cast<const char*> (bytes.getData()) + tagLength,
                                    bytes.getSize() - tagLength,
                                    64 << 20,
                                    unpacked)
        != DocumentBytes::InflateOutcome::ok)
        return {};
    auto tree = juce::ValueTree::readFromData (unpacked.getData(), unpacked.getSize());
    tree.removeProperty ("timestamp", nullptr);
    return tree;
}

/** Draws a square wave into a user wave slot (the user's own edit on the message side). */
void drawSquareWave (UserWaveStateModel& user)
{
    WaveStateModel square;
    square.setPointValues ({ { 0, 1.0f, WavePoint::hard },
                             { 4095, 1.0f, WavePoint::hard },
                             { 4096, -1.0f, WavePoint::hard },
                             { 8191, -1.0f, WavePoint::hard } });
    StateUpdateContext context;
    user.waveStateModel.getCurrentModifier()->assign (square, context);
}

/** A document in which every host parameter has a value of its own. */
juce::MemoryBlock documentWithRandomHostValues (unsigned seed)
{
    juce::MemoryBlock document;
    ProductTestInstance source;
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (auto* parameter : source.processor->getParameters())
        parameter->setValue (value (random));
    source.processor->getStateInformation (document);
    return document;
}

/** What a save, restore, rename, program-name, preparation, construction or take-down call from a host thread is
    allowed beyond its own work, whatever the message thread does meanwhile: far less than a wait for the message
    thread, whatever the machine's load (the product's own figure for state calls, 100 ms, is the latency
    benchmark's). */
const double hostThreadCallBoundMs = TestSupport::faultSeparatingBoundMs (hostPatienceMs);

using TestSupport::millisecondsOf;

/** Lets the timer's work and a few blocks bring both sides level. */
void settle (ProductTestInstance& instance)
{
    for (int i = 0; i < 4; ++i)
    {
        instance.run (512);
        TestSupport::runMessageLoopUntil ([] { return false; }, 60);
    }
}

/** Builds processors on this thread as the given JUCE wrapper does, while it lives (the wrapper's type is the
    process's, the type of the next processor the constructing thread's). */
struct LoadedAs
{
    explicit LoadedAs (juce::AudioProcessor::WrapperType type)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }
    ~LoadedAs()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    }

    const juce::AudioProcessor::WrapperType previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
};

/** How JUCE's VST3 wrapper passes a latency change on to the host (restartComponent): at once on the message thread,
    from any other thread through a posted update whose callback calls the host on the message thread, with nothing
    of the plug-in's on its stack. The host's side takes the host's lock and then reads the latency. */
struct Vst3LatencyRestarter final : juce::AudioProcessorListener, private juce::AsyncUpdater
{
    Vst3LatencyRestarter (juce::AudioProcessor& processorToWatch, LockingHostListener& hostSide)
        : processor (processorToWatch)
        , host (hostSide)
    {
        processor.addListener (this);
    }

    ~Vst3LatencyRestarter() override
    {
        processor.removeListener (this);
        cancelPendingUpdate();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;
        if (juce::MessageManager::existsAndIsCurrentThread())
            restartComponent();
        else
        {
            ++posted;
            triggerAsyncUpdate();
        }
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void handleAsyncUpdate() override { restartComponent(); }

    void restartComponent()
    {
        insidePluginsCall = MessageThreadHold::getMillisecondsInsideHostCall() >= 0;
        host.take();
        hostLatency = processor.getLatencySamples();
    }

    juce::AudioProcessor& processor;
    LockingHostListener& host;
    /** Updates posted from a thread other than the message thread. */
    std::atomic<int> posted{ 0 };
    /** The latency the host read last; -1: none yet. */
    std::atomic<int> hostLatency{ -1 };
    /** Whether the last call into the host stood inside a marked call of the plug-in's. */
    std::atomic<bool> insidePluginsCall{ false };
};

/** Runs blocks on a thread of their own, as a host's audio thread does. */
void runOnAudioThread (ProductTestInstance& instance, int blocks)
{
    std::thread audio (
        [&]
        {
            for (int i = 0; i < blocks; ++i)
                instance.run (512);
        });
    audio.join();
}
} // namespace

TEST (ProcessorHostThreads, APrepareCallFromAHostThreadThatHoldsTheHostsLockNeverWaitsForTheMessageThread)
{
    // The host thread holds its lock around the call; meanwhile the user edits on the message thread, whose report
    // to the host waits for that lock. Waiting for the message thread in the call would hold both forever.
    ProductTestInstance instance;
    std::timed_mutex hostLock;
    LockingHostListener host (hostLock);
    instance.processor->addListener (&host);

    std::atomic<bool> holding{ false };
    std::atomic<double> prepareMs{ -1.0 };
    std::thread hostThread (
        [&]
        {
            const std::lock_guard<std::timed_mutex> guard (hostLock);
            holding = true;
            const auto start = std::chrono::steady_clock::now();
            // The rate and size it has: a preparation with nothing to resize, as hosts repeat it on every activation.
            instance.processor->prepareToPlay (48000.0, 512);
            prepareMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        });
    while (! holding)
        std::this_thread::yield();

    instance.message().masterMix.set (0.3f, StateUpdateContext::make (StateUpdateContext::userEdit));
    const int takenByEdit = host.taken.load();

    // Lets a call that waits for the message thread finish, so a failure ends instead of hanging.
    TestSupport::runMessageLoopUntil ([&] { return prepareMs.load() >= 0.0; });
    hostThread.join();
    instance.processor->removeListener (&host);

    EXPECT_LT (prepareMs.load(), hostThreadCallBoundMs);
    EXPECT_EQ (host.timedOut.load(), 0) << "the edit's host callback got the host's lock";
    EXPECT_GT (takenByEdit, 0) << "the edit reached the host";
}

// A host thread saves and restores while the user's edit waits inside a host callback for the host's lock, which
// that thread holds: neither call waits for the message thread, the edit completes once the host lets it, and the
// restore the message thread could not take at once lands there afterwards.
TEST (ProcessorHostThreads, StateCallsFromAHostThreadThatHoldsTheHostsLockNeverWaitForTheMessageThread)
{
    ProductTestInstance instance;
    instance.message().masterMix.set (0.7f, StateUpdateContext::make (StateUpdateContext::userEdit));
    juce::MemoryBlock document;
    instance.processor->getStateInformation (document);
    instance.message().masterMix.set (0.5f, StateUpdateContext::make (StateUpdateContext::userEdit));

    std::timed_mutex hostLock;
    LockingHostListener host (hostLock);
    instance.processor->addListener (&host);

    std::atomic<bool> holding{ false }, done{ false };
    std::atomic<double> saveMs{ -1.0 }, restoreMs{ -1.0 };
    juce::MemoryBlock saved;
    std::thread hostThread (
        [&]
        {
            const std::lock_guard<std::timed_mutex> guard (hostLock);
            holding = true;
            // The calls come while the edit's report stands inside the host's callback.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
            while (MessageThreadHold::getMillisecondsInsideHostCall() < 0
                   && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            auto callStart = std::chrono::steady_clock::now();
            instance.processor->getStateInformation (saved);
            saveMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - callStart).count();
            callStart = std::chrono::steady_clock::now();
            instance.processor->setStateInformation (document.getData(), (int) document.getSize());
            restoreMs =
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - callStart).count();
            done = true;
        });
    while (! holding)
        std::this_thread::yield();

    instance.message().masterMix.set (0.3f, StateUpdateContext::make (StateUpdateContext::userEdit));
    const int takenByEdit = host.taken.load();

    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    hostThread.join();
    EXPECT_TRUE (TestSupport::runMessageLoopUntil (
        [&] { return std::abs (instance.message().masterMix.getValue() - 0.7f) < 1.0e-6f; }))
        << "the restore landed on the message side";
    instance.processor->removeListener (&host);

    // A wait for the message thread would last until the edit's callback gives up on the host's lock after 3 s.
    EXPECT_LT (saveMs.load(), hostThreadCallBoundMs);
    EXPECT_LT (restoreMs.load(), hostThreadCallBoundMs);
    EXPECT_GT (saved.getSize(), 0u);
    EXPECT_EQ (host.timedOut.load(), 0) << "the edit's host callback got the host's lock";
    EXPECT_GT (takenByEdit, 0) << "the edit reached the host";
}

// A save needs no message thread: the document comes from the audio side. It must be the document the message side
// would write, for a state that differs from the defaults everywhere a user or host reaches.
TEST (ProcessorHostThreads, ASaveWritesTheDocumentTheMessageSideHolds)
{
    ProductTestInstance instance;
    auto& state = instance.message();
    std::mt19937 random (11);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (auto* parameter : instance.processor->getParameters())
        parameter->setValue (value (random));
    settle (instance);

    // Another module order, a user wave drawn and targeted, the program renamed by the user and then by the host.
    const auto first = state.moduleSlots.get (0).getValue();
    state.moduleSlots.get (0).set (state.moduleSlots.get (5).getValue());
    state.moduleSlots.get (5).set (first);
    drawSquareWave (state.userWaves.get (2));
    state.userWaves.get (2).targetedWaveStatus.set ({ VolumeFlexerId, 0, Defs::Band::mid });
    state.getMetaData().programName.set ("Night Drive");
    settle (instance);
    instance.processor->changeProgramName (0, "Night Drive 2");
    settle (instance);

    // Still on their way: a user edit and host writes that no drain has applied yet. (Band mixes: a write into a
    // linked section reaches the other bands through the audio side, so the message side lacked it until the next
    // tick, and the document it wrote then was the stale one.)
    state.masterMix.set (0.25f);
    int written = 0;
    for (auto* parameter : instance.processor->getParameters())
        if (written < 8 && parameter->getName (64).endsWith (" Mix") && parameter->getName (64) != "Master Mix")
        {
            parameter->setValue (value (random));
            ++written;
        }

    // The message side's document as saves wrote it until now: host values in flight written into its tree first.
    auto* handler = instance.processor->getServiceProvider().findService<DawParameterHandler> (ServiceDomain::audio);
    auto* transmitter = instance.processor->getReferences().stateTransmitter;
    ASSERT_NE (handler, nullptr);
    ASSERT_NE (transmitter, nullptr);
    handler->writeHostValuesToMessageState();
    juce::MemoryBlock fromMessageSide;
    transmitter->writeLiveState (state, fromMessageSide, 0);

    juce::MemoryBlock saved;
    instance.processor->getStateInformation (saved);

    const auto expected = documentWithoutTimestamp (fromMessageSide);
    const auto actual = documentWithoutTimestamp (saved);
    ASSERT_TRUE (expected.isValid());
    ASSERT_TRUE (actual.isValid());
    EXPECT_EQ (actual.getProperty ("ProgramName").toString(), "Night Drive 2");
    EXPECT_TRUE (actual.isEquivalentTo (expected)) << "saved:\n"
                                                   << actual.toXmlString() << "\nmessage side:\n"
                                                   << expected.toXmlString();
}

// While the message thread is busy, a host thread's restore returns at once and is done as far as the host can see:
// the host values read right after it, and the document saved right after it, hold the restored values, none old;
// the message side takes the document once it is free, and tells the host of every value it changed, except under
// VST3: that host reads every value back after its restore (JUCE's wrapper does it in `setComponentState`, from the
// host thread), so a value told again from the message thread would reach it as an edit, written into the wrapper's
// controller beside that read.
TEST (ProcessorHostThreads, ARestoreFromAHostThreadBesideABusyMessageThreadReturnsAtOnceAndIsDoneForTheHost)
{
    const auto document = documentWithRandomHostValues (5);
    const auto expected = valuesAfterRestoring (document);

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
    {
        const bool vst3 = wrapper == juce::AudioProcessor::wrapperType_VST3;
        SCOPED_TRACE (vst3 ? "VST3" : "LV2");
        const LoadedAs loadedAs (wrapper);
        ProductTestInstance instance;
        const auto changed = countDifferences (hostValues (*instance.processor), expected);
        ASSERT_GT (changed, 100) << "the document changes values";
        ParameterChangeCounter host (*instance.processor);

        // Busy for twice the bound: a restore that waited for it would take that long.
        BusyMessageThread busy (hostPatienceMs);
        std::atomic<bool> busyWhenRestored{ false }, done{ false };
        std::atomic<double> restoreMs{ -1.0 };
        std::vector<float> readBack;
        juce::MemoryBlock saved;
        std::thread hostThread (
            [&]
            {
                busy.waitUntilStarted();
                restoreMs = millisecondsOf (
                    [&] { instance.processor->setStateInformation (document.getData(), (int) document.getSize()); });
                busyWhenRestored = ! busy.ended.load();
                readBack = hostValues (*instance.processor);
                instance.processor->getStateInformation (saved);
                busy.release();
                done = true;
            });
        TestSupport::runMessageLoopUntil ([&] { return done.load(); });
        hostThread.join();
        std::cout << (vst3 ? "VST3" : "LV2") << ": restore beside a busy message thread: " << restoreMs.load()
                  << " ms\n";

        EXPECT_TRUE (busyWhenRestored.load()) << "the restore waited for the busy message thread";
        EXPECT_LT (restoreMs.load(), hostThreadCallBoundMs);
        EXPECT_EQ (countDifferences (readBack, expected), 0) << "host values read right after the restore";
        EXPECT_EQ (countDifferences (valuesAfterRestoring (saved), expected), 0) << "document saved right after it";

        // Once free, the message side hands the document over: both trees and the host hold it.
        settle (instance);
        EXPECT_EQ (countDifferences (hostValues (*instance.processor), expected), 0);
        juce::MemoryBlock later;
        instance.processor->getStateInformation (later);
        EXPECT_EQ (countDifferences (valuesAfterRestoring (later), expected), 0) << "saved after the hand-over";
        EXPECT_EQ (instance.message().masterMix.getValue(), instance.audio().masterMix.getValue());
        if (vst3)
            EXPECT_EQ (host.changes.load(), 0) << "restored values told to a host that reads them back";
        else
            EXPECT_GE (host.changes.load(), changed) << "the host was not told of every restored value";
    }
}

// JUCE walks the processor's listener list without its lock when a value is reported, and the tick that hands a
// restore over reports every restored value from the message thread. A host thread that holds the host's lock, which
// the host's side of that report waits for, removes another listener meanwhile (JUCE's LV2 client removes its own as
// a host frees the instance): the removal returns without waiting for the report, the removed listener hears nothing
// more, and every other listener hears each value once, however long the report stands in the host's callback.
TEST (ProcessorHostThreads, AListenerRemovedFromAHostThreadWhileATickReportsARestoreChangesNothingForTheReport)
{
    const auto document = documentWithRandomHostValues (29);
    const auto expected = valuesAfterRestoring (document);
    ProductTestInstance instance;
    const auto changed = countDifferences (hostValues (*instance.processor), expected);
    ASSERT_GT (changed, 100) << "the document changes values";
    const auto parameters = (size_t) instance.processor->getParameters().size();

    /** Counts the values it is told, by parameter. */
    struct CountingListener final : juce::AudioProcessorListener
    {
        explicit CountingListener (size_t parameterCount)
            : told (parameterCount)
        {
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (removed.load())
                ++toldAfterRemoval;
            if (host != nullptr)
                host->take();
            ++told[(size_t) index];
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<std::atomic<int>> told;
        /** The host's side, whose lock each report takes first. */
        LockingHostListener* host = nullptr;
        std::atomic<bool> removed{ false };
        std::atomic<int> toldAfterRemoval{ 0 };
    };
    // Told from the last added to the first: the report waits in `staying` while `leaving` is removed.
    std::timed_mutex hostLock;
    LockingHostListener host (hostLock);
    CountingListener witness (parameters), leaving (parameters), staying (parameters);
    staying.host = &host;
    instance.processor->addListener (&witness);
    instance.processor->addListener (&leaving);
    instance.processor->addListener (&staying);

    BusyMessageThread busy (300);
    std::atomic<bool> reportWaited{ false }, done{ false };
    std::atomic<double> removalMs{ -1.0 };
    std::thread hostThread (
        [&]
        {
            busy.waitUntilStarted();
            instance.processor->setStateInformation (document.getData(), (int) document.getSize());
            {
                const std::lock_guard<std::timed_mutex> guard (hostLock);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                while (host.waiting.load() == 0 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                reportWaited = host.waiting.load() > 0;
                removalMs = millisecondsOf ([&] { instance.processor->removeListener (&leaving); });
                leaving.removed = true;
            }
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    hostThread.join();
    settle (instance);
    instance.processor->removeListener (&staying);
    instance.processor->removeListener (&witness);
    int toldOnce = 0, toldOtherwise = 0;
    for (size_t i = 0; i < parameters; ++i)
    {
        const auto told = staying.told[i].load();
        if (told == witness.told[i].load())
            toldOnce += told > 0 ? 1 : 0;
        else
            ++toldOtherwise;
    }
    std::cout << "a listener removed while the hand-over's report waited for the host's lock: the removal took "
              << removalMs.load() << " ms; " << toldOnce << " values told alike to the staying listeners, "
              << toldOtherwise << " otherwise\n";

    EXPECT_TRUE (reportWaited.load()) << "the tick's report waited for the host's lock";
    EXPECT_LT (removalMs.load(), hostThreadCallBoundMs) << "the removal waited for the report";
    EXPECT_EQ (leaving.toldAfterRemoval.load(), 0);
    EXPECT_EQ (toldOtherwise, 0) << "the listener list changed under the report";
    EXPECT_GE (toldOnce, changed) << "every restored value was told";
    EXPECT_EQ (host.timedOut.load(), 0) << "the report got the host's lock";
    EXPECT_EQ (countDifferences (hostValues (*instance.processor), expected), 0);
}

// Two restores from a host thread before the message side takes either, each followed by one that fails, and a host
// write after them: the later restore wins, the earlier never lands after it, a failed one changes nothing, and the
// host's write made after them stays.
TEST (ProcessorHostThreads, ALaterRestoreWinsOverOneTheMessageSideHasNotTakenAndAHostWriteAfterItStays)
{
    const auto first = documentWithRandomHostValues (7);
    const auto second = documentWithRandomHostValues (8);
    auto expected = valuesAfterRestoring (second);

    ProductTestInstance instance;
    auto* masterMix = instance.findParameter ("Master Mix");
    ASSERT_NE (masterMix, nullptr);
    const auto masterMixIndex = (size_t) masterMix->getParameterIndex();
    expected[masterMixIndex] = 0.125f;

    BusyMessageThread busy (1500);
    std::atomic<bool> busyWhenDone{ false }, done{ false };
    std::vector<float> readBack;
    juce::MemoryBlock saved;
    std::thread hostThread (
        [&]
        {
            busy.waitUntilStarted();
            const char broken[] = "#zip#\0not a document";
            instance.processor->setStateInformation (first.getData(), (int) first.getSize());
            instance.processor->setStateInformation (broken, (int) sizeof (broken));
            instance.processor->setStateInformation (second.getData(), (int) second.getSize());
            instance.processor->setStateInformation (broken, (int) sizeof (broken));
            masterMix->setValue (0.125f);
            readBack = hostValues (*instance.processor);
            busyWhenDone = ! busy.ended.load();
            busy.release();
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    hostThread.join();
    EXPECT_TRUE (busyWhenDone.load()) << "the restores went on beside the busy message thread";
    EXPECT_EQ (countDifferences (readBack, expected), 0) << "host values read right after";

    TestSupport::runMessageLoopUntil ([&] { return busy.ended.load(); });
    settle (instance);
    EXPECT_EQ (countDifferences (hostValues (*instance.processor), expected), 0) << "host values once taken";
    instance.processor->getStateInformation (saved);
    EXPECT_EQ (countDifferences (valuesAfterRestoring (saved), expected), 0) << "document saved once taken";
    EXPECT_FLOAT_EQ (instance.message().masterMix.getValue(), 0.125f);
}

// JUCE's VST3 wrapper calls into the host from the message thread on its own (restartComponent after a latency
// change, setDirty): nothing of the plug-in's is on that stack, and the host's side of it waits for the host's lock.
// A host thread that holds that lock and saves, restores and renames meanwhile never waits for the message thread.
TEST (ProcessorHostThreads, StateCallsFromAHostThreadNeverWaitForAMessageThreadInsideAnUnmarkedHostCall)
{
    const auto document = documentWithRandomHostValues (9);
    const auto expected = valuesAfterRestoring (document);
    ProductTestInstance instance;
    ASSERT_GT (countDifferences (hostValues (*instance.processor), expected), 100) << "the document changes values";

    std::timed_mutex hostLock;
    LockingHostListener host (hostLock);
    std::atomic<bool> holding{ false }, done{ false };
    std::atomic<double> saveMs{ -1.0 }, restoreMs{ -1.0 }, renameMs{ -1.0 }, savedAfterMs{ -1.0 };
    std::vector<float> readBack;
    juce::MemoryBlock savedBefore, savedAfter;
    juce::String nameAfter;
    std::thread hostThread (
        [&]
        {
            const std::lock_guard<std::timed_mutex> guard (hostLock);
            holding = true;
            while (host.waiting.load() == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            saveMs = millisecondsOf ([&] { instance.processor->getStateInformation (savedBefore); });
            restoreMs = millisecondsOf (
                [&] { instance.processor->setStateInformation (document.getData(), (int) document.getSize()); });
            readBack = hostValues (*instance.processor);
            savedAfterMs = millisecondsOf ([&] { instance.processor->getStateInformation (savedAfter); });
            renameMs = millisecondsOf (
                [&]
                {
                    instance.processor->changeProgramName (0, "Renamed by the host");
                    nameAfter = instance.processor->getProgramName (0);
                });
            done = true;
        });
    while (! holding)
        std::this_thread::yield();
    // Not the plug-in's: no mark tells the host thread where the message thread stands.
    juce::MessageManager::callAsync ([&host] { host.take(); });

    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    hostThread.join();
    std::cout << "inside an unmarked host call: save " << saveMs.load() << " ms, restore " << restoreMs.load()
              << " ms, save after it " << savedAfterMs.load() << " ms, rename and name " << renameMs.load() << " ms\n";

    for (const auto ms : { saveMs.load(), restoreMs.load(), savedAfterMs.load(), renameMs.load() })
    {
        EXPECT_GE (ms, 0.0);
        EXPECT_LT (ms, hostThreadCallBoundMs);
    }
    EXPECT_EQ (host.timedOut.load(), 0) << "the message thread's call got the host's lock";
    EXPECT_GT (savedBefore.getSize(), 0u);
    EXPECT_EQ (countDifferences (readBack, expected), 0) << "host values read right after the restore";
    EXPECT_EQ (countDifferences (valuesAfterRestoring (savedAfter), expected), 0) << "document saved right after it";
    EXPECT_EQ (nameAfter, "Renamed by the host");

    settle (instance);
    EXPECT_EQ (countDifferences (hostValues (*instance.processor), expected), 0) << "once the message side took it";
    EXPECT_EQ (instance.message().getMetaData().programName.getValue(), "Renamed by the host");
}

namespace
{
/** How long taking an instance down from a host thread takes beside an idle message thread. */
double destroyingAloneMs()
{
    auto instance = std::make_unique<ProductTestInstance>();
    std::atomic<double> ms{ -1.0 };
    std::thread host ([&] { ms = millisecondsOf ([&] { instance.reset(); }); });
    TestSupport::runMessageLoopUntil ([&] { return ms.load() >= 0.0; });
    host.join();
    return ms.load();
}

/** What a host thread saw when it took an instance down while a tick told the host a restore's values. */
struct TakeDownBesideAReport
{
    bool reportWaited = false;
    double takeDownMs = -1.0;
};

/** Restores `document` into `reporting` from a host thread while the message thread is busy, which leaves it for the
    next tick to hand over and tell the host; then a host thread takes the host's lock, waits until that report waits
    for it, and runs `takeDown` before it lets go. The message loop runs here meanwhile, up to `loopTimeoutMs`. */
template <class TakeDown>
TakeDownBesideAReport takeDownWhileATickReportsARestore (juce::AudioProcessor& reporting,
                                                         const juce::MemoryBlock& document,
                                                         LockingHostListener& host,
                                                         TakeDown&& takeDown,
                                                         int loopTimeoutMs)
{
    BusyMessageThread busy (300);
    std::atomic<bool> restored{ false }, reportWaited{ false }, done{ false };
    std::atomic<double> takeDownMs{ -1.0 };
    std::thread restoring (
        [&]
        {
            busy.waitUntilStarted();
            reporting.setStateInformation (document.getData(), (int) document.getSize());
            restored = true;
        });
    std::thread hostThread (
        [&]
        {
            while (! restored.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            {
                const std::lock_guard<std::timed_mutex> guard (host.lock);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
                while (host.waiting.load() == 0 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                reportWaited = host.waiting.load() > 0 && MessageThreadHold::getMillisecondsInsideHostCall() >= 0;
                takeDownMs = millisecondsOf (takeDown);
            }
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); }, loopTimeoutMs);
    restoring.join();
    hostThread.join();
    return { reportWaited.load(), takeDownMs.load() };
}
} // namespace

// A host thread takes the processor down while the message thread is busy. A job of the host's (or one JUCE's wrapper
// runs) is not waited for: the take-down goes on beside it, and the instance's timers and posted calls that fall due
// meanwhile find it gone. A job of the plug-in's own is waited for: it may be using what the take-down frees.
TEST (ProcessorHostThreads, DestroyingFromAHostThreadWaitsForAJobOfThePluginsOwnButNotForOneOfTheHosts)
{
    const auto aloneMs = destroyingAloneMs();
    for (const bool pluginsJob : { false, true })
    {
        SCOPED_TRACE (pluginsJob ? "a job of the plug-in's" : "a job of the host's");
        auto instance = std::make_unique<ProductTestInstance>();
        settle (*instance);
        std::atomic<bool> started{ false }, ended{ false }, endedWhenDestroyed{ false }, done{ false };
        std::atomic<double> destroyMs{ -1.0 }, holdMs{ -1.0 };
        std::mutex jobMutex;
        std::condition_variable jobReleased;
        bool released = false;
        juce::MessageManager::callAsync (
            [&, pluginsJob]
            {
                std::optional<MessageThreadHold::Job> job;
                if (pluginsJob)
                    job.emplace();
                started = true;
                // Far longer than the hold's patience for the message manager lock and a take-down together, and
                // twice the bound on what a take-down beside it waits; or until the take-down returned beside it
                // (one that waited for the job could not return before its full time).
                {
                    std::unique_lock<std::mutex> lock (jobMutex);
                    jobReleased.wait_for (lock, std::chrono::milliseconds (hostPatienceMs), [&] { return released; });
                }
                ended = true;
            });
        std::thread hostThread (
            [&]
            {
                while (! started.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                // What the take-down's hold waits there, by itself.
                if (! pluginsJob)
                    holdMs = millisecondsOf (
                        []
                        {
                            MessageThreadHold probe;
                            probe.holdForLifetime (MessageThreadHold::HostCalls::waitForThem);
                        });
                destroyMs = millisecondsOf ([&] { instance.reset(); });
                endedWhenDestroyed = ended.load();
                {
                    const std::lock_guard<std::mutex> lock (jobMutex);
                    released = true;
                }
                jobReleased.notify_all();
                done = true;
            });
        TestSupport::runMessageLoopUntil ([&] { return done.load(); });
        hostThread.join();
        // The instance's ticks and posted calls that fell due during the job run now, against nothing.
        TestSupport::runMessageLoopUntil ([] { return false; }, 200);
        std::cout << (pluginsJob ? "beside a job of the plug-in's" : "beside a job of the host's")
                  << ": the take-down took " << destroyMs.load() << " ms (alone " << aloneMs << " ms)";
        if (! pluginsJob)
            std::cout << ", its hold waited " << holdMs.load() << " ms";
        std::cout << "\n";

        EXPECT_EQ (endedWhenDestroyed.load(), pluginsJob);
        if (! pluginsJob)
        {
            EXPECT_LT (holdMs.load(), hostThreadCallBoundMs) << "waited for the message thread";
            EXPECT_LT (destroyMs.load(), aloneMs + hostThreadCallBoundMs) << "waited for the message thread";
        }
    }
}

// One instance's tick tells the host the values of a restore it handed over, and the host's side waits for the host's
// lock; a host thread that holds it takes another instance down meanwhile. That tick's stack holds nothing of the
// instance taken down, so the take-down stands in for the message thread after the grace instead of waiting for the
// host's side to give up; the tick goes on once the host thread is done.
TEST (ProcessorHostThreads, DestroyingAnotherInstanceWhileOnesTickWaitsInsideAHostCallForTheHostsLockReturnsSoon)
{
    const auto document = documentWithRandomHostValues (21);
    const auto expected = valuesAfterRestoring (document);
    ProductTestInstance reporting;
    auto victim = std::make_unique<ProductTestInstance>();
    std::timed_mutex hostLock;
    LockingHostListener host (hostLock);
    reporting.processor->addListener (&host);

    const auto seen = takeDownWhileATickReportsARestore (
        *reporting.processor,
        document,
        host,
        [&] { victim.reset(); },
        TestSupport::generousWaitMs);
    settle (reporting);
    reporting.processor->removeListener (&host);
    std::cout << "beside another instance's tick inside a host call: the take-down took " << seen.takeDownMs << " ms\n";

    EXPECT_TRUE (seen.reportWaited) << "the tick's report waited for the host's lock";
    EXPECT_LT (seen.takeDownMs, hostThreadCallBoundMs) << "waited for the other instance's host call";
    EXPECT_EQ (host.timedOut.load(), 0) << "the tick's report got the host's lock";
    EXPECT_EQ (countDifferences (hostValues (*reporting.processor), expected), 0) << "the restore went through";
}

// The instance's own tick tells the host the values of a restore it handed over, and the host's side waits for the
// host's lock, which the host thread holds while it takes that very instance down. The take-down waits for the tick
// (it reports a parameter the take-down frees) until the last resort and then goes on: it returns, the host lets go
// of its lock, and the tick, back from the host, touches nothing of the instance that is gone.
TEST (ProcessorHostThreads, DestroyingTheInstanceWhoseTickWaitsInsideAHostCallForTheHostsLockReturnsAfterTheLastResort)
{
    const auto document = documentWithRandomHostValues (23);
    const auto aloneMs = destroyingAloneMs();
    auto instance = std::make_unique<ProductTestInstance>();
    std::timed_mutex hostLock;
    // Patient enough to outlast the last resort, so that only a take-down that never returns makes it give up.
    LockingHostListener host (hostLock, std::chrono::milliseconds (MessageThreadHold::lastResortWaitMs + 5000));
    instance->processor->addListener (&host);

    const auto seen = takeDownWhileATickReportsARestore (
        *instance->processor,
        document,
        host,
        [&] { instance.reset(); },
        4 * MessageThreadHold::lastResortWaitMs);
    // The tick's way out, and the memory it may still read, end on the message thread.
    TestSupport::runMessageLoopUntil ([] { return ! MessageThreadHold::isJobRunning(); });
    std::cout << "the instance's own tick inside a host call: the take-down took " << seen.takeDownMs << " ms (alone "
              << aloneMs << " ms)\n";

    EXPECT_TRUE (seen.reportWaited) << "the tick's report waited for the host's lock";
    EXPECT_GE (seen.takeDownMs, 0.0);
    EXPECT_LT (seen.takeDownMs, MessageThreadHold::lastResortWaitMs + 2000.0 + aloneMs)
        << "the take-down returns after the last resort";
    EXPECT_EQ (host.timedOut.load(), 0) << "the tick's report got the host's lock once the take-down returned";
    EXPECT_FALSE (MessageThreadHold::isJobRunning());
}

// Two host threads build and take down instances at once while the message thread is busy with a job of the host's:
// each stands in for the message thread in turn, never both at once, and the instances' jobs run once the message
// thread is free again. A sanitizer build checks that nothing is used from two threads at once.
TEST (ProcessorHostThreads, TwoHostThreadsBuildingAndTakingDownInstancesBesideABusyMessageThreadTakeTurns)
{
    auto survivor = std::make_unique<ProductTestInstance>();
    std::atomic<bool> busy{ false };
    std::atomic<int> finished{ 0 };
    juce::MessageManager::callAsync (
        [&]
        {
            busy = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (800));
        });
    std::atomic<int> built{ 0 };
    const auto hostWork = [&]
    {
        while (! busy.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        for (int round = 0; round < 2; ++round)
        {
            std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
            if (instance != nullptr)
                ++built;
            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            instance.reset();
        }
        ++finished;
    };
    std::thread first (hostWork), second (hostWork);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return finished.load() == 2; }));
    first.join();
    second.join();
    settle (*survivor);

    EXPECT_EQ (built.load(), 4);
    EXPECT_FALSE (MessageThreadHold::isJobRunning());
    // The instance that stayed goes on: its timer ran again after the host threads were done.
    survivor->message().masterMix.set (0.25f, StateUpdateContext::make (StateUpdateContext::userEdit));
    settle (*survivor);
    EXPECT_FLOAT_EQ (survivor->audio().masterMix.getValue(), 0.25f);
}

// A MIDI note fires a user wave on the audio thread, which selects the lane's "Wave" button: a host parameter. A host
// thread that holds its own lock then takes the plug-in down. The button's new value reached the host from the
// audio thread, so no tick of the message thread stands in a host callback waiting for that lock while the
// take-down waits for the tick: the destruction returns at once.
TEST (ProcessorHostThreads, DestroyingFromAHostThreadThatHoldsTheHostsLockAfterAMidiFiredWaveReturnsAtOnce)
{
    auto instance = std::make_unique<ProductTestInstance>();
    auto& state = instance->message();
    ProductTestInstance::showOnly (state, VolumeFlexerId);
    state.fireWavesViaMidi.set (true);
    auto& user = state.userWaves.get (0);
    drawSquareWave (user);
    user.targetedWaveStatus.set ({ VolumeFlexerId, 0, Defs::Band::mid });
    instance->run (512);
    TestSupport::runMessageLoopUntil ([] { return false; }, 120);
    const auto& button = instance->audio().volume.getBand (Defs::Band::mid)->getSection (0)->lfo.automatedWaveButton;
    ASSERT_EQ (static_cast<int> (button.getValue()), 0);

    std::timed_mutex hostLock;
    LockingHostListener host (hostLock);
    instance->processor->addListener (&host);

    // The host's audio thread plays the note: pitch class 1 fires user wave 1 into the lane it targets.
    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
            instance->run (512, midi);
        });
    audio.join();
    ASSERT_EQ (static_cast<int> (button.getValue()), 1) << "the note selected user wave 1";
    const int takenByAudio = host.taken.load();

    std::atomic<bool> done{ false };
    std::atomic<double> destroyMs{ -1.0 };
    std::thread hostThread (
        [&]
        {
            const std::lock_guard<std::timed_mutex> guard (hostLock);
            // The take-down comes while a tick reports to the host, if one does.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
            while (MessageThreadHold::getMillisecondsInsideHostCall() < 0
                   && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            const auto start = std::chrono::steady_clock::now();
            instance.reset();
            destroyMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    hostThread.join();

    EXPECT_LT (destroyMs.load(), hostThreadCallBoundMs);
    EXPECT_GT (takenByAudio, 0) << "the button's value reached the host from the audio thread";
    EXPECT_EQ (host.timedOut.load(), 0) << "no report waited for the host's lock";
}

// The block applies a new latency to the audio side at once. Under VST3 it posts nothing: the tick has a thread of the
// plug-in's tell JUCE, and JUCE's VST3 wrapper, told from a thread other than the message thread, calls the host from
// an update of its own, with nothing of the plug-in's on that stack, so no host thread that builds or takes down an
// instance needs to wait for that call. Under the other wrappers the block tells JUCE at once.
TEST (ProcessorHostThreads, ALatencyChangeReachesTheHostThroughTheWrappersOwnUpdateAndUnderVst3NotFromTheAudioThread)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (wrapper));
        std::unique_ptr<ProductTestInstance> instance;
        {
            const LoadedAs loadedAs (wrapper);
            instance = std::make_unique<ProductTestInstance>();
        }
        auto& processor = *instance->processor;
        ASSERT_EQ (processor.wrapperType, wrapper);
        std::timed_mutex hostLock;
        LockingHostListener host (hostLock);
        Vst3LatencyRestarter restarter (processor, host);

        // The preparation told the constant base latency; switching it off takes it away, switching it on brings it
        // back.
        ASSERT_EQ (processor.getLatencySamples(), 16);
        runOnAudioThread (*instance, 2);
        for (const int expected : { 0, 16 })
        {
            instance->message().useConstantBaseLatency.set (expected == 16);
            runOnAudioThread (*instance, 1);
            const bool vst3 = wrapper == juce::AudioProcessor::wrapperType_VST3;
            const int postsBefore = expected == 0 ? 0 : 1;
            EXPECT_EQ (processor.getProcessingLatency(), expected) << "the audio side runs with it at once";
            EXPECT_EQ (processor.getLatencySamples(), vst3 ? 16 - expected : expected)
                << "what the host reads after the block";
            EXPECT_EQ (restarter.posted.load(), postsBefore + (vst3 ? 0 : 1)) << "posted from the audio thread";

            const auto heardMs = millisecondsOf (
                [&] { TestSupport::runMessageLoopUntil ([&] { return restarter.hostLatency == expected; }); });
            std::cout << juce::AudioProcessor::getWrapperTypeDescription (wrapper) << ": the host read " << expected
                      << " after " << heardMs << " ms of the message loop\n";
            EXPECT_EQ (restarter.hostLatency.load(), expected);
            EXPECT_EQ (processor.getLatencySamples(), expected);
            EXPECT_EQ (restarter.posted.load(), postsBefore + 1) << "posted once, from a thread of the plug-in's";
            EXPECT_FALSE (restarter.insidePluginsCall.load()) << "the wrapper's call is its own";
        }
        EXPECT_EQ (host.timedOut.load(), 0);
    }
}

// JUCE's VST3 wrapper tells the host of a latency change from the message thread, in an update of its own, where
// the host's side waits for the host's lock; a host thread that holds it builds one instance and takes another down
// meanwhile. Neither waits for the message thread (before, the construction waited until the host's side gave up,
// and a take-down waited up to its 10 s last resort). The host's side is patient for longer than that, so that only
// such a wait makes it give up: the host thread holds its lock for the whole of both calls, which a loaded machine
// stretches to seconds.
TEST (ProcessorHostThreads, BuildingAndDestroyingFromAHostThreadWhileTheVst3WrapperReportsALatencyChangeReturnSoon)
{
    const LoadedAs loadedAs (juce::AudioProcessor::wrapperType_VST3);
    auto instance = std::make_unique<ProductTestInstance>();
    ASSERT_EQ (instance->processor->wrapperType, juce::AudioProcessor::wrapperType_VST3);
    // What a construction and a take-down from a host thread cost by themselves, beside an idle message thread.
    std::atomic<double> aloneMs{ -1.0 };
    std::unique_ptr<juce::AudioProcessor> alone;
    std::thread aloneThread (
        [&]
        {
            const LoadedAs builtAs (juce::AudioProcessor::wrapperType_VST3);
            aloneMs = millisecondsOf ([&] { alone.reset (createPluginFilter()); });
        });
    TestSupport::runMessageLoopUntil ([&] { return aloneMs.load() >= 0.0; });
    aloneThread.join();
    alone.reset();
    const auto destroyAloneMs = destroyingAloneMs();

    // What a construction or take-down that waited for the message thread took: until the last resort ended the wait.
    const double boundMs = TestSupport::faultSeparatingBoundMs (MessageThreadHold::lastResortWaitMs);
    std::timed_mutex hostLock;
    LockingHostListener host (
        hostLock,
        std::chrono::milliseconds ((int) (2 * MessageThreadHold::lastResortWaitMs * TestSupport::timeLimitScale())));
    Vst3LatencyRestarter restarter (*instance->processor, host);
    runOnAudioThread (*instance, 2);
    ASSERT_EQ (instance->processor->getLatencySamples(), 16) << "told by the preparation";
    const int waitingBefore = host.waiting.load();
    auto victim = std::make_unique<ProductTestInstance>();

    std::atomic<bool> holding{ false }, reportWaited{ false }, done{ false };
    std::atomic<double> holdMs{ -1.0 }, buildMs{ -1.0 }, destroyMs{ -1.0 };
    std::unique_ptr<juce::AudioProcessor> built;
    std::thread hostThread (
        [&]
        {
            {
                const std::lock_guard<std::timed_mutex> guard (hostLock);
                holding = true;
                // The construction comes while the latency's report waits for the host's lock (which a loaded
                // machine may take seconds to reach).
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                while (host.waiting.load() == waitingBefore && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                reportWaited = host.waiting.load() > waitingBefore;
                // How long the construction's hold waits there, by itself.
                holdMs = millisecondsOf (
                    []
                    {
                        MessageThreadHold probe;
                        probe.holdForLifetime (MessageThreadHold::HostCalls::waitForThem);
                    });
                const LoadedAs builtAs (juce::AudioProcessor::wrapperType_VST3);
                buildMs = millisecondsOf ([&] { built.reset (createPluginFilter()); });
                destroyMs = millisecondsOf ([&] { victim.reset(); });
            }
            done = true;
        });
    while (! holding)
        std::this_thread::yield();

    instance->message().useConstantBaseLatency.set (false);
    runOnAudioThread (*instance, 1);
    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    hostThread.join();
    std::cout << "beside the wrapper's latency report: the hold waited " << holdMs.load() << " ms, building took "
              << buildMs.load() << " ms (alone " << aloneMs.load() << " ms), taking down " << destroyMs.load()
              << " ms (alone " << destroyAloneMs << " ms)\n";

    EXPECT_TRUE (reportWaited.load()) << "the latency's report reached the host's side";
    EXPECT_FALSE (restarter.insidePluginsCall.load());
    EXPECT_NE (built, nullptr);
    EXPECT_LT (holdMs.load(), boundMs) << "what construction and take-down wait for the message thread";
    // Building and taking down vary with the machine's load by themselves; before, they waited seconds.
    EXPECT_LT (buildMs.load(), boundMs + aloneMs.load());
    EXPECT_LT (destroyMs.load(), boundMs + destroyAloneMs);
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return restarter.hostLatency == 0; }));
    EXPECT_EQ (host.timedOut.load(), 0) << "the report got the host's lock";
    built.reset();
}

// Under VST3 the host hears of a latency change after the next tick, but the audio side lines up with it from the block
// on: bypassed, the output is the input delayed by the new latency before any tick has run.
TEST (ProcessorHostThreads, UnderVst3TheBypassedOutputFollowsTheLatencyBeforeTheHostHearsOfIt)
{
    std::unique_ptr<ProductTestInstance> instance;
    {
        const LoadedAs loadedAs (juce::AudioProcessor::wrapperType_VST3);
        instance = std::make_unique<ProductTestInstance>();
    }
    // The preparation told the constant base latency: off, the host hears of none, then it comes back.
    instance->message().useConstantBaseLatency.set (false);
    std::thread (
        [&]
        {
            instance->run (512);
            instance->run (512);
        })
        .join();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return instance->processor->getLatencySamples() == 0; }));
    auto* bypass = instance->findParameter ("Bypass");
    ASSERT_NE (bypass, nullptr);
    bypass->setValue (1.0f);
    instance->message().useConstantBaseLatency.set (true);

    // The dry path rests once it has stayed at its end for the largest latency (3,348 samples at 48 kHz).
    juce::AudioBuffer<float> last;
    std::thread audio (
        [&]
        {
            for (int block = 0; block < 10; ++block)
                last = instance->run (512);
        });
    audio.join();

    EXPECT_EQ (instance->processor->getLatencySamples(), 0) << "no tick has told the host yet";
    ASSERT_EQ (instance->processor->getProcessingLatency(), 16);
    const int start = instance->counter - 512;
    for (const int i : { 0, 15, 16, 200, 511 })
        EXPECT_FLOAT_EQ (last.getSample (0, i), static_cast<float> (start + i - 16) / 10000.0f) << i;
}

// A host saves, asks for the program name and renames on its message thread while its audio thread plays blocks of 64
// in real time, taking the callback lock around each block call as JUCE's wrappers do: the audio thread never finds
// the lock taken, and each save and name holds what was done just before it.
TEST (ProcessorHostThreads, SavesNamesAndRenamesBesidePlayingBlocksNeverMakeTheAudioThreadWait)
{
    constexpr int blockSize = 64;
    ProductTestInstance instance ({}, 48000.0, blockSize);
    settle (instance);
    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 }, contended{ 0 };
    std::thread audio (
        [&]
        {
            const auto period = std::chrono::microseconds (1333);
            auto deadline = std::chrono::steady_clock::now();
            while (! stop.load())
            {
                auto& lock = instance.processor->getCallbackLock();
                if (! lock.tryEnter())
                {
                    ++contended;
                    lock.enter();
                }
                instance.run (blockSize);
                lock.exit();
                ++blocks;
                deadline += period;
                std::this_thread::sleep_until (std::max (deadline, std::chrono::steady_clock::now()));
            }
        });
    TestSupport::runMessageLoopUntil ([&] { return blocks.load() > 100; });

    juce::MemoryBlock saved;
    juce::StringArray names;
    float lastMix = 0.0f;
    for (int round = 0; round < 12; ++round)
    {
        lastMix = 0.25f + (float) round / 32.0f;
        instance.message().masterMix.set (lastMix, StateUpdateContext::make (StateUpdateContext::userEdit));
        saved.reset();
        instance.processor->getStateInformation (saved);
        instance.processor->changeProgramName (0, "Take " + juce::String (round));
        names.add (instance.processor->getProgramName (0));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    stop = true;
    audio.join();

    EXPECT_EQ (contended.load(), 0) << "blocks that found the callback lock taken, of " << blocks.load();
    for (int round = 0; round < names.size(); ++round)
        EXPECT_EQ (names[round], "Take " + juce::String (round));
    ProductTestInstance restored;
    restored.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (restored.message().masterMix.getValue(), lastMix) << "the last save missed the edit before it";
}

#include "wave/FileSystemWatcher.h"

#include "WaveTestSupport.h"

#include <gtest/gtest.h>

using WaveTestSupport::generousWaitMs;
using WaveTestSupport::ManualClock;
using WaveTestSupport::runMessageLoopFor;
using WaveTestSupport::runMessageLoopForReads;
using WaveTestSupport::runMessageLoopUntil;
using WaveTestSupport::ScratchFolder;

namespace
{
struct RecordingListener : FileSystemWatcher::Listener
{
    void folderChanged (const juce::String& folderPath) override
    {
        paths.add (folderPath);

        if (onChange)
            onChange();
    }

    juce::StringArray paths;
    std::function<void()> onChange;
};

constexpr int shortLatencyMs = 100;

// Ticks enough for two folder polls (a poll every tenth tick): changes made before them
// have been seen, by events or by polling.
constexpr int ticksForTwoPolls = 21;

} // namespace

class FileSystemWatcherModes : public ::testing::TestWithParam<bool>
{
};

TEST_P (FileSystemWatcherModes, ABurstOfWritesIsReportedOncePerListenerWithTheFolderPath)
{
    ScratchFolder scratch;
    ManualClock clock;
    FileSystemWatcher watcher (shortLatencyMs, GetParam(), clock.function());
    RecordingListener first, second;
    watcher.attach (&first);
    watcher.attach (&second);
    watcher.watchFolder (scratch.folder);
    ASSERT_TRUE (watcher.isWatching (0));

    scratch.folder.getChildFile ("Wave1.json").replaceWithText ("one");
    scratch.folder.getChildFile ("Wave2.json").replaceWithText ("two");

    // Seen, but gathered while the window is open.
    ASSERT_TRUE (runMessageLoopForReads (clock, ticksForTwoPolls));
    EXPECT_TRUE (first.paths.isEmpty());

    clock.advance (shortLatencyMs);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return first.paths.size() > 0; }, generousWaitMs));
    ASSERT_TRUE (runMessageLoopForReads (clock, ticksForTwoPolls));

    EXPECT_EQ (first.paths, juce::StringArray (scratch.folder.getFullPathName()));
    EXPECT_EQ (second.paths, juce::StringArray (scratch.folder.getFullPathName()));
}

INSTANTIATE_TEST_SUITE_P (EventsAndPolling,
                          FileSystemWatcherModes,
                          ::testing::Values (false, true),
                          [] (const auto& paramInfo) { return paramInfo.param ? "Polling" : "Events"; });

TEST (FileSystemWatcher, ReportsWhenTheLatencyWindowCloses)
{
    ScratchFolder scratch;
    ManualClock clock;
    FileSystemWatcher watcher (1000, false, clock.function());
    RecordingListener listener;
    watcher.attach (&listener);
    watcher.watchFolder (scratch.folder);

    scratch.folder.getChildFile ("a.json").replaceWithText ("a");
    ASSERT_TRUE (runMessageLoopForReads (clock, 3));

    clock.advance (999);
    ASSERT_TRUE (runMessageLoopForReads (clock, 3));
    EXPECT_TRUE (listener.paths.isEmpty()); // gathered for the latency window, not reported at once

    clock.advance (1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.paths.size() > 0; }, generousWaitMs));
}

TEST (FileSystemWatcher, TwoWatchesOfOneFolderReportTwice)
{
    ScratchFolder scratch;
    ManualClock clock;
    FileSystemWatcher watcher (shortLatencyMs, false, clock.function());
    RecordingListener listener;
    watcher.attach (&listener);
    watcher.watchFolder (scratch.folder);
    watcher.watchFolder (scratch.folder);

    scratch.folder.getChildFile ("a.json").replaceWithText ("a");
    ASSERT_TRUE (runMessageLoopForReads (clock, 3));

    clock.advance (shortLatencyMs);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.paths.size() >= 2; }, generousWaitMs));
    ASSERT_TRUE (runMessageLoopForReads (clock, 3));
    EXPECT_EQ (listener.paths.size(), 2);
}

TEST (FileSystemWatcher, ChangesBeforeTheWatchAndInOtherFoldersAreNotReported)
{
    ScratchFolder scratch;
    const auto watched = scratch.folder.getChildFile ("watched");
    const auto other = scratch.folder.getChildFile ("other");
    watched.createDirectory();
    other.createDirectory();
    watched.getChildFile ("before.json").replaceWithText ("before");

    FileSystemWatcher watcher (shortLatencyMs);
    RecordingListener listener;
    watcher.attach (&listener);
    watcher.watchFolder (watched);

    other.getChildFile ("elsewhere.json").replaceWithText ("x");
    runMessageLoopFor (4 * shortLatencyMs);
    EXPECT_TRUE (listener.paths.isEmpty());
}

TEST (FileSystemWatcher, AFolderThatCannotBeWatchedStaysSilent)
{
    ScratchFolder scratch;
    const auto missing = scratch.folder.getChildFile ("missing");
    FileSystemWatcher watcher (shortLatencyMs);
    RecordingListener listener;
    watcher.attach (&listener);
    watcher.watchFolder (missing);

    EXPECT_EQ (watcher.getNumWatches(), 1);
    EXPECT_FALSE (watcher.isWatching (0));

    missing.createDirectory();
    missing.getChildFile ("late.json").replaceWithText ("x");
    runMessageLoopFor (4 * shortLatencyMs);
    EXPECT_TRUE (listener.paths.isEmpty());
}

TEST (FileSystemWatcher, ListenersChangingTheListDuringARoundDoNotDisturbIt)
{
    ScratchFolder scratch;
    FileSystemWatcher watcher (shortLatencyMs);
    RecordingListener leaving, staying, late;

    leaving.onChange = [&]
    {
        watcher.detach (&leaving);
        watcher.attach (&late);
    };

    watcher.attach (&leaving);
    watcher.attach (&staying);
    watcher.watchFolder (scratch.folder);

    scratch.folder.getChildFile ("a.json").replaceWithText ("a");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return staying.paths.size() > 0; }, generousWaitMs));

    EXPECT_EQ (leaving.paths.size(), 1);
    EXPECT_EQ (staying.paths.size(), 1); // not skipped although the list shrank before it
    EXPECT_EQ (late.paths.size(), 1);    // added during the round: called once, at its end
    EXPECT_EQ (watcher.getNumListeners(), 2);
}

TEST (FileSystemWatcher, AListenerMayDestroyTheWatcherDuringARound)
{
    ScratchFolder scratch;
    auto watcher = std::make_unique<FileSystemWatcher> (shortLatencyMs);
    RecordingListener destroying, after;
    destroying.onChange = [&] { watcher.reset(); };
    watcher->attach (&destroying);
    watcher->attach (&after);
    watcher->watchFolder (scratch.folder);

    scratch.folder.getChildFile ("a.json").replaceWithText ("a");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return watcher == nullptr; }, generousWaitMs));

    EXPECT_TRUE (after.paths.isEmpty());
    EXPECT_TRUE (after.getBroadcasters().empty());
}

TEST (FileSystemWatcher, EitherSideMayBeDestroyedFirst)
{
    auto listener = std::make_unique<RecordingListener>();

    {
        FileSystemWatcher watcher;
        watcher.attach (listener.get());
        EXPECT_EQ (listener->getBroadcasters().size(), 1u);
    }

    EXPECT_TRUE (listener->getBroadcasters().empty()); // registered nowhere, still usable
    listener->folderChanged ("/somewhere");
    EXPECT_EQ (listener->paths.size(), 1);

    FileSystemWatcher watcher;
    watcher.attach (listener.get());
    watcher.attach (listener.get()); // a second add does nothing
    EXPECT_EQ (watcher.getNumListeners(), 1);

    listener.reset();
    EXPECT_EQ (watcher.getNumListeners(), 0);
}

TEST (FileSystemWatcher, AWatchedFolderThatIsRemovedAndMadeAgainIsStillWatched)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("favourites");
    folder.createDirectory();

    ManualClock clock;
    FileSystemWatcher watcher (shortLatencyMs, false, clock.function());
    RecordingListener listener;
    watcher.attach (&listener);
    watcher.watchFolder (folder);

    const auto reportAfterTheWindow = [&] (int ticksToSee)
    {
        listener.paths.clear();
        EXPECT_TRUE (runMessageLoopForReads (clock, ticksToSee));
        clock.advance (shortLatencyMs);
        return runMessageLoopUntil ([&] { return listener.paths.size() > 0; }, generousWaitMs);
    };

    folder.deleteRecursively();
    ASSERT_TRUE (reportAfterTheWindow (3));

    // The folder is found again within a poll, which counts as a change of its own.
    folder.createDirectory();
    ASSERT_TRUE (reportAfterTheWindow (ticksForTwoPolls));

    folder.getChildFile ("Wave1.json").replaceWithText ("x");
    EXPECT_TRUE (reportAfterTheWindow (3));
}

#include "wave/FlexerFavoriteWaveHandler.h"
#include "wave/FileModificationTime.h"
#include "wave/WaveJson.h"

#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace WaveTestSupport;

namespace
{
constexpr int latencyMs = 100;

struct Change
{
    int module, slot;
    bool operator== (const Change& other) const { return module == other.module && slot == other.slot; }
};

struct FavoriteListener : FlexerFavoriteWaveHandler::Listener
{
    void favoriteWaveFileChanged (int module, int slot) override
    {
        changes.push_back ({ module, slot });

        if (onChange)
            onChange();
    }

    std::vector<Change> changes;
    std::function<void()> onChange;
};

std::vector<WavePoint> pointsOf (float level)
{
    return { { 0, level, 3 }, { 8192, -level, 1 } };
}

std::unique_ptr<WaveStateModel> makeFavorite (float level)
{
    auto wave = WaveStateModel::createEmpty();
    wave->setPointValues (pointsOf (level));
    return wave;
}

std::vector<WavePoint> favoriteValuesOf (const WaveStateModel* wave)
{
    return wave != nullptr ? wave->getPointValues() : std::vector<WavePoint>{};
}
} // namespace

TEST (FlexerFavoriteWaveHandler, FirstStartCreatesOneFolderPerWatchedModuleWithEmptySlots)
{
    ScratchFolder scratch;
    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);

    const auto favourites = scratch.folder.getChildFile ("favoriteWaves");
    EXPECT_EQ (store.getFavoritesFolder(), favourites);

    juce::StringArray folders;
    for (const auto& entry : juce::RangedDirectoryIterator (favourites, false, "*", juce::File::findDirectories))
        folders.add (entry.getFile().getFileName());
    folders.sort (false);

    juce::StringArray expected{ "Crush", "Drive",  "Filter", "Liquid", "Noise", "Pan",
                                "Pitch", "Reverb", "Time",   "Volume", "Width" };
    EXPECT_EQ (folders, expected);

    for (int module = 0; module < FlexerFavoriteWaveHandler::numModules; ++module)
        for (int slot = 0; slot < FlexerFavoriteWaveHandler::numSlots; ++slot)
            EXPECT_EQ (store.getFavoriteWave (module, slot), nullptr);

    // Unwatched modules still have their paths.
    EXPECT_EQ (store.getSlotFile (10, 8), favourites.getChildFile ("Compressor").getChildFile ("Wave9.json"));
}

TEST (FlexerFavoriteWaveHandler, StoringWritesTheSlotFileAndNotifiesOnce)
{
    ScratchFolder scratch;
    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);
    FavoriteListener listener;
    store.attach (&listener);

    ASSERT_TRUE (store.setFavoriteWave (volume, 0, makeFavorite (0.5f)));
    ASSERT_TRUE (store.setFavoriteWave (volume, 8, makeFavorite (0.25f)));

    const auto folder = scratch.folder.getChildFile ("favoriteWaves").getChildFile ("Volume");
    EXPECT_TRUE (folder.getChildFile ("Wave1.json").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Wave9.json").existsAsFile());
    EXPECT_EQ (WaveJson::fromJsonText (folder.getChildFile ("Wave1.json").loadFileAsString()).value(), pointsOf (0.5f));
    ASSERT_NE (store.getFavoriteWave (volume, 0), nullptr);
    EXPECT_EQ (favoriteValuesOf (store.getFavoriteWave (volume, 0)), pointsOf (0.5f));

    // The watcher reports the folder, but this store's own writes are not read back.
    runMessageLoopFor (6 * latencyMs);
    EXPECT_EQ (listener.changes, (std::vector<Change>{ { volume, 0 }, { volume, 8 } }));
}

TEST (FlexerFavoriteWaveHandler, AnotherInstancesChangesAreReloadedWithOneNotification)
{
    ScratchFolder scratch;
    FlexerFavoriteWaveHandler mine (scratch.folder, latencyMs), theirs (scratch.folder, latencyMs);
    FavoriteListener listener;
    mine.attach (&listener);

    ASSERT_TRUE (theirs.setFavoriteWave (pitch, 3, makeFavorite (0.75f)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !listener.changes.empty(); }, generousWaitMs));
    runMessageLoopFor (4 * latencyMs);

    EXPECT_EQ (listener.changes, (std::vector<Change>{ { pitch, 3 } }));
    ASSERT_NE (mine.getFavoriteWave (pitch, 3), nullptr);
    EXPECT_EQ (favoriteValuesOf (mine.getFavoriteWave (pitch, 3)), pointsOf (0.75f));

    // Removing it deletes the file; the other store finds it gone and empties its slot.
    listener.changes.clear();
    ASSERT_TRUE (theirs.setFavoriteWave (pitch, 3, nullptr));
    EXPECT_FALSE (theirs.getSlotFile (pitch, 3).exists());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !listener.changes.empty(); }, generousWaitMs));
    EXPECT_EQ (listener.changes, (std::vector<Change>{ { pitch, 3 } }));
    EXPECT_EQ (mine.getFavoriteWave (pitch, 3), nullptr);
}

namespace
{
/** How many inotify streams the process holds open. */
int openEventStreams()
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*"))
        if (entry.getFile().getLinkedTarget().getFullPathName().endsWith ("anon_inode:inotify"))
            ++count;
    return count;
}
} // namespace

// The kernel makes the end of each inotify stream wait some milliseconds for its readers: a store (one per plug-in
// instance) whose every folder had a stream of its own held its host that long eleven times when it went.
TEST (FlexerFavoriteWaveHandler, EveryWatchedFolderIsToldFromOneStreamThatEndsWithTheStore)
{
    ScratchFolder scratch;
    const auto before = openEventStreams();
    {
        FlexerFavoriteWaveHandler mine (scratch.folder, latencyMs);
        EXPECT_EQ (openEventStreams(), before + 1);
        FavoriteListener listener;
        mine.attach (&listener);

        // Changes in two folders at once are each told for their own module.
        FlexerFavoriteWaveHandler theirs (scratch.folder, latencyMs);
        ASSERT_TRUE (theirs.setFavoriteWave (pitch, 2, makeFavorite (0.5f)));
        ASSERT_TRUE (theirs.setFavoriteWave (timeModule, 7, makeFavorite (0.25f)));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.changes.size() >= 2; }, generousWaitMs));
        runMessageLoopFor (4 * latencyMs);
        std::sort (listener.changes.begin(),
                   listener.changes.end(),
                   [] (const Change& a, const Change& b) { return a.module < b.module; });
        EXPECT_EQ (listener.changes, (std::vector<Change>{ { timeModule, 7 }, { pitch, 2 } }));
        EXPECT_EQ (favoriteValuesOf (mine.getFavoriteWave (pitch, 2)), pointsOf (0.5f));
        EXPECT_EQ (favoriteValuesOf (mine.getFavoriteWave (timeModule, 7)), pointsOf (0.25f));
    }
    EXPECT_EQ (openEventStreams(), before);
}

TEST (FlexerFavoriteWaveHandler, ReplacingAFileFromOutsideReloadsItOnceTheWatchLatencyHasPassed)
{
    ScratchFolder scratch;
    ManualClock clock;
    FlexerFavoriteWaveHandler store (scratch.folder, 1000, clock.function()); // the product's own latency
    FavoriteListener listener;
    store.attach (&listener);

    ASSERT_TRUE (makeFavorite (-0.5f)->writeJsonFile (store.getSlotFile (timeModule, 4)));
    ASSERT_TRUE (runMessageLoopForReads (clock, 3));
    clock.advance (999);
    ASSERT_TRUE (runMessageLoopForReads (clock, 3));
    EXPECT_TRUE (listener.changes.empty());

    clock.advance (1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !listener.changes.empty(); }, generousWaitMs));
    ASSERT_TRUE (runMessageLoopForReads (clock, 3));
    EXPECT_EQ (listener.changes, (std::vector<Change>{ { timeModule, 4 } }));
    EXPECT_EQ (favoriteValuesOf (store.getFavoriteWave (timeModule, 4)), pointsOf (-0.5f));
}

TEST (FlexerFavoriteWaveHandler, AnyDifferentModificationTimeCountsAsAChange)
{
    ScratchFolder scratch;
    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);
    FavoriteListener listener;
    store.attach (&listener);
    ASSERT_TRUE (store.setFavoriteWave (volume, 1, makeFavorite (0.5f)));
    listener.changes.clear();

    const auto file = store.getSlotFile (volume, 1);
    const auto written = getFileModificationTimeMs (file);

    // An older file with other content: reloaded.
    ASSERT_TRUE (makeFavorite (0.125f)->writeJsonFile (file));
    ASSERT_TRUE (setModificationTimeMs (file, written - 60000));
    store.reloadChangedFiles (volume);
    EXPECT_EQ (favoriteValuesOf (store.getFavoriteWave (volume, 1)), pointsOf (0.125f));

    // Unchanged time: nothing read, nothing told.
    store.reloadChangedFiles (volume);
    EXPECT_EQ (listener.changes, (std::vector<Change>{ { volume, 1 } }));
}

TEST (FlexerFavoriteWaveHandler, ReadsOnlyTheNineSlotFilesAndBadFilesLeaveSlotsEmpty)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("favoriteWaves").getChildFile ("Filter");
    folder.createDirectory();
    ASSERT_TRUE (makeFavorite (0.5f)->writeJsonFile (folder.getChildFile ("Wave10.json")));
    ASSERT_TRUE (makeFavorite (0.5f)->writeJsonFile (folder.getChildFile ("wave1.json")));
    ASSERT_TRUE (folder.getChildFile ("Wave2.json").replaceWithText ("{ not json"));
    ASSERT_TRUE (
        folder.getChildFile ("Wave3.json").replaceWithText ("{\"version\": 1, \"waveSize\": 0, \"points\": []}"));
    ASSERT_TRUE (makeFavorite (1.0f)->writeJsonFile (folder.getChildFile ("Wave4.json")));

    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);

    for (int slot = 0; slot < FlexerFavoriteWaveHandler::numSlots; ++slot)
        EXPECT_EQ (store.getFavoriteWave (2, slot) != nullptr, slot == 3) << slot;
}

TEST (FlexerFavoriteWaveHandler, FoldersOfUnofferedModulesAreReadAtStartButNotWatched)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("favoriteWaves").getChildFile ("Delay");
    folder.createDirectory();
    ASSERT_TRUE (makeFavorite (0.5f)->writeJsonFile (folder.getChildFile ("Wave1.json")));

    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);
    ASSERT_NE (store.getFavoriteWave (delay, 0), nullptr);

    FavoriteListener listener;
    store.attach (&listener);
    ASSERT_TRUE (makeFavorite (0.25f)->writeJsonFile (folder.getChildFile ("Wave2.json")));
    runMessageLoopFor (5 * latencyMs);
    EXPECT_TRUE (listener.changes.empty());
    EXPECT_EQ (store.getFavoriteWave (delay, 1), nullptr);
}

TEST (FlexerFavoriteWaveHandler, AFailedWriteKeepsThePreviousFavouriteAndReportsFailure)
{
    ScratchFolder scratch;
    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);
    ASSERT_TRUE (store.setFavoriteWave (volume, 2, makeFavorite (0.5f)));

    FavoriteListener listener;
    store.attach (&listener);

    // The module folder is gone and a file stands in its place: the slot file cannot be written.
    const auto folder = store.getModuleFolder (volume);
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("blocked"));

    EXPECT_FALSE (store.setFavoriteWave (volume, 2, makeFavorite (-0.5f)));
    ASSERT_NE (store.getFavoriteWave (volume, 2), nullptr);
    EXPECT_EQ (favoriteValuesOf (store.getFavoriteWave (volume, 2)), pointsOf (0.5f));
    EXPECT_TRUE (listener.changes.empty());
}

TEST (FlexerFavoriteWaveHandler, OutOfRangeModulesAndSlotsAreRefused)
{
    ScratchFolder scratch;
    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);

    const std::pair<int, int> bad[] = { { -1, 0 }, { 16, 0 }, { 0, -1 }, { 0, 9 } };

    for (const auto& [module, slot] : bad)
    {
        EXPECT_EQ (store.getFavoriteWave (module, slot), nullptr);
        EXPECT_FALSE (store.setFavoriteWave (module, slot, makeFavorite (0.5f)));
        EXPECT_EQ (store.getSlotFile (module, slot), juce::File());
        store.reloadChangedFiles (module); // does nothing, does not crash
    }
}

TEST (FlexerFavoriteWaveHandler, ListenersMayLeaveOrDestroyTheStoreDuringANotification)
{
    ScratchFolder scratch;
    auto store = std::make_unique<FlexerFavoriteWaveHandler> (scratch.folder, latencyMs);
    FavoriteListener leaving, staying;
    leaving.onChange = [&] { store->detach (&leaving); };
    store->attach (&leaving);
    store->attach (&staying);

    store->notifyWaveFileChanged (volume, 1);
    store->notifyWaveFileChanged (volume, 2);
    EXPECT_EQ (leaving.changes, (std::vector<Change>{ { volume, 1 } }));
    EXPECT_EQ (staying.changes, (std::vector<Change>{ { volume, 1 }, { volume, 2 } }));

    // A listener that destroys the store stops the round, also in the middle of a reload.
    FavoriteListener destroying;
    destroying.onChange = [&] { store.reset(); };
    store->attach (&destroying);

    const auto folder = scratch.folder.getChildFile ("favoriteWaves").getChildFile ("Volume");
    ASSERT_TRUE (makeFavorite (0.5f)->writeJsonFile (folder.getChildFile ("Wave1.json")));
    ASSERT_TRUE (makeFavorite (0.5f)->writeJsonFile (folder.getChildFile ("Wave2.json")));
    store->reloadChangedFiles (volume);

    EXPECT_EQ (store, nullptr);
    EXPECT_EQ (destroying.changes.size(), 1u);
    EXPECT_TRUE (staying.getBroadcasters().empty());
}

// A favourite file that no parser should see (200,000 "[", or a file far larger than any wave) crashed every new
// instance while it loaded its favourites. It is skipped: its slot stays empty, the other slots load, the file stays.
TEST (FlexerFavoriteWaveHandler, HostileSlotFilesAreSkippedAndKeptWhileTheOtherSlotsLoad)
{
    const juce::String hostile[] = {
        juce::String::repeatedString ("[", 200000),
        juce::String::repeatedString ("{\"a\":", 20000),
        // Valid JSON of a wave, but padded far beyond what 500 points can take.
        WaveJson::toJsonText (pointsOf (0.5f)) + juce::String::repeatedString (" ", (int) WaveJson::maxTextBytes),
    };

    ScratchFolder scratch;
    {
        FlexerFavoriteWaveHandler first (scratch.folder, latencyMs);
        ASSERT_TRUE (first.setFavoriteWave (volume, 0, makeFavorite (0.5f)));
    }

    const auto folder = scratch.folder.getChildFile ("favoriteWaves").getChildFile ("Volume");
    for (int i = 0; i < (int) std::size (hostile); ++i)
        ASSERT_TRUE (folder.getChildFile ("Wave" + juce::String (i + 2) + ".json").replaceWithText (hostile[i]));

    // A named pipe that nobody writes to: opening it would wait for ever.
    const auto pipe = folder.getChildFile ("Wave9.json");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    FlexerFavoriteWaveHandler store (scratch.folder, latencyMs);
    EXPECT_EQ (favoriteValuesOf (store.getFavoriteWave (volume, 0)), pointsOf (0.5f));
    for (int i = 0; i < (int) std::size (hostile); ++i)
    {
        EXPECT_EQ (store.getFavoriteWave (volume, i + 1), nullptr) << "slot " << i + 2;
        const auto file = folder.getChildFile ("Wave" + juce::String (i + 2) + ".json");
        EXPECT_EQ (file.getSize(), (juce::int64) hostile[i].getNumBytesAsUTF8()) << "slot " << i + 2;
    }
    EXPECT_EQ (store.getFavoriteWave (volume, 8), nullptr);
    EXPECT_TRUE (pipe.exists()) << "the pipe stays";
}

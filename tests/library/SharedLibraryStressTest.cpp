#include "LibraryTestSupport.h"
#include "library/DatabaseController.h"
#include "library/DatabaseInitializer.h"
#include "support/ChildRoles.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
/** What one writer did: how many presets it saved and liked (-1 when an error was reported, its close included) and
    how many of those likes found the library held and were kept waiting (`pending`). */
struct Writes
{
    int saves = 0;
    int pending = 0;
};

/** The key of a writer's save, shaped as the content hash a saved preset is keyed by (a start drops a note that names
    anything else, as none of the product's). `prefix` is one hexadecimal digit per writer. */
juce::String presetKey (const juce::String& prefix, int save)
{
    return (prefix + juce::String (save)).paddedLeft ('0', 32);
}

/** One plug-in instance's view of the shared library: its own connection, controller and error list. Saves (a row
    and its queued series) and likes for `milliseconds`, then closes. A like the library cannot take at once waits: it
    lands with a later write or at the close, or, when the close still finds the library held, is kept as its note
    for the next start. */
Writes saveAndLike (const juce::File& file, const juce::String& prefix, int milliseconds)
{
    std::atomic<int> errors{ 0 };
    Writes writes;
    {
        Database database (
            file.getFullPathName(),
            [&errors] (juce::String) { ++errors; },
            true);
        DatabaseController controller (database);
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
        while (juce::Time::getMillisecondCounter() < end)
        {
            Preset preset;
            preset.hash = presetKey (prefix, writes.saves);
            preset.name = "Preset " + preset.hash;
            auto& presets = controller.getPresets();
            if (const auto status = LibraryCommandQueue::insert (presets, presets.getTableName(), preset);
                ! status.succeeded())
            {
                std::fprintf (stderr, "insert failed: %d %s\n", status.code, status.message.toRawUTF8());
                return { -1, writes.pending };
            }
            controller.getQueue().putNew (LibraryCommandQueue::presetTarget (preset.hash),
                                          LibraryCommandQueue::columnValues (preset));
            if (controller.setPresetLiked (preset.hash, true) == LibraryWriteQueue::Outcome::pending)
                ++writes.pending;
            ++writes.saves;
        }
    }
    // Counted after the close: a waiting like that it could neither write nor keep is reported there.
    if (errors != 0)
        writes.saves = -1;
    return writes;
}

/** Another process of the shared library: "FILE PREFIX MILLISECONDS RESULT" saves and likes, then writes its count of
    saves (or -1) and of likes kept waiting into RESULT. */
const TestSupport::ChildRoleRegistration
    writerRole ("shared-library-writer",
                [] (const juce::StringArray& arguments)
                {
                    if (arguments.size() != 4)
                        return 2;
                    const auto writes =
                        saveAndLike (juce::File (arguments[0]), arguments[1], arguments[2].getIntValue());
                    return juce::File (arguments[3])
                                   .replaceWithText (juce::String (writes.saves) + " " + juce::String (writes.pending))
                               ? 0
                               : 1;
                });

/** The counts a writer process left in `result`; its saves are 0 when it left none. */
Writes readWrites (const juce::File& result)
{
    const auto fields = juce::StringArray::fromTokens (result.loadFileAsString(), false);
    return { fields[0].getIntValue(), fields[1].getIntValue() };
}

int count (Database& database, const juce::String& sql)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { value = -1; }
        void addRow (int columns, char** values, char**) override
        {
            value = readCell (columns, values, 0).getIntValue();
        }
        int value = -1;
    } collector;
    database.executeRaw (sql, &collector);
    return collector.value;
}
} // namespace

TEST (SharedLibrary, TwoInstancesAndTwoMoreProcessesSaveAndLikeForTenSecondsWithoutALostEditOrAnError)
{
    ProductLibraryHome home;
    ASSERT_TRUE (home.folder.createDirectory().wasOk());
    const auto file = home.file();
    {
        Database database (
            file.getFullPathName(),
            [] (juce::String) {},
            true);
        DatabaseInitializer::createSchema (database);
    }
    constexpr int milliseconds = 10000;

    // Two more processes, each writing its counts into a file the parent reads after it ended.
    TestSupport::ScratchFolder results;
    const std::array<juce::String, 2> prefixes{ "c", "d" };
    std::array<juce::ChildProcess, 2> children;
    for (size_t i = 0; i < children.size(); ++i)
        ASSERT_TRUE (
            TestSupport::startChildRole (children[i],
                                         "shared-library-writer",
                                         { file.getFullPathName(),
                                           prefixes[i],
                                           juce::String (milliseconds),
                                           results.folder.getChildFile (prefixes[i] + ".txt").getFullPathName() }));

    std::array<Writes, 4> writers;
    std::thread other ([&] { writers[1] = saveAndLike (file, "b", milliseconds); });
    writers[0] = saveAndLike (file, "a", milliseconds);
    other.join();
    for (auto& child : children)
        EXPECT_TRUE (child.waitForProcessToFinish (120000)) << "a writer process did not end";
    for (size_t i = 0; i < children.size(); ++i)
        writers[2 + i] = readWrites (results.folder.getChildFile (prefixes[i] + ".txt"));

    int saves = 0, pending = 0;
    for (const auto& writes : writers)
    {
        ASSERT_GT (writes.saves, 0);
        saves += writes.saves;
        pending += writes.pending;
    }
    const auto notesFolder = file.getSiblingFile (".pending-presets");
    const auto notes = [&notesFolder] { return notesFolder.findChildFiles (juce::File::findFiles, false); };
    const int kept = notes().size();
    {
        // Every like is in the library or, kept at its instance's close, in a note beside it. Each save queues begin,
        // five parts and end, then its like one update, written with the like.
        Database database (
            file.getFullPathName(),
            [] (juce::String) {},
            true);
        const int liked = count (database, "SELECT COUNT(*) FROM presets WHERE liked = 1;");
        std::printf ("%d saves and likes: %d likes kept waiting for the library, %d of them still at their instance's "
                     "close and kept as notes; %d likes in the library before the next start\n",
                     saves,
                     pending,
                     kept,
                     liked);
        EXPECT_LE (kept, pending) << "a note is kept for a like that waited, and for nothing else";
        EXPECT_EQ (liked + kept, saves);
        EXPECT_EQ (count (database, "SELECT COUNT(*) FROM queue;") + kept, saves * 8);
    }

    // The user meets the likes at the next start, which lands what the closes kept.
    {
        ProductTestInstance start;
        auto& manager = *start.processor->getProductFactory().getService<PresetManager> (ServiceDomain::shared);
        ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&manager] { return manager.isLibraryReady(); }));
        EXPECT_TRUE (TestSupport::runMessageLoopUntil (
            [&] { return notes().isEmpty() && manager.getDatabaseController().getWrites().getNumPending() == 0; }))
            << notes().size() << " notes not landed";
    }
    Database database (
        file.getFullPathName(),
        [] (juce::String) {},
        true);
    EXPECT_EQ (count (database, "SELECT COUNT(*) FROM presets WHERE liked = 1;"), saves);
    EXPECT_EQ (count (database, "SELECT COUNT(*) FROM queue;"), saves * 8);
}

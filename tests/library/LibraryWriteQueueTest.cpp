#include "LibraryTestSupport.h"
#include "library/DatabaseController.h"
#include "library/database/Database.h"
#include "support/MessageLoop.h"
#include "support/library/LibraryHolders.h"

#include <gtest/gtest.h>

namespace LibraryWriteQueueTestDetail
{
/** The scratch library with three presets: "a1" and "b2" the user's own, "c3" another author's. */
struct WriteLibrary : ScratchLibrary
{
    WriteLibrary()
    {
        add ("a1", "One", "");
        add ("b2", "Two", "");
        add ("c3", "Three", "Brellinox");
    }

    void add (const juce::String& hash, const juce::String& name, const juce::String& author)
    {
        Preset row;
        row.hash = hash;
        row.name = name;
        row.author = author;
        DatabaseTableView<Preset> presets (database);
        EXPECT_TRUE (LibraryCommandQueue::insert (presets, presets.getTableName(), row).succeeded());
    }

    juce::File file() const { return folder.folder.getChildFile ("presets.db"); }
    juce::StringArray presets() { return rows ("SELECT hash, name, liked FROM presets ORDER BY hash;"); }
    juce::StringArray queue() { return rows ("SELECT command, row_key, column, value FROM queue ORDER BY rowid;"); }
};

double millisecondsOf (const std::function<void()>& call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace LibraryWriteQueueTestDetail

TEST (LibraryWrites, EditsBesideAnotherProcesssWriteReturnAtOnceAndLandInOrderOnceItEnds)
{
    using namespace LibraryWriteQueueTestDetail;
    using namespace TestSupport;
    WriteLibrary library;
    DatabaseController controller (library.database);
    const auto before = library.presets();
    using Outcome = LibraryWriteQueue::Outcome;

    std::vector<std::pair<int, bool>> told;
    const auto done = [&told] (int action)
    { return [&told, action] (bool written) { told.emplace_back (action, written); }; };
    OtherProcessWriter other (library.file());
    ASSERT_TRUE (other.isHolding());
    const std::vector<std::pair<const char*, std::function<Outcome()>>> actions{
        { "rename", [&] { return controller.setPresetName ("a1", "Uno", done (0)); } },
        { "like", [&] { return controller.setPresetLiked ("a1", true, done (1)); } },
        { "unlike", [&] { return controller.setPresetLiked ("a1", false, done (2)); } },
        { "like again", [&] { return controller.setPresetLiked ("a1", true, done (3)); } },
        { "delete", [&] { return controller.deletePreset ("b2", done (4)); } },
        { "rename another author's", [&] { return controller.setPresetName ("c3", "Mine", done (5)); } },
    };
    for (const auto& entry : actions)
    {
        const auto& [what, action] = entry;
        Outcome outcome{};
        const auto ms = millisecondsOf ([&] { outcome = entry.second(); });
        std::printf ("%s beside another process's write returned in %.1f ms\n", what, ms);
        // A write that waits for the lock takes the statement's budget of seconds.
        EXPECT_LT (ms, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds)) << what;
        EXPECT_EQ (outcome, Outcome::pending) << what;
    }
    EXPECT_EQ (controller.getWrites().getNumPending(), 6);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * LibraryWriteQueue::retryMilliseconds);
    EXPECT_TRUE (told.empty());
    EXPECT_EQ (library.presets(), before) << "nothing half written";
    EXPECT_TRUE (library.queue().isEmpty());
    EXPECT_TRUE (library.errors.isEmpty()) << library.errors.joinIntoString ("\n");

    other.release();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return controller.getWrites().getNumPending() == 0; }));
    const std::vector<std::pair<int, bool>> inOrder{ { 0, true }, { 1, true }, { 2, true },
                                                     { 3, true }, { 4, true }, { 5, true } };
    EXPECT_EQ (told, inOrder);
    EXPECT_EQ (library.presets(), juce::StringArray ({ "a1|Uno|1", "c3|Three|0" }));
    EXPECT_EQ (library.queue(), juce::StringArray ({ "update|a1|name|Uno", "update|a1|liked|1", "delete|b2||" }))
        << "one update per cell, the last value; nothing for another author's preset";
    EXPECT_TRUE (library.errors.isEmpty()) << library.errors.joinIntoString ("\n");

    // A free library writes at once.
    EXPECT_EQ (controller.setPresetName ("a1", "One"), Outcome::written);
    EXPECT_EQ (library.presets()[0], "a1|One|1");
}

TEST (LibraryWrites, AnEditHeldPastTheGiveUpTimeIsReportedOnceAndTheNextOneStillLands)
{
    using namespace LibraryWriteQueueTestDetail;
    using namespace TestSupport;
    WriteLibrary library;
    DatabaseController controller (library.database);
    auto& writes = controller.getWrites();
    writes.setGiveUpMilliseconds (400);
    std::vector<bool> told;

    ConnectionHolder holder (library.database);
    EXPECT_EQ (controller.setPresetLiked ("a1", true, [&] (bool written) { told.push_back (written); }),
               LibraryWriteQueue::Outcome::pending);
    const auto ms =
        millisecondsOf ([&] { ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return ! told.empty(); })); });
    std::printf ("an edit held past a give-up time of 400 ms was reported after %.0f ms\n", ms);
    // The retries and the report wait no longer for the held connection than the retries' own pace; a retry that
    // waited for it would take a statement's budget.
    EXPECT_LT (ms,
               400.0 + 2 * LibraryWriteQueue::retryMilliseconds
                   + TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
    EXPECT_EQ (told, std::vector<bool>{ false });
    EXPECT_EQ (library.errors.size(), 1) << "reported like a statement out of its budget";
    EXPECT_EQ (writes.getNumPending(), 0);

    EXPECT_EQ (controller.setPresetName ("b2", "Dos", [&] (bool written) { told.push_back (written); }),
               LibraryWriteQueue::Outcome::pending);
    holder.release();
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return told.size() == 2; }));
    EXPECT_TRUE (told[1]);
    EXPECT_EQ (library.presets(), juce::StringArray ({ "a1|One|0", "b2|Dos|0", "c3|Three|0" }));
    EXPECT_EQ (library.errors.size(), 1);
}

TEST (LibraryWrites, ClosingWithEditsPendingWritesThemOrKeepsThemAsNotesWithinOneShortWait)
{
    using namespace LibraryWriteQueueTestDetail;
    for (const bool endsFirst : { true, false })
    {
        // The other process ends before the close (the close writes what waited), or still holds the library at
        // the close (one short wait, then every edit is kept as a note for the next start; nothing is reported,
        // nothing is half written).
        SCOPED_TRACE (endsFirst ? "ends before the close" : "holds at the close");
        WriteLibrary library;
        auto controller = std::make_unique<DatabaseController> (library.database);
        TestSupport::OtherProcessWriter other (library.file());
        ASSERT_TRUE (other.isHolding());
        controller->setPresetName ("a1", "Uno");
        controller->deletePreset ("b2");
        ASSERT_EQ (controller->getWrites().getNumPending(), 2);
        if (endsFirst)
            other.release();
        const auto ms = millisecondsOf ([&] { controller.reset(); });
        other.release();
        const auto notes =
            library.folder.folder.getChildFile (".pending-presets").findChildFiles (juce::File::findFiles, false);
        EXPECT_TRUE (library.errors.isEmpty()) << library.errors.joinIntoString ("\n");
        if (endsFirst)
        {
            // The library is free: the first edit is written. The close spends one short wait in all, so on a machine
            // slow enough that writing took it (a loaded or sanitized build) the second is kept as a note instead;
            // either way nothing is lost and nothing is half written.
            const auto presets = library.presets();
            if (notes.isEmpty())
            {
                EXPECT_EQ (presets, juce::StringArray ({ "a1|Uno|0", "c3|Three|0" }));
                EXPECT_EQ (library.queue(), juce::StringArray ({ "update|a1|name|Uno", "delete|b2||" }));
            }
            else
            {
                EXPECT_EQ (presets, juce::StringArray ({ "a1|Uno|0", "b2|Two|0", "c3|Three|0" }));
                EXPECT_EQ (library.queue(), juce::StringArray ({ "update|a1|name|Uno" }));
                EXPECT_EQ (notes.size(), 1);
            }
        }
        else
        {
            std::printf ("a close beside another process's write took %.0f ms\n", ms);
            // One short wait of 50 ms (the latency benchmark's figure); a statement's budget took 4 s.
            EXPECT_LT (ms, TestSupport::faultSeparatingBoundMs (Database::statementBudgetMilliseconds));
            EXPECT_EQ (library.presets(), juce::StringArray ({ "a1|One|0", "b2|Two|0", "c3|Three|0" }));
            EXPECT_TRUE (library.queue().isEmpty());
            EXPECT_EQ (notes.size(), 2);
        }
    }
}

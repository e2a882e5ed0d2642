#include "library/LibrarySyncTables.h"
#include "LibraryTestSupport.h"
#include "library/DatabaseController.h"
#include "library/DatabaseInitializer.h"

#include <gtest/gtest.h>

TEST (LibrarySyncTables, ReplayingTheQueueOntoFreshCopiesReproducesTheLiveRowsAndKeepsTheQueue)
{
    ScratchLibrary library;
    DatabaseController controller (library.database);
    DatabaseTableView<Preset> presets (library.database);
    // The server's state, present both live and in the download.
    Preset server;
    server.hash = "aa";
    server.name = "Server";
    server.author = "Brellinox";
    LibraryCommandQueue::insert (presets, presets.getTableName(), server);
    Preset gone = server;
    gone.hash = "bb";
    // The user's own, uploaded before: the user may delete it.
    gone.author = {};
    LibraryCommandQueue::insert (presets, presets.getTableName(), gone);

    // Local edits: a new preset renamed with a quote, a like, a delete, plus rows of unknown tables and columns.
    Preset added;
    added.hash = "cc";
    added.name = "It's Warm";
    added.version = 74;
    added.custom = "drive";
    LibraryCommandQueue::insert (presets, presets.getTableName(), added);
    controller.getQueue().putNew (LibraryCommandQueue::presetTarget ("cc"), LibraryCommandQueue::columnValues (added));
    controller.setPresetName ("cc", "Bob's");
    controller.setPresetLiked ("aa", true);
    controller.deletePreset ("bb");
    controller.getQueue().putUpdates ({ "no_such_table", "aa", "" }, { { "name", "x" } });
    controller.getQueue().putUpdates (LibraryCommandQueue::presetTarget ("aa"), { { "no_such_column", "x" } });
    const auto queued = library.rows ("SELECT * FROM queue ORDER BY rowid;");
    const auto live = library.rows ("SELECT * FROM presets ORDER BY hash;");

    const auto handlers = TemporaryTableHandler::createLibraryHandlers (library.database);
    for (const auto& handler : handlers)
        ASSERT_TRUE (handler->createCopy());
    LibraryCommandQueue::insert (presets, "presets_tmp", server);
    LibraryCommandQueue::insert (presets, "presets_tmp", gone);

    EXPECT_FALSE (LibrarySyncTables::finalize (library.database, handlers).isError());

    EXPECT_EQ (library.rows ("SELECT * FROM presets ORDER BY hash;"), live);
    EXPECT_EQ (library.rows ("SELECT * FROM queue ORDER BY rowid;"), queued);
    EXPECT_TRUE (library.rows ("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '%_tmp';").isEmpty());
    EXPECT_EQ (library.rows ("SELECT COUNT(*) FROM sqlite_master WHERE type='index';"), juce::StringArray ("5"))
        << "the swapped tables get their indexes back";
    EXPECT_TRUE (library.errors.isEmpty()) << library.errors.joinIntoString ("\n");
}

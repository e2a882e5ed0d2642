#include "library/database/TemporaryTableHandler.h"
#include "LibraryTestSupport.h"
#include "library/LibraryCommandQueue.h"
#include "library/PackInfo.h"

#include <gtest/gtest.h>

TEST (TemporaryTableHandler, TheCopiesListTheirOwnFileKeysAndALeftoverCopyIsMadeAfresh)
{
    ScratchLibrary library;
    const auto handlers = TemporaryTableHandler::createLibraryHandlers (library.database);
    ASSERT_EQ (handlers.size(), 3u);
    const std::vector<std::pair<juce::String, juce::String>> expected{ { "presets_tmp", "hash" },
                                                                       { "packs_tmp", "image_hash" },
                                                                       { "pack_positions_tmp", "" } };
    for (size_t i = 0; i < handlers.size(); ++i)
    {
        EXPECT_EQ (handlers[i]->getTableName(), expected[i].first);
        EXPECT_EQ (handlers[i]->getFileColumn(), expected[i].second);
    }

    // The live table holds a row that the copy must not list.
    DatabaseTableView<Preset> presets (library.database);
    Preset live;
    live.hash = "11111111111111111111111111111111";
    LibraryCommandQueue::insert (presets, "presets", live);

    // A copy left over with a row in it is emptied by a new copy.
    for (const auto& handler : handlers)
        ASSERT_TRUE (handler->createCopy());
    Preset stale = live;
    stale.hash = "22222222222222222222222222222222";
    LibraryCommandQueue::insert (presets, "presets_tmp", stale);
    ASSERT_TRUE (handlers[0]->createCopy());
    EXPECT_TRUE (handlers[0]->getFileKeys().isEmpty());

    Preset copied = live;
    copied.hash = "33333333333333333333333333333333";
    LibraryCommandQueue::insert (presets, "presets_tmp", copied);
    Preset unnamed = live;
    unnamed.hash = "";
    LibraryCommandQueue::insert (presets, "presets_tmp", unnamed);
    EXPECT_EQ (handlers[0]->getFileKeys(), juce::StringArray (copied.hash, ""))
        << "the copy's keys in table order, an empty one as it is";

    DatabaseTableView<PackInfo> packs (library.database);
    PackInfo pack;
    pack.name = "Mood@Warm";
    pack.image_hash = "44444444444444444444444444444444";
    LibraryCommandQueue::insert (packs, "packs_tmp", pack);
    EXPECT_EQ (handlers[1]->getFileKeys(), juce::StringArray (pack.image_hash));
    EXPECT_TRUE (handlers[2]->getFileKeys().isEmpty()) << "pack positions name no files";

    // Dropping removes the copy; dropping what is not there succeeds.
    for (const auto& handler : handlers)
    {
        EXPECT_TRUE (handler->dropCopy());
        EXPECT_FALSE (handler->copyExists());
        EXPECT_TRUE (handler->dropCopy());
    }
    EXPECT_TRUE (handlers[0]->getFileKeys().isEmpty()) << "a missing copy lists nothing";
    library.errors.clear();
}

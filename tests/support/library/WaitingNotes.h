#pragma once

#include "library/PresetManager.h"
#include "library/database/Database.h"
#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"
#include "support/library/LibraryHolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport
{
/** What an instance left when it closed while another process held the library: five writes kept as notes beside
    it (a saved preset, a like, a rename, a deletion and a pack profile), and that other process, still holding. */
struct WaitingNotes
{
    /** Saves three presets (to be liked, renamed and deleted) in the library of the product's data folder, then
        has another process hold it and an instance make the five writes and close. */
    explicit WaitingNotes (const juce::File& libraryFolder, juce::int64 firstTime)
        : folder (libraryFolder)
    {
        pack.name = "My Held Pack";
        pack.teaser = "written once the library is free";
        {
            ProductTestInstance instance;
            auto& manager = managerOf (instance);
            EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return manager.isLibraryReady(); }));
            liked = manager.addPreset ("Held Like", firstTime++).second;
            renamed = manager.addPreset ("Held Rename", firstTime++).second;
            deleted = manager.addPreset ("Held Delete", firstTime++).second;
        }
        other = std::make_unique<OtherProcessWriter> (libraryFile());
        EXPECT_TRUE (other->isHolding());
        ProductTestInstance instance;
        auto& manager = managerOf (instance);
        auto& controller = manager.getDatabaseController();
        const auto added = manager.addPreset ("Saved While Held", firstTime++);
        EXPECT_EQ (added.first, PresetManager::AddStatus::queued);
        saved = added.second;
        using Outcome = DatabaseController::Outcome;
        EXPECT_EQ (controller.setPresetLiked (liked, true), Outcome::pending);
        EXPECT_EQ (controller.setPresetName (renamed, "Renamed While Held"), Outcome::pending);
        EXPECT_EQ (controller.deletePreset (deleted), Outcome::pending);
        EXPECT_EQ (controller.setPackProfile (pack), Outcome::pending);
    }

    static PresetManager& managerOf (const ProductTestInstance& instance)
    {
        return *instance.processor->getProductFactory().getService<PresetManager> (ServiceDomain::shared);
    }

    juce::File libraryFile() const { return folder.getChildFile ("presets.db"); }

    /** The notes beside the library. */
    juce::Array<juce::File> notes() const
    {
        return folder.getChildFile (".pending-presets").findChildFiles (juce::File::findFiles, false);
    }

    /** The writes of the notes that are not in the library (empty once every one landed). */
    juce::StringArray unlanded() const
    {
        juce::StringArray missing;
        const auto expect = [&] (const char* what, const juce::String& sql, const juce::String& value)
        {
            if (cell (sql) != value)
                missing.add (what);
        };
        expect ("save", "SELECT name FROM presets WHERE hash = '" + saved + "';", "Saved While Held");
        expect ("like", "SELECT liked FROM presets WHERE hash = '" + liked + "';", "1");
        expect ("rename", "SELECT name FROM presets WHERE hash = '" + renamed + "';", "Renamed While Held");
        expect ("delete", "SELECT COUNT(*) FROM presets WHERE hash = '" + deleted + "';", "0");
        expect ("pack", "SELECT teaser FROM packs WHERE name = '" + pack.name + "';", pack.teaser);
        return missing;
    }

    /** The first cell of the first row of `sql` on the library file (a connection of its own). */
    juce::String cell (const juce::String& sql) const
    {
        struct First : DatabaseResultCollector
        {
            void reset() override { text.clear(); }
            void addRow (int count, char** values, char**) override
            {
                if (text.isEmpty())
                    text = readCell (count, values, 0);
            }
            juce::String text;
        } first;
        Database database (
            libraryFile().getFullPathName(),
            [] (juce::String) {},
            false);
        database.executeRaw (sql, &first);
        return first.text;
    }

    juce::File folder;
    juce::String saved, liked, renamed, deleted;
    PackInfo pack;
    std::unique_ptr<OtherProcessWriter> other;
};
} // namespace TestSupport

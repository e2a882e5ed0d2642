#include "LibraryTestSupport.h"
#include "library/DatabaseController.h"
#include "library/DatabaseInitializer.h"
#include "library/LibraryUpgrade.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
/** The scratch library with the queue's rows and helpers to add presets. */
struct QueueLibrary : ScratchLibrary
{
    std::vector<LibraryCommand> queue()
    {
        std::vector<LibraryCommand> rows;
        LibraryCommandQueue::readAll (database, rows);
        return rows;
    }

    juce::StringArray column (const juce::String& sql) { return rows (sql); }

    void addPreset (const juce::String& hash, const juce::String& name, bool liked = false)
    {
        Preset row;
        row.hash = hash;
        row.name = name;
        row.liked = liked;
        DatabaseTableView<Preset> presets (database);
        ASSERT_TRUE (LibraryCommandQueue::insert (presets, presets.getTableName(), row).succeeded());
    }
};

LibraryCommand command (const char* word, const char* key, const char* column = "", const char* value = "")
{
    return { word, "presets", key, "", column, value, false };
}
} // namespace

TEST (LibraryCommandQueue, WritesNewRowSeriesInColumnOrderAndCollapsesEditsOfOneCell)
{
    QueueLibrary library;
    DatabaseController controller (library.database);
    auto& queue = controller.getQueue();

    queue.putNew (LibraryCommandQueue::presetTarget ("e0"), {});
    Preset preset;
    preset.hash = "a1";
    preset.name = "It's Warm";
    preset.version = 74;
    preset.custom = "drive,filter";
    queue.putNew (LibraryCommandQueue::presetTarget ("a1"), LibraryCommandQueue::columnValues (preset));
    library.addPreset ("a1", "It's Warm");
    controller.setPresetName ("a1", "Cold");
    controller.setPresetName ("a1", "Bob's Cold");
    controller.setPresetLiked ("a1", true);
    controller.setPresetLiked ("a1", true);

    const std::vector<LibraryCommand> expected{
        command ("new__begin", "e0"),
        command ("new__end", "e0"),
        command ("new__begin", "a1"),
        command ("new__part", "a1", "author", ""),
        command ("new__part", "a1", "custom", "drive,filter"),
        command ("new__part", "a1", "liked", "0"),
        command ("new__part", "a1", "name", "It's Warm"),
        command ("new__part", "a1", "version", "74"),
        command ("new__end", "a1"),
        command ("update", "a1", "name", "Bob's Cold"),
        command ("update", "a1", "liked", "1"),
    };
    EXPECT_EQ (library.queue(), expected);
    EXPECT_EQ (library.column ("SELECT name || '|' || liked FROM presets WHERE hash='a1';"),
               juce::StringArray ("Bob's Cold|1"));
    EXPECT_TRUE (library.errors.isEmpty()) << library.errors.joinIntoString ("\n");
}

TEST (LibraryCommandQueue, DeleteLeavesOnlyTheDeleteRowOfThatPresetAndItsPackPositions)
{
    QueueLibrary library;
    DatabaseController controller (library.database);
    library.addPreset ("a1", "One");
    library.addPreset ("b2", "Two");
    DatabaseTableView<PresetPackPosition> positions (library.database);
    LibraryCommandQueue::insert (positions, positions.getTableName(), PresetPackPosition{ "a1", "Bass", 0 });
    controller.getQueue().putNew (LibraryCommandQueue::presetTarget ("a1"), { { "name", "One" } });
    controller.setPresetName ("a1", "Uno");
    controller.setPresetName ("b2", "Dos");

    controller.deletePreset ("a1");

    const std::vector<LibraryCommand> expected{ command ("update", "b2", "name", "Dos"), command ("delete", "a1") };
    EXPECT_EQ (library.queue(), expected);
    EXPECT_EQ (library.column ("SELECT hash FROM presets;"), juce::StringArray ("b2"));
    EXPECT_EQ (library.column ("SELECT pack FROM pack_positions WHERE preset='a1';"), juce::StringArray ("Bass"));
}

TEST (LibraryUpgrade, ConvertsTheOldFilesTableOnceAndReplacesOldReverbListsByKind)
{
    QueueLibrary library;
    DatabaseView view (library.database);
    view.execute ("DROP TABLE files1;");
    view.execute ("CREATE TABLE files(path TEXT, downloaded TEXT);");
    for (int i = 0; i < 82; ++i)
        view.execute ("INSERT INTO files(path,downloaded) VALUES('old/" + juce::String (i) + ".wav','"
                      + juce::String (i % 2) + "');");

    EXPECT_TRUE (LibraryUpgrade::run (library.database));
    EXPECT_EQ (library.column ("SELECT COUNT(*) FROM files1;"), juce::StringArray ("251"));
    EXPECT_EQ (library.column ("SELECT COUNT(*) FROM files1 WHERE kind='noise';"), juce::StringArray ("123"));
    EXPECT_EQ (library.column ("SELECT path FROM files1 WHERE downloaded='1' AND kind='reverb';"),
               juce::StringArray ("01 HALL/00 Standard/00 Off 0.generated",
                                  "01 HALL/00 Standard/00 Standard Hall 1 0.generated"));
    EXPECT_EQ (library.column ("SELECT COUNT(*) FROM files;"), juce::StringArray ("82"));
    EXPECT_FALSE (LibraryUpgrade::run (library.database));
    EXPECT_EQ (library.column ("SELECT COUNT(*) FROM files1;"), juce::StringArray ("251"));

    // An older impulse-response list, stored before some noise rows: every reverb row goes, whatever its position.
    view.execute ("DELETE FROM files1 WHERE kind='reverb';");
    view.execute ("DELETE FROM files1 WHERE rowid IN (SELECT rowid FROM files1 LIMIT 10);");
    view.execute (
        "INSERT INTO files1(kind,path,downloaded) VALUES('reverb','02 EPIC/10 Modern/00 Wall Of Sound r12.wav',0);");
    view.execute ("INSERT INTO files1(kind,path,downloaded) VALUES('reverb','old reverb.wav',1);");
    view.execute ("INSERT INTO files1(kind,path,downloaded) VALUES('noise','late noise.wav',0);");
    EXPECT_TRUE (LibraryUpgrade::run (library.database));
    EXPECT_EQ (library.column ("SELECT COUNT(*) FROM files1 WHERE kind='reverb';"), juce::StringArray ("128"));
    EXPECT_EQ (library.column ("SELECT COUNT(*) FROM files1 WHERE kind='noise';"), juce::StringArray ("114"));
    EXPECT_TRUE (library.column ("SELECT path FROM files1 WHERE path='old reverb.wav';").isEmpty());
    EXPECT_TRUE (library.errors.isEmpty()) << library.errors.joinIntoString ("\n");
}

TEST (LibraryUpgrade, AddsLaterNoiseFilesOnlyToTheFirstEightyTwo)
{
    for (const int rows : { 81, 83 })
    {
        QueueLibrary library;
        DatabaseView view (library.database);
        for (int i = 0; i < rows; ++i)
            view.execute ("INSERT INTO files1(kind,path,downloaded) VALUES('noise','n" + juce::String (i) + "',0);");
        LibraryUpgrade::run (library.database);
        EXPECT_EQ (library.column ("SELECT COUNT(*) FROM files1 WHERE kind='noise';"),
                   juce::StringArray (juce::String (rows)))
            << rows;
    }
}

TEST (DatabaseInitializer, UnpacksTheFactoryLibraryIntoAMissingOrEmptyLibraryOnly)
{
    TestSupport::ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("Brellinox/Kestrelon3");
    const auto file = folder.getChildFile ("presets.db");
    ServiceProvider services;

    {
        // What an instance of an older build left: the tables without a preset.
        folder.createDirectory();
        Database old (
            file.getFullPathName(),
            [] (juce::String) {},
            true);
        DatabaseInitializer::createSchema (old);
    }
    ASSERT_TRUE (DatabaseInitializer::isMissingOrEmpty (file));
    {
        DatabaseInitializer first (services, file);
        EXPECT_TRUE (first.isNewLibrary());
    }
    EXPECT_FALSE (DatabaseInitializer::isMissingOrEmpty (file));
    juce::Array<juce::File> dataFiles;
    folder.findChildFiles (dataFiles, juce::File::findFiles, true, "*.dat");
    ASSERT_FALSE (dataFiles.isEmpty());

    // A second start extracts nothing: a data file removed since stays removed.
    dataFiles[0].deleteFile();
    {
        DatabaseInitializer second (services, file);
        EXPECT_FALSE (second.isNewLibrary());
    }
    EXPECT_FALSE (dataFiles[0].exists());
}

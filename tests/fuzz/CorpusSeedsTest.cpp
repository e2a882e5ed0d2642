#include "FuzzTargets.h"

#include "document/FxpFile.h"
#include "document/migration/MigrationDocuments.h"
#include "library/DatabaseInitializer.h"
#include "library/sync/WebProtocol.h"
#include "support/document/RootDocumentRoad.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{
void writeSeed (const juce::File& folder, const char* target, const juce::String& name, const void* data, size_t size)
{
    const auto file = folder.getChildFile (target).getChildFile ("seed-" + name);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (data, size)) << file.getFullPathName();
}

void writeSeed (const juce::File& folder, const char* target, const juce::String& name, const juce::MemoryBlock& data)
{
    writeSeed (folder, target, name, data.getData(), data.getSize());
}

void writeSeed (const juce::File& folder, const char* target, const juce::String& name, const juce::String& text)
{
    writeSeed (folder, target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String replyBody (const juce::String& status, const juce::String& payload)
{
    return WebProtocol::makeReplyBody (status, payload);
}

/** A kept-library input: the file's length (four bytes, big-endian), the file, its log. */
juce::MemoryBlock keptLibraryInput (const juce::MemoryBlock& file, const juce::MemoryBlock& log)
{
    juce::MemoryBlock input;
    const auto length = (juce::uint32) file.getSize();
    const juce::uint8 header[] = { (juce::uint8) (length >> 24),
                                   (juce::uint8) (length >> 16),
                                   (juce::uint8) (length >> 8),
                                   (juce::uint8) length };
    input.append (header, sizeof (header));
    input.append (file.getData(), file.getSize());
    input.append (log.getData(), log.getSize());
    return input;
}

/** Small libraries with the product's schema and a few own presets (their series queued, a pack, a downloaded
    sound), at the product's page size and a small one: the file alone, and the file with its last transaction
    still in its log. */
void writeKeptLibrarySeeds (const juce::File& folder, const juce::File& scratch)
{
    ASSERT_TRUE (scratch.createDirectory());
    for (const int pageSize : { 4096, 512 })
    {
        const auto file = scratch.getChildFile ("seed" + juce::String (pageSize) + ".db");
        {
            Database database (
                file.getFullPathName(),
                [] (juce::String) {},
                false);
            database.executeRaw ("PRAGMA page_size = " + juce::String (pageSize) + ";", nullptr);
            DatabaseInitializer::createSchema (database);
        }
        sqlite3* connection = nullptr;
        ASSERT_EQ (sqlite3_open (file.getFullPathName().toRawUTF8(), &connection), SQLITE_OK);
        const auto run = [connection] (const juce::String& sql)
        { EXPECT_EQ (sqlite3_exec (connection, sql.toRawUTF8(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
        run ("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
        const auto preset = [] (int n)
        {
            const auto hash = FuzzTargets::keptLibraryPresetHash (n);
            juce::String sql = "INSERT INTO presets(hash,name,author,liked,version,custom) VALUES('" + hash + "','Mine "
                               + juce::String (n) + "','','" + juce::String (n % 2) + "',74,'drive');";
            const auto command = [&hash] (const char* word, const juce::String& column, const juce::String& value)
            {
                return "INSERT INTO queue(command,table_name,row_key,row_subkey,column,value,state) VALUES('"
                       + juce::String (word) + "','presets','" + hash + "','','" + column + "','" + value + "',0);";
            };
            sql << command ("new__begin", {}, {}) << command ("new__part", "author", {})
                << command ("new__part", "custom", "drive") << command ("new__part", "liked", juce::String (n % 2))
                << command ("new__part", "name", "Mine " + juce::String (n)) << command ("new__part", "version", "74")
                << command ("new__end", {}, {});
            return sql;
        };
        run ("BEGIN;" + preset (0) + preset (1) + preset (2)
             + "INSERT INTO packs(name,teaser,image_hash) VALUES('Mine@Pack','Ours','');"
               "INSERT INTO pack_positions(preset,pack,position) VALUES('"
             + FuzzTargets::keptLibraryPresetHash (0)
             + "','Mine@Pack',0);"
               "INSERT INTO files1(kind,path,downloaded) VALUES('noise','rain.wav',1);"
               "UPDATE queue SET state = 0; COMMIT;");
        run ("PRAGMA wal_checkpoint(TRUNCATE);");
        juce::MemoryBlock whole;
        ASSERT_TRUE (file.loadFileAsData (whole));
        writeSeed (folder, "kept_library", "library-" + juce::String (pageSize), keptLibraryInput (whole, {}));

        // One more preset and a rename, committed to the log only (as a crash leaves it).
        run ("BEGIN;" + preset (3) + "UPDATE presets SET name = 'Renamed' WHERE hash = '"
             + FuzzTargets::keptLibraryPresetHash (1)
             + "'; INSERT INTO queue(command,table_name,row_key,row_subkey,column,value,state) VALUES('update',"
               "'presets','"
             + FuzzTargets::keptLibraryPresetHash (1) + "','','name','Renamed',0); COMMIT;");
        juce::MemoryBlock log;
        ASSERT_TRUE (juce::File (file.getFullPathName() + "-wal").loadFileAsData (log));
        ASSERT_TRUE (file.loadFileAsData (whole));
        writeSeed (folder,
                   "kept_library",
                   "library-" + juce::String (pageSize) + "-log",
                   keptLibraryInput (whole, log));
        sqlite3_close (connection);
    }
}
} // namespace

/** Writes the seeds of the fuzz corpora (real examples written by the product's own code) into the folder named by
    KESTRELON_FUZZ_SEEDS; the fuzzers grow and minimise the corpora from them. Run on demand:
    tests_fuzz --gtest_also_run_disabled_tests --gtest_filter=FuzzCorpus.DISABLED_WriteSeeds */
TEST (FuzzCorpus, DISABLED_WriteSeeds)
{
    const juce::File folder (juce::SystemStats::getEnvironmentVariable ("KESTRELON_FUZZ_SEEDS", {}));
    ASSERT_TRUE (juce::File::isAbsolutePath (folder.getFullPathName())) << "set KESTRELON_FUZZ_SEEDS";

    // Documents of an edited state in the four formats, and as preset files.
    RootDocumentRoad road;
    road.messageTree.masterMix.set (0.3f);
    road.messageTree.moduleSlots.get (1).set (PitchFlexerId);
    road.messageTree.metaData.programName.set ("Fuzz");
    const std::pair<PluginStateTransmitter::Format, const char*> formats[] = {
        { PluginStateTransmitter::Format::Stream, "stream" },
        { PluginStateTransmitter::Format::Zip, "zip" },
        { PluginStateTransmitter::Format::Xml, "xml" },
        { PluginStateTransmitter::Format::ZipFile, "zipfile" },
    };
    for (const auto& [format, name] : formats)
    {
        const auto document = road.write (format);
        writeSeed (folder, "state_document", name, document);
        auto fxp = FxpFile::makeHeader ((juce::uint32) document.getSize());
        fxp.append (document.getData(), document.getSize());
        writeSeed (folder, "fxp_file", name, fxp);
    }

    const auto legacy = MigrationDocuments::legacyRecord();
    writeSeed (folder, "legacy_bank", "record", legacy);
    writeSeed (folder, "legacy_bank", "chunk", static_cast<const char*> (legacy.getData()) + 4, legacy.getSize() - 4);
    writeSeed (folder, "state_document", "legacy", legacy);

    // Waves: a factory wave's file text and a small wave in another size.
    const juce::File source (KESTRELON_SOURCE_DIR);
    for (const auto* name : { "filter_velmor_6.wave", "filter_velmor_1.wave" })
        writeSeed (folder,
                   "wave_json",
                   name,
                   source.getChildFile ("resources/waves").getChildFile (name).loadFileAsString());
    writeSeed (folder,
               "wave_json",
               "small",
               juce::String (R"({"version": 1, "waveSize": 100, "points": [{"x": 0, "y": 1, "f": 3}, )"
                             R"({"x": 50, "y": -0.5, "f": 1}, {"x": 100, "y": 0.25, "f": 2}]})"));

    // XML texts the product reads: a state document, a document upgrade's template and a picture.
    writeSeed (folder, "xml_text", "document", road.write (PluginStateTransmitter::Format::Xml));
    writeSeed (folder,
               "xml_text",
               "template",
               source.getChildFile ("resources/templates/liquid_band.xml").loadFileAsString());
    writeSeed (folder, "xml_text", "picture", source.getChildFile ("resources/art/dot.1a.svg").loadFileAsString());

    // Texts: the internal texts file and a few references, escapes and placeholders.
    writeSeed (folder, "texts_file", "internal", source.getChildFile ("resources/texts/texts.txt").loadFileAsString());
    writeSeed (folder,
               "texts_file",
               "references",
               juce::String ("# comment\nemptyText\nwelcome\n    Hello {@pluginName} \\x41\\n{basePluginName}\n"
                             "pluginName\n\t{@emptyText}\\{x\\}\n    {pluginVersion}\n"));

    // Replies: the envelope of each kind, a file list and the update message.
    const juce::String dump (
        "#table:presets#hash#name#author#liked#version#custom\n"
        "0123456789abcdef0123456789abcdef#Night#Brellinox#0#74#drive,filter\n"
        "#table:packs#name#teaser#image_hash\nMood@Pack 1#It's pack 1#\n"
        "#table:pack_positions#preset#pack#position\n0123456789abcdef0123456789abcdef#Mood@Pack 1#0\n");
    writeSeed (folder, "web_reply", "dump", replyBody ("OK", dump));
    writeSeed (folder, "web_reply", "files", replyBody ("OK", "PGtlc3RyZWxvbj4\nPGI-PC9iPg\n"));
    writeSeed (folder, "web_reply", "update", replyBody ("OK", "Version 3.7 is available"));
    writeSeed (folder, "web_reply", "hold", replyBody ("HOLD", "17"));
    writeSeed (folder, "web_reply", "error", replyBody ("Error", "busy"));
    writeSeed (folder, "library_dump", "dump", dump);

    writeKeptLibrarySeeds (folder, folder.getChildFile ("kept_library").getChildFile ("scratch"));
    folder.getChildFile ("kept_library").getChildFile ("scratch").deleteRecursively();
}

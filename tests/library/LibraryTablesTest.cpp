#include "library/database/LibraryTables.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/DatabaseColumnFilters.h"

#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** An in-memory library with the tables made from their descriptors. */
struct LibraryFixture
{
    LibraryFixture() { createTables (meta); }

    static void createTables (DatabaseMetaView& meta)
    {
        meta.createTable ("presets", tableOf<Preset>());
        meta.createTable ("pack_positions", tableOf<PresetPackPosition>());
        meta.createTable ("queue", tableOf<LibraryCommand>());
        meta.createTable ("files1", tableOf<DownloadableFile>());
        meta.createTable ("packs", tableOf<PackInfo>());
    }

    template <typename Row>
    DatabaseStatus insert (const Row& row)
    {
        const auto& table = tableOf<Row>();
        juce::StringArray names, values;
        for (const auto* column : table.getRowColumns())
        {
            names.add (column->getName());
            values.add (column->toSql (row));
        }
        return meta.execute ("INSERT INTO " + table.getTableName() + "(" + names.joinIntoString (", ") + ") VALUES ("
                             + values.joinIntoString (", ") + ");");
    }

    juce::StringArray reports;
    Database database{ {}, [this] (juce::String m) { reports.add (m); }, true };
    DatabaseMetaView meta{ database };
};
} // namespace

TEST (LibraryTables, CreateTableTextsFollowTheDescriptors)
{
    Database database ({}, {}, false);
    DatabaseMetaView meta (database);

    const auto createText = [] (const TableDescriptorBase& table)
    {
        juce::StringArray items;
        for (const auto* column : table.getColumns())
            items.add (column->getName() + " " + column->getType());
        return "CREATE TABLE " + table.getTableName() + "(" + items.joinIntoString (", ") + ");";
    };
    EXPECT_EQ (createText (tableOf<Preset>()),
               "CREATE TABLE presets(hash TEXT, name TEXT, author TEXT, liked TEXT, version NUM, custom TEXT);");
    EXPECT_EQ (createText (tableOf<PresetPackPosition>()),
               "CREATE TABLE pack_positions(preset TEXT, pack TEXT, position INT);");
    EXPECT_EQ (createText (tableOf<LibraryCommand>()),
               "CREATE TABLE queue(command TEXT, table_name TEXT, row_key TEXT, row_subkey TEXT, column TEXT, value "
               "TEXT, state NUM);");
    EXPECT_EQ (createText (tableOf<DownloadableFile>()), "CREATE TABLE files1(kind TEXT, path TEXT, downloaded TEXT);");
    EXPECT_EQ (createText (tableOf<PackInfo>()), "CREATE TABLE packs(name TEXT, teaser TEXT, image_hash TEXT);");

    // createTable runs exactly that text: the schema SQLite stores is the statement without its semicolon.
    ASSERT_TRUE (meta.createTable ("presets", tableOf<Preset>()).isNothing());
    juce::String stored;
    DatabaseSingleValueCollector<juce::String> collector (stored,
                                                          DefaultDatabaseStringConverter<juce::String>::instance());
    database.executeRaw ("SELECT sql FROM sqlite_master WHERE name='presets';", &collector);
    EXPECT_EQ (stored, "CREATE TABLE presets(hash TEXT, name TEXT, author TEXT, liked TEXT, version NUM, custom TEXT)");
    EXPECT_TRUE (meta.createTable ("presets", tableOf<Preset>()).isError());
}

TEST (LibraryTables, DescriptorsKeysIndicesAndLookups)
{
    const auto& presets = tableOf<Preset>();
    EXPECT_EQ (&presets, &tableOf<Preset>());
    ASSERT_EQ (presets.getColumns().size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (presets.getColumns()[(size_t) i]->getIndex(), i);
    EXPECT_EQ (presets.getKeyColumn()->getName(), "hash");
    EXPECT_EQ (presets.getSubKeyColumn(), nullptr);
    EXPECT_EQ (tableOf<LibraryCommand>().getSubKeyColumn(), nullptr);
    EXPECT_EQ (tableOf<PresetPackPosition>().getSubKeyColumn()->getName(), "pack");
    EXPECT_EQ (tableOf<DownloadableFile>().getSubKeyColumn()->getName(), "path");
    EXPECT_EQ (presets.getColumnFor (&Preset::version).getName(), "version");
    EXPECT_TRUE (tableOf<PackInfo>().getColumn ("teaser")->escapesOnImport());
    EXPECT_FALSE (tableOf<PackInfo>().getColumn ("name")->escapesOnImport());

    try
    {
        presets.getColumn ("nonsense");
        FAIL() << "an unknown column name throws";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "map::at:  key not found");
    }

    const auto* state = tableOf<LibraryCommand>().getColumn ("state");
    EXPECT_EQ (state->getType(), "NUM");
    LibraryCommand command;
    command.state = true;
    EXPECT_EQ (static_cast<const DatabaseTableColumnRowBase<LibraryCommand>*> (state)->toSql (command), "1");
    EXPECT_EQ (LibraryCommand::assignment (true).clause, "state = 1");
    EXPECT_EQ (DownloadableFile::assignment (false).clause, "downloaded = 0");
}

TEST (LibraryTables, ConvertersWriteLiteralsAndReadCellsLikeTheDatabaseDoes)
{
    const auto& text = DefaultDatabaseStringConverter<juce::String>::instance();
    const auto& number = DefaultDatabaseStringConverter<int>::instance();
    const auto& flag = DefaultDatabaseStringConverter<bool>::instance();
    EXPECT_EQ (text.toSql ("it's"), "'it''s'");
    EXPECT_EQ (text.toSql (""), "''");
    EXPECT_EQ (text.fromSqlLiteral ("'it''s'"), "it's");
    EXPECT_EQ (number.toSql (-5), "-5");
    EXPECT_EQ (flag.toSql (true), "1");
    EXPECT_EQ (flag.toSql (false), "0");

    const std::vector<std::pair<juce::String, int>> numbers{ { "", 0 },
                                                             { "42abc", 42 },
                                                             { "abc", 0 },
                                                             { " -7", -7 },
                                                             { "99999999999", INT_MAX } };
    for (const auto& [cell, value] : numbers)
        EXPECT_EQ (number.fromString (cell), value) << cell;
    const std::vector<std::pair<juce::String, bool>> flags{ { "0", false },
                                                            { "1", true },
                                                            { "false", true },
                                                            { "", true } };
    for (const auto& [cell, value] : flags)
        EXPECT_EQ (flag.fromString (cell), value) << cell;

    EXPECT_TRUE (number.convert (DatabaseResult<juce::String>()).isNothing());
    EXPECT_EQ (number.convert (DatabaseError{ 3, "x" }).getError(), (DatabaseError{ 3, "x" }));
    EXPECT_EQ (number.convert (juce::String ("12")).getValue(), 12);
}

TEST (LibraryTables, PresetDataFilesLiveTwoCharacterFoldersDeepAndOnlyForContentHashes)
{
    const juce::File folder ("/data");
    const juce::String hash ("ab0123456789abcdef0123456789abcd");
    EXPECT_EQ (presetDataFilePath (folder, hash), juce::File ("/data/a/b/" + hash + ".dat"));
    for (const auto* bad : { "", "a", "ab", "../../../../etc/passwd00000000000", "AB0123456789abcdef0123456789abcd" })
        EXPECT_EQ (presetDataFilePath (folder, bad), juce::File()) << bad;
}

TEST (LibraryTables, RowsRoundTripAndOutsideTextsStayText)
{
    LibraryFixture library;
    const auto hostile = juce::String ("x'); DROP TABLE queue; --");
    const auto umlauts = juce::String (juce::CharPointer_UTF8 ("K\xc3\xa4lte \xe2\x80\x94 \xe6\x97\xa5"));
    Preset preset{ "h1", hostile, umlauts, true, -3, "drive,filter" };
    ASSERT_TRUE (library.insert (preset).succeeded());
    LibraryCommand command{ "update", "presets", "h1", "", "name", hostile, false };
    ASSERT_TRUE (library.insert (command).succeeded());

    DatabaseTableView<Preset> presets (library.database);
    auto rows = RowsCollector<Preset>::collect (presets, DatabaseBasicFilterFactory::noFilter(), 0, 20);
    ASSERT_TRUE (rows.hasValue());
    ASSERT_EQ (rows.getValue().size(), 1u);
    EXPECT_EQ (rows.getValue()[0], preset);

    // A filter on the hostile text finds its row, and every table is still there.
    DatabaseTableView<LibraryCommand> queue (library.database);
    const DatabaseTableColumnFilter<LibraryCommand, juce::String> byValue (
        &LibraryCommand::value,
        DatabaseTableColumnFilterRelation::equal(),
        DatabaseBasicFilterFactory::makeProvider<juce::String> (hostile));
    EXPECT_EQ (DatabaseSingleValueCollector<int>::count (queue, byValue).getValue(), 1);
    ASSERT_TRUE (queue.updateWhere (byValue, { LibraryCommand::assignment (true) }).isNothing());
    EXPECT_TRUE (
        RowsCollector<LibraryCommand>::collect (queue, DatabaseBasicFilterFactory::noFilter()).getValue()[0].state);
    for (const auto* table : { "presets", "pack_positions", "queue", "files1", "packs" })
        EXPECT_TRUE (library.meta.tableExists (table).hasValue()) << table;
    EXPECT_TRUE (library.meta.tableExists ("missing").isNothing());
    EXPECT_TRUE (library.reports.isEmpty());
}

TEST (LibraryTables, PagingCountsAndShortOrNullCells)
{
    LibraryFixture library;
    for (int i = 0; i < 5; ++i)
        library.insert (Preset{ "h" + juce::String (i), "P" + juce::String (i), "", false, 1, "" });
    DatabaseTableView<Preset> presets (library.database);
    const auto all = DatabaseBasicFilterFactory::noFilter();

    const auto page = RowsCollector<Preset>::collect (presets, all, 3, 20);
    ASSERT_EQ (page.getValue().size(), 2u);
    EXPECT_EQ (page.getValue()[0].hash, "h3");
    EXPECT_TRUE (RowsCollector<Preset>::collect (presets, all, 5, 20).getValue().empty())
        << "a page past the end is empty";
    EXPECT_EQ (RowsCollector<Preset>::collectFirst (presets, all, 4).getValue().hash, "h4");
    EXPECT_TRUE (RowsCollector<Preset>::collectFirst (presets, all, 5).isNothing());
    EXPECT_EQ (DatabaseSingleValueCollector<int>::count (presets, all).getValue(), 5);
    EXPECT_EQ (
        DatabaseSingleValueCollector<int>::count (presets, DatabaseTableColumnFilter<Preset, juce::String> ("none"))
            .getValue(),
        0);
    EXPECT_EQ (findPresetByHash (presets, "h2").name, "P2");
    EXPECT_TRUE (findPresetByHash (presets, "h9").hash.isEmpty());

    // NULL cells read as empty texts, as true flags and as 0; a row shorter than the table reads the rest as empty.
    library.meta.execute ("INSERT INTO presets(hash) VALUES ('n');");
    const auto nulls = findPresetByHash (presets, "n");
    EXPECT_EQ (nulls, (Preset{ "n", "", "", true, 0, "" }));
    std::vector<Preset> shortRows;
    RowsCollector<Preset> collector (shortRows);
    library.database.executeRaw ("SELECT hash, name FROM presets WHERE hash='h1';", &collector);
    ASSERT_EQ (shortRows.size(), 1u);
    EXPECT_EQ (shortRows[0], (Preset{ "h1", "P1", "", true, 0, "" }));

    // A failing query is reported once and returns no rows.
    DatabaseTableView<PackInfo> packs (library.database);
    library.meta.execute ("DROP TABLE packs;");
    EXPECT_TRUE (RowsCollector<PackInfo>::collect (packs, DatabaseBasicFilterFactory::noFilter(), INT_MAX).isError());
    EXPECT_TRUE (DatabaseSingleValueCollector<int>::count (packs, DatabaseBasicFilterFactory::noFilter()).isError());
    EXPECT_EQ (library.reports.size(), 2);
}

#include "library/LibraryCarry.h"

#include "core/BoundedInput.h"
#include "document/DocumentBytes.h"
#include "document/migration/StateMigration.h"
#include "library/LibraryCommandQueue.h"
#include "library/LibraryDataFiles.h"
#include "library/database/DatabaseRows.h"
#include "library/database/DatabaseSalvage.h"
#include "library/database/LibraryTables.h"
#include "library/filter/DatabaseTableFilter.h"
#include "tables/DocumentKeys.h"

#include <set>

namespace LibraryCarryDetail
{
using Cell = DatabaseSalvage::Cell;
using Cells = std::vector<Cell>;

bool isFlag (const Cell& cell)
{
    return cell.text == "0" || cell.text == "1";
}

/** The columns of the row type's table, in the order the product creates them. */
template <typename Row>
std::vector<juce::String> columnsOf()
{
    std::vector<juce::String> names;
    for (const auto* column : TableDescriptor<Row, juce::String>::instance().getColumns())
        names.push_back (column->getName());
    return names;
}

/** The tables carried, with the looks of their rows: what places a page of rows that no readable page leads to.
    Among the tables of three columns a sound file's kind is never a hash, a pack place's preset always one, and a
    pack's picture is a hash or nothing. */
std::vector<DatabaseSalvage::Shape> shapes()
{
    const auto hash = [] (const Cell& cell) { return ! cell.isValue() || LibraryDataFiles::isContentHash (cell.text); };
    const auto number = [] (const Cell& cell) { return ! cell.isValue() || cell.text.containsOnly ("-0123456789"); };
    return {
        { LibraryTableNames::presets(),
          columnsOf<Preset>(),
          [=] (const Cells& c)
          { return hash (c[0]) && (! c[3].isValue() || c[3].text.isEmpty() || isFlag (c[3])) && number (c[4]); } },
        { LibraryTableNames::packPositions(),
          columnsOf<PresetPackPosition>(),
          [=] (const Cells& c) { return c[0].isValue() && hash (c[0]) && number (c[2]); } },
        { LibraryTableNames::packs(),
          columnsOf<PackInfo>(),
          [=] (const Cells& c) { return c[2].isValue() && (c[2].text.isEmpty() || hash (c[2])); } },
        { LibraryTableNames::queue(),
          columnsOf<LibraryCommand>(),
          [] (const Cells& c)
          {
              return ! c[0].isValue()
                     || juce::StringArray{ LibraryCommandQueue::newBegin(),
                                           LibraryCommandQueue::newPart(),
                                           LibraryCommandQueue::newEnd(),
                                           LibraryCommandQueue::update(),
                                           LibraryCommandQueue::remove() }
                            .contains (c[0].text);
          } },
        { LibraryTableNames::files(),
          columnsOf<DownloadableFile>(),
          [=] (const Cells& c) {
              return c[0].isValue() && ! LibraryDataFiles::isContentHash (c[0].text) && c[2].isValue() && isFlag (c[2]);
          } },
        // The sound-file list of older libraries: path and mark.
        { LibraryTableNames::filesOld(),
          { "path", "downloaded" },
          [] (const Cells& c) { return c[1].isValue() && isFlag (c[1]); } },
    };
}

/** The texts of the cells, each read whole or else `otherwise`'s text of that column (the value a new row has). */
juce::StringArray textsOf (const Cells& cells, const juce::StringArray& otherwise)
{
    juce::StringArray texts;
    for (size_t i = 0; i < cells.size(); ++i)
        texts.add (cells[i].isValue() ? cells[i].text : otherwise[(int) i]);
    return texts;
}

bool allRead (const Cells& cells)
{
    return std::all_of (cells.begin(), cells.end(), [] (const Cell& cell) { return cell.isValue(); });
}

/** The row of type Row that `texts` (in its table's column order) describe. */
template <typename Row>
Row rowFrom (const juce::StringArray& texts)
{
    Row row{};
    const auto& columns = TableDescriptor<Row, juce::String>::instance().getRowColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i]->setFromString (texts[(int) i], row);
    return row;
}

/** The queued command rows of a whole "new" series for the row `row` of `table`, as `LibraryCommandQueue::putNew`
    writes them. */
template <typename Row>
std::vector<juce::StringArray> newSeries (const juce::String& table, const Row& row)
{
    const auto& descriptor = TableDescriptor<Row, juce::String>::instance();
    juce::String key, subKey;
    for (const auto* column : descriptor.getRowColumns())
        if (column == descriptor.getKeyColumn())
            key = column->toString (row);
        else if (column == descriptor.getSubKeyColumn())
            subKey = column->toString (row);
    std::vector<juce::StringArray> series;
    series.push_back (
        juce::StringArray{ LibraryCommandQueue::newBegin(), table, key, subKey, juce::String(), juce::String(), "0" });
    for (const auto& [column, value] : LibraryCommandQueue::columnValues (row))
        series.push_back ({ LibraryCommandQueue::newPart(), table, key, subKey, column, value, "0" });
    series.push_back (
        juce::StringArray{ LibraryCommandQueue::newEnd(), table, key, subKey, juce::String(), juce::String(), "0" });
    return series;
}

/** The queued commands of `rows` (in queue order) that can be sent as they were queued: every single command read
    whole, and every "new" series whose rows all could be (begin, parts and end, one after the other, of one row),
    of the targets `keep` accepts (table, key, second key). A broken series is never sent in part (the service would
    make a row of what is left of it): `rewrite` gives the whole series again for a row that is carried, in its
    place, and nothing for any other. */
std::vector<juce::StringArray>
commandsToCarry (const std::vector<DatabaseSalvage::Row>& rows,
                 const std::function<bool (const juce::StringArray& target)>& keep,
                 const std::function<std::vector<juce::StringArray> (const juce::StringArray& target)>& rewrite)
{
    std::vector<juce::StringArray> commands;
    std::set<juce::String> rewritten;
    const auto targetOf = [] (const Cells& cells) {
        return juce::StringArray{ cells[1].text, cells[2].text, cells[3].text };
    };
    const auto broken = [&] (const Cells& cells)
    {
        const auto target = targetOf (cells);
        if (rewritten.insert (target.joinIntoString ("\t")).second)
            for (auto& command : rewrite (target))
                commands.push_back (std::move (command));
    };
    const auto follows = [&rows] (size_t i, const juce::String& command)
    {
        return i < rows.size() && rows[i].rowid == rows[i - 1].rowid + 1 && allRead (rows[i].cells)
               && rows[i].cells[0].text == command && rows[i].cells[1].text == rows[i - 1].cells[1].text
               && rows[i].cells[2].text == rows[i - 1].cells[2].text
               && rows[i].cells[3].text == rows[i - 1].cells[3].text;
    };
    for (size_t i = 0; i < rows.size();)
    {
        const auto& cells = rows[i].cells;
        if (! allRead (cells))
        {
            // A command the damage took a cell of: its series (if it has one) shows it broken by its other rows.
            ++i;
            continue;
        }
        const auto& word = cells[0].text;
        if (! keep (targetOf (cells)))
        {
            ++i;
            continue;
        }
        if (word == LibraryCommandQueue::newBegin())
        {
            auto end = i + 1;
            while (follows (end, LibraryCommandQueue::newPart()))
                ++end;
            if (follows (end, LibraryCommandQueue::newEnd()))
            {
                for (auto at = i; at <= end; ++at)
                    commands.push_back (textsOf (rows[at].cells, {}));
                i = end + 1;
            }
            else
            {
                broken (cells);
                i = end;
            }
            continue;
        }
        if (word == LibraryCommandQueue::newPart() || word == LibraryCommandQueue::newEnd())
            broken (cells);
        else
            commands.push_back (textsOf (cells, {}));
        ++i;
    }
    return commands;
}

/** A preset row as the queue describes it: what its "new" series and the edits after it give of its columns. */
struct QueuedPreset
{
    LibraryCommandQueue::Values values;
    /** Whether a "new" series of it (or a part of one) is queued: it was saved here and never synced, so that the
        queue is the only other place that knows it. */
    bool saved = false;
};

/** The presets the queue's rows (in queue order) describe, by hash; a deleted row's commands describe none. */
std::map<juce::String, QueuedPreset> queuedPresets (const std::vector<DatabaseSalvage::Row>& rows)
{
    std::map<juce::String, QueuedPreset> presets;
    for (const auto& row : rows)
    {
        const auto& cells = row.cells;
        if (! cells[0].isValue() || ! cells[1].isValue() || ! cells[2].isValue()
            || cells[1].text != LibraryTableNames::presets())
            continue;
        const auto& word = cells[0].text;
        auto& preset = presets[cells[2].text];
        if (word == LibraryCommandQueue::remove() || word == LibraryCommandQueue::newBegin())
            preset = {};
        if (word == LibraryCommandQueue::newBegin() || word == LibraryCommandQueue::newPart()
            || word == LibraryCommandQueue::newEnd())
            preset.saved = true;
        if ((word == LibraryCommandQueue::newPart() || word == LibraryCommandQueue::update()) && cells[4].isValue()
            && cells[5].isValue())
            preset.values[cells[4].text] = cells[5].text;
    }
    return presets;
}

/** The texts of a preset row in its table's column order: each cell read whole, else the queue's value of its column
    (`queued`, may be null), else the value a new row has. */
juce::StringArray presetTexts (const Cells& cells, const QueuedPreset* queued)
{
    static const juce::StringArray otherwise{ {}, {}, {}, "0", "74", {} };
    const auto columns = columnsOf<Preset>();
    juce::StringArray texts;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        if (i < cells.size() && cells[i].isValue())
            texts.add (cells[i].text);
        else if (queued != nullptr && queued->values.count (columns[i]) != 0)
            texts.add (queued->values.at (columns[i]));
        else
            texts.add (otherwise[(int) i]);
    }
    return texts;
}

/** The name the document in the data file `file` was saved under (its program name); empty when it holds none. */
juce::String savedName (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (BoundedInput::readFile (file, DocumentBytes::maxUnpackedSize, bytes) != BoundedInput::ReadOutcome::ok)
        return {};
    juce::String error;
    const auto document = StateMigration::readDocument (bytes.getData(), bytes.getSize(), error);
    const auto& name = document.getProperty (DocumentKeys::programName);
    return name.isString() ? name.toString() : juce::String();
}

/** The hashes of the data files below `folder` (`x/y/<hash>.dat`, as `presetDataFilePath` names them). */
std::vector<juce::String> dataFileHashes (const juce::File& folder)
{
    std::vector<juce::String> hashes;
    const auto isOneCharacter = [] (const juce::File& child)
    { return child.getFileName().length() == 1 && ! child.isSymbolicLink(); };
    for (const auto& first : folder.findChildFiles (juce::File::findDirectories, false))
        if (isOneCharacter (first))
            for (const auto& second : first.findChildFiles (juce::File::findDirectories, false))
                if (isOneCharacter (second))
                    for (const auto& file : second.findChildFiles (juce::File::findFiles, false, "*.dat"))
                        if (const auto hash = file.getFileNameWithoutExtension();
                            LibraryDataFiles::isContentHash (hash) && presetDataFilePath (folder, hash) == file)
                            hashes.push_back (hash);
    return hashes;
}

/** The rows the connection's statements have inserted, updated or deleted since it opened. */
int rowsChanged (Database& database)
{
    int value = 0;
    DatabaseSingleValueCollector<int> collector (value, DefaultDatabaseStringConverter<int>::instance());
    if (const auto status = database.executeRaw ("SELECT total_changes();", &collector); ! status.succeeded())
        throw DatabaseException (status.code, status.message);
    return value;
}

/** Runs each statement once per row of its rows (values bound as text), all in one immediate transaction; false when
    that failed (reported, unless it met another connection's lock in a scope that must not wait). `changed` receives
    the rows each statement wrote: a row the library already had is none. */
bool writeBound (Database& database,
                 const std::vector<std::pair<juce::String, std::vector<juce::StringArray>>>& statements,
                 std::vector<int>& changed)
{
    DatabaseMetaView meta (database);
    return ! meta.immediateTransaction (
                     [&]
                     {
                         // The work may run again after a busy attempt: counted afresh each time.
                         changed.clear();
                         auto before = rowsChanged (database);
                         for (const auto& [sql, rows] : statements)
                         {
                             if (const auto status = database.executeBound (sql, rows); ! status.succeeded())
                                 throw DatabaseException (status.code, status.message);
                             const auto after = rowsChanged (database);
                             changed.push_back (after - before);
                             before = after;
                         }
                     })
                 .isError();
}

/** Each row with the values at `keys` added again at its end: the keys of the test whether the row is there. */
std::vector<juce::StringArray> withKeys (std::vector<juce::StringArray> rows, std::initializer_list<int> keys)
{
    for (auto& row : rows)
        for (const auto key : keys)
            row.add (row[key]);
    return rows;
}
} // namespace LibraryCarryDetail

LibraryCarry::Outcome LibraryCarry::carry (const juce::File& kept, Database& database)
{
    using namespace LibraryCarryDetail;
    const auto folder = kept.getParentDirectory();
    Outcome outcome;

    auto tables = DatabaseSalvage (kept).read (shapes());
    const auto& presetTable = tables[LibraryTableNames::presets()];
    const auto& queueRows = tables[LibraryTableNames::queue()].rows;

    // What the library has already: a queue there means a start carried this before (and was killed before it said
    // so), or something queued since; then each command goes in only where it is not there yet.
    DatabaseTableView<LibraryCommand> queue (database);
    const auto queuedThere = DatabaseSingleValueCollector<int>::count (queue, DatabaseBasicFilterFactory::noFilter());
    DatabaseTableView<Preset> presetView (database);
    const auto hashes = collectColumnValues (presetView, DatabaseBasicFilterFactory::noFilter(), &Preset::hash);
    DatabaseTableView<PackInfo> packView (database);
    const auto pictures = collectColumnValues (packView, DatabaseBasicFilterFactory::noFilter(), &PackInfo::image_hash);
    if (queuedThere.isError() || hashes.isError() || pictures.isError())
        return outcome;
    const std::set<juce::String> libraryHashes (hashes.getValue().begin(), hashes.getValue().end());

    // The own presets to carry: each row read (a cell the damage took is the queue's value of it, else the value a
    // new row has), and each preset saved here whose row the damage took, rebuilt from its queued series and the
    // edits after it. The queue is no row: it accounts for no data file of its own.
    const auto queuedRows = queuedPresets (queueRows);
    const auto queuedOf = [&queuedRows] (const juce::String& hash) -> const QueuedPreset*
    {
        const auto found = queuedRows.find (hash);
        return found != queuedRows.end() ? &found->second : nullptr;
    };
    std::set<juce::String> named, read, own;
    std::vector<juce::StringArray> presets;
    std::map<juce::String, Preset> ownRows;
    // A name that neither the row nor the queue tells (the damage took both) is the one the preset was saved under,
    // which its document holds. A preset without a name to show is not carried: a row read so stays listed in the kept
    // file (left), a rebuilt one's data file is named by no row (unread).
    const auto carryOwn = [&] (const juce::String& hash, juce::StringArray texts, bool nameKnown, bool rowRead)
    {
        // One the library lists already stays listed whether or not it can be carried: nothing of it stays behind.
        const auto listed = libraryHashes.count (hash) != 0;
        if (! LibraryDataFiles::isContentHash (hash) || ! presetDataFilePath (folder, hash).existsAsFile())
        {
            outcome.left += listed ? 0 : 1;
            return;
        }
        if (! nameKnown)
            texts.set (1, savedName (presetDataFilePath (folder, hash)));
        if (! nameKnown && texts[1].isEmpty())
        {
            outcome.left += rowRead && ! listed ? 1 : 0;
            return;
        }
        ownRows[hash] = rowFrom<Preset> (texts);
        texts.remove (2);
        presets.push_back (texts);
    };
    for (const auto& row : presetTable.rows)
    {
        if (! row.cells[0].isValue())
            continue;
        const auto& hash = row.cells[0].text;
        const auto* queued = queuedOf (hash);
        const auto texts = presetTexts (row.cells, queued);
        // An author neither the row nor the queue tells is not known to be the user's.
        if (! row.cells[2].isValue() && (queued == nullptr || queued->values.count ("author") == 0))
            continue;
        named.insert (hash);
        read.insert (hash);
        if (texts[2].isNotEmpty() || ! own.insert (hash).second)
            continue;
        carryOwn (hash,
                  texts,
                  row.cells[1].isValue() || (queued != nullptr && queued->values.count ("name") != 0),
                  true);
    }
    for (const auto& [hash, queued] : queuedRows)
    {
        const auto author = queued.values.find ("author");
        if (queued.saved && author != queued.values.end() && author->second.isEmpty() && read.count (hash) == 0
            && LibraryDataFiles::isContentHash (hash) && presetDataFilePath (folder, hash).existsAsFile())
            carryOwn (hash,
                      presetTexts ({ Cell{ Cell::State::value, hash } }, &queued),
                      queued.values.count ("name") != 0,
                      false);
    }

    std::vector<juce::StringArray> positions, packs;
    std::map<juce::String, PackInfo> packRows;
    std::set<juce::String> packNames;
    for (const auto& row : tables[LibraryTableNames::packPositions()].rows)
        if (allRead (row.cells) && ownRows.count (row.cells[0].text) != 0)
        {
            packNames.insert (row.cells[1].text);
            positions.push_back (textsOf (row.cells, {}));
        }
    for (const auto& row : tables[LibraryTableNames::packs()].rows)
    {
        if (row.cells[2].isValue())
            named.insert (row.cells[2].text);
        if (row.cells[0].isValue() && packNames.erase (row.cells[0].text) != 0)
        {
            packs.push_back (textsOf (row.cells, { {}, {}, {} }));
            packRows[row.cells[0].text] = rowFrom<PackInfo> (packs.back());
        }
    }

    // The queue as it can be sent: a carried row whose series the damage broke gets it again whole. A preset saved
    // here that is neither carried nor in the library has no row to send: its commands go with it.
    const auto keep = [&] (const juce::StringArray& target)
    {
        if (target[0] != LibraryTableNames::presets() || ownRows.count (target[1]) != 0
            || libraryHashes.count (target[1]) != 0)
            return true;
        const auto* queued = queuedOf (target[1]);
        return queued == nullptr || ! queued->saved;
    };
    for (const auto& row : queueRows)
    {
        if (row.cells[5].isValue())
            named.insert (row.cells[5].text);
        if (row.cells[2].isValue() && row.cells[1].isValue()
            && keep ({ row.cells[1].text, row.cells[2].text, juce::String() }))
            named.insert (row.cells[2].text);
    }
    const auto commands =
        commandsToCarry (queueRows,
                         keep,
                         [&] (const juce::StringArray& target) -> std::vector<juce::StringArray>
                         {
                             if (target[0] == LibraryTableNames::presets() && ownRows.count (target[1]) != 0)
                                 return newSeries (target[0], ownRows[target[1]]);
                             if (target[0] == LibraryTableNames::packs() && packRows.count (target[1]) != 0)
                                 return newSeries (target[0], packRows[target[1]]);
                             return {};
                         });

    std::vector<juce::StringArray> marks;
    for (const auto& row : tables[LibraryTableNames::files()].rows)
        if (allRead (row.cells) && row.cells[2].text == "1")
            marks.push_back ({ row.cells[0].text, row.cells[1].text });
    // A library of the older layout kept its (noise) marks in the older table.
    for (const auto& row : tables[LibraryTableNames::filesOld()].rows)
        if (allRead (row.cells) && row.cells[1].text == "1")
            marks.push_back ({ "noise", row.cells[0].text });

    const auto& queueName = LibraryTableNames::queue();
    const juce::String columns = "command,table_name,row_key,row_subkey,column,value,state";
    const auto& files = LibraryTableNames::files();
    std::vector<int> changed;
    outcome.written = writeBound (
        database,
        { { "INSERT INTO " + LibraryTableNames::presets()
                + "(hash,name,author,liked,version,custom) SELECT ?1,?2,'',?3,?4,?5 WHERE NOT EXISTS (SELECT 1 FROM "
                + LibraryTableNames::presets() + " WHERE hash = ?6);",
            withKeys (presets, { 0 }) },
          { "INSERT INTO " + LibraryTableNames::packPositions()
                + "(preset,pack,position) SELECT ?1,?2,?3 WHERE NOT EXISTS (SELECT 1 FROM "
                + LibraryTableNames::packPositions() + " WHERE preset = ?4 AND pack = ?5);",
            withKeys (positions, { 0, 1 }) },
          { "INSERT INTO " + LibraryTableNames::packs()
                + "(name,teaser,image_hash) SELECT ?1,?2,?3 WHERE NOT EXISTS (SELECT 1 FROM "
                + LibraryTableNames::packs() + " WHERE name = ?4);",
            withKeys (packs, { 0 }) },
          queuedThere.getValue() == 0
              ? std::make_pair ("INSERT INTO " + queueName + "(" + columns + ") VALUES(?,?,?,?,?,?,?);", commands)
              : std::make_pair ("INSERT INTO " + queueName + "(" + columns
                                    + ") SELECT ?1,?2,?3,?4,?5,?6,?7 WHERE NOT EXISTS (SELECT 1 FROM " + queueName
                                    + " WHERE command = ?8 AND table_name = ?9 AND row_key = ?10 AND row_subkey = ?11 "
                                      "AND column = ?12 AND value = ?13);",
                                withKeys (commands, { 0, 1, 2, 3, 4, 5 })),
          { "UPDATE " + files + " SET downloaded = 1 WHERE kind = ?1 AND path = ?2 AND downloaded IS NOT '1';", marks },
          { "INSERT INTO " + files + "(kind,path,downloaded) SELECT ?1, ?2, 1 WHERE NOT EXISTS (SELECT 1 FROM " + files
                + " WHERE kind = ?3 AND path = ?4);",
            withKeys (marks, { 0, 1 }) } },
        changed);
    if (! outcome.written)
        return outcome;
    // What this carry wrote: a row the library already had (an earlier carry of this file, killed before it said so,
    // wrote it, or the user's library holds the same preset) is in the library, but was not carried now.
    outcome.carried = changed[0];
    outcome.commands = changed[3];
    outcome.marks = changed[4] + changed[5];

    // The data files no row names, when preset rows were lost: the presets whose rows the damage took. Those of the
    // new library, of saved presets whose rows are still to be written and of anything a read row names are not.
    if (! presetTable.whole)
    {
        for (const auto& hash : hashes.getValue())
            named.insert (hash);
        for (const auto& hash : pictures.getValue())
            named.insert (hash);
        const auto notes = folder.getChildFile (".pending-presets");
        for (const auto& hash : dataFileHashes (folder))
            if (named.count (hash) == 0 && ! notes.getChildFile (hash).existsAsFile())
                ++outcome.unread;
    }
    return outcome;
}

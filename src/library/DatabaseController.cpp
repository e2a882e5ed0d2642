#include "library/DatabaseController.h"

#include "library/LibraryDataFiles.h"
#include "library/database/DatabaseCollectors.h"

namespace DatabaseControllerDetail
{
/** The JSON object that describes an edit (its note), with the time the user made it. */
juce::var note (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    object->setProperty ("time", juce::Time::currentTimeMillis());
    return juce::var (object);
}

/** The table of the times of the rows' last local edits: (table name, row key) to milliseconds since 1970. */
const juce::String editTimes{ "edit_times" };
} // namespace DatabaseControllerDetail

DatabaseController::DatabaseController (Database& database)
    : m_database (database)
    , m_metaView (database)
    , m_queue (database)
    , m_presets (database)
    , m_packs (database)
    , m_packPositions (database)
    , m_writes (database)
{
    if (const auto& path = database.getPath(); juce::File::isAbsolutePath (path))
        m_writes.setNotesFolder (juce::File (path).getSiblingFile (".pending-presets"));
}

DatabaseController::Outcome
DatabaseController::setPresetName (const juce::String& hash, const juce::String& name, Done done)
{
    return writeEdit (DatabaseControllerDetail::note ({ { "edit", "name" }, { "hash", hash }, { "value", name } }),
                      std::move (done),
                      LibraryWriteQueue::Patience::givesUp);
}

DatabaseController::Outcome DatabaseController::setPresetLiked (const juce::String& hash, bool liked, Done done)
{
    return writeEdit (DatabaseControllerDetail::note ({ { "edit", "liked" }, { "hash", hash }, { "value", liked } }),
                      std::move (done),
                      LibraryWriteQueue::Patience::givesUp);
}

DatabaseController::Outcome DatabaseController::deletePreset (const juce::String& hash, Done done)
{
    return writeEdit (DatabaseControllerDetail::note ({ { "edit", "delete" }, { "hash", hash } }),
                      std::move (done),
                      LibraryWriteQueue::Patience::givesUp);
}

DatabaseController::Outcome DatabaseController::setPackProfile (const PackInfo& pack, Done done)
{
    // The user filled a dialog for it: it is kept until it lands, as a saved preset is.
    return writeEdit (DatabaseControllerDetail::note ({ { "edit", "pack" },
                                                        { "name", pack.name },
                                                        { "teaser", pack.teaser },
                                                        { "image_hash", pack.image_hash } }),
                      std::move (done),
                      LibraryWriteQueue::Patience::untilWritten);
}

void DatabaseController::landNotes (const std::function<void()>& landed)
{
    for (const auto& file : m_writes.findOrderedNotes())
    {
        const auto note = LibraryWriteQueue::readNote (file);
        // A note names presets by their content hash and pictures likewise; anything else is not one of ours.
        const auto hash = note.getProperty ("hash", {});
        const auto picture = note.getProperty ("image_hash", {}).toString();
        const bool plausible = note.getProperty ("edit", {}).toString() == "pack"
                                   ? note.getProperty ("name", {}).toString().isNotEmpty()
                                         && (picture.isEmpty() || LibraryDataFiles::isContentHash (picture))
                                   : hash.isString() && LibraryDataFiles::isContentHash (hash.toString());
        if (! plausible || ! workFor (note).has_value())
        {
            file.deleteFile();
            continue;
        }
        // Already kept once: it waits for the library however long it takes.
        writeEdit (
            note,
            [landed] (bool written)
            {
                if (written && landed)
                    landed();
            },
            LibraryWriteQueue::Patience::untilWritten,
            file);
    }
}

DatabaseController::Outcome DatabaseController::writeEdit (const juce::var& note,
                                                           Done done,
                                                           LibraryWriteQueue::Patience patience,
                                                           juce::File noteFile)
{
    auto work = workFor (note);
    jassert (work.has_value());
    if (! work.has_value())
        return Outcome::failed;
    return m_writes.write (std::move (*work), std::move (done), patience, { note, std::move (noteFile) });
}

std::optional<LibraryWriteQueue::Work> DatabaseController::workFor (const juce::var& note)
{
    const auto edit = note.getProperty ("edit", {}).toString();
    const auto hash = note.getProperty ("hash", {}).toString();
    const auto value = note.getProperty ("value", {});
    // When the user made the edit; a note of a build that kept no time counts as made now.
    const auto noted = note.getProperty ("time", {});
    const auto time = noted.isInt64() || noted.isInt() || noted.isDouble() ? static_cast<juce::int64> (noted) : 0;
    const auto presets = m_presets.getTableName();
    // An edit made before the row's last edit (another instance renamed it later) is dropped: it would undo the later
    // one. Otherwise the edit is made and its time becomes the row's.
    const auto whenNewer =
        [this, time] (const juce::String& table, const juce::String& key, std::function<void()> write)
    {
        return [this, time, table, key, write = std::move (write)]
        {
            if (time != 0 && lastEditTime (table, key) > time)
                return;
            write();
            recordEditTime (table, key, time != 0 ? time : juce::Time::currentTimeMillis());
        };
    };
    if (edit == "name" && value.isString())
        return whenNewer (presets,
                          hash,
                          [this, hash, name = value.toString()]
                          {
                              if (const auto current = ownPresetName (hash); current && *current != name)
                                  writePresetColumn (&Preset::name, hash, name);
                          });
    if (edit == "liked" && value.isBool())
        return whenNewer (presets,
                          hash,
                          [this, hash, liked = static_cast<bool> (value)]
                          {
                              // A row deleted meanwhile has nothing to mark: nothing is queued for it.
                              if (presetExists (hash))
                                  writePresetColumn (&Preset::liked, hash, liked);
                          });
    if (edit == "delete")
        return whenNewer (presets,
                          hash,
                          [this, hash]
                          {
                              if (ownPresetName (hash))
                                  writeDeletion (hash);
                          });
    if (edit == "pack")
    {
        PackInfo pack;
        pack.name = note.getProperty ("name", {}).toString();
        pack.teaser = note.getProperty ("teaser", {}).toString();
        pack.image_hash = note.getProperty ("image_hash", {}).toString();
        return whenNewer (m_packs.getTableName(), pack.name, [this, pack] { writePackProfile (pack); });
    }
    return std::nullopt;
}

juce::int64 DatabaseController::lastEditTime (const juce::String& table, const juce::String& key)
{
    juce::String text;
    DatabaseSingleValueCollector<juce::String> collector (text,
                                                          DefaultDatabaseStringConverter<juce::String>::instance());
    const auto& converter = DefaultDatabaseStringConverter<juce::String>::instance();
    const auto status = m_database.executeRaw ("SELECT time FROM " + DatabaseControllerDetail::editTimes
                                                   + " WHERE table_name = " + converter.toSqlLiteral (table)
                                                   + " AND row_key = " + converter.toSqlLiteral (key) + ";",
                                               &collector);
    // A library that has not had the table yet has no edit times.
    if (! status.succeeded() && ! status.message.startsWith ("no such table"))
        throw DatabaseException (status.code, status.message);
    return text.getLargeIntValue();
}

void DatabaseController::recordEditTime (const juce::String& table, const juce::String& key, juce::int64 time)
{
    const auto& converter = DefaultDatabaseStringConverter<juce::String>::instance();
    m_metaView.execute (getEditTimesSchema());
    m_metaView.execute ("INSERT OR REPLACE INTO " + DatabaseControllerDetail::editTimes
                        + "(table_name,row_key,time) VALUES(" + converter.toSqlLiteral (table) + ","
                        + converter.toSqlLiteral (key) + "," + juce::String (time) + ");");
}

const juce::String& DatabaseController::getEditTimesSchema()
{
    static const juce::String sql =
        "CREATE TABLE IF NOT EXISTS " + DatabaseControllerDetail::editTimes
        + "(table_name TEXT, row_key TEXT, time INTEGER, PRIMARY KEY (table_name, row_key)) WITHOUT ROWID;";
    return sql;
}

bool DatabaseController::presetExists (const juce::String& hash)
{
    int rows = 0;
    DatabaseSingleValueCollector<int> count (rows, DefaultDatabaseStringConverter<int>::instance());
    const auto& key = *TableDescriptor<Preset, juce::String>::instance().getKeyColumn();
    const auto status = m_database.executeRaw ("SELECT COUNT(*) FROM " + m_presets.getTableName() + " WHERE "
                                                   + key.getName() + "=" + key.getConverter().toSqlLiteral (hash) + ";",
                                               &count);
    if (! status.succeeded())
        throw DatabaseException (status.code, status.message);
    return rows > 0;
}

void DatabaseController::writePackProfile (const PackInfo& pack)
{
    const auto& table = TableDescriptor<PackInfo, juce::String>::instance();
    const auto& key = *table.getKeyColumn();
    const auto target = LibraryCommandQueue::Target{ m_packs.getTableName(), pack.name, {} };
    const auto values = LibraryCommandQueue::columnValues (pack);
    const auto where = " WHERE " + key.getName() + "=" + key.getConverter().toSqlLiteral (pack.name);
    int rows = 0;
    DatabaseSingleValueCollector<int> count (rows, DefaultDatabaseStringConverter<int>::instance());
    const auto status = m_database.executeRaw ("SELECT COUNT(*) FROM " + m_packs.getTableName() + where + ";", &count);
    if (! status.succeeded())
        throw DatabaseException (status.code, status.message);
    if (rows == 0)
    {
        const auto inserted = LibraryCommandQueue::insert (m_packs, m_packs.getTableName(), pack);
        if (! inserted.succeeded())
            throw DatabaseException (inserted.code, inserted.message);
        m_queue.putNew (target, values);
        return;
    }
    juce::StringArray assignments;
    for (const auto* column : table.getRowColumns())
        if (column->getKind() == DatabaseTableColumnBase::PLAIN)
            assignments.add (column->getName() + "=" + column->toSql (pack));
    m_packs.execute ("UPDATE " + m_packs.getTableName() + " SET " + assignments.joinIntoString (",") + where + ";");
    m_queue.putUpdates (target, values);
}

std::optional<juce::String> DatabaseController::ownPresetName (const juce::String& hash)
{
    struct Collector : DatabaseResultCollector
    {
        void reset() override { name.reset(); }
        void addRow (int count, char** values, char**) override { name = readCell (count, values, 0); }
        std::optional<juce::String> name;
    } collector;
    const auto& key = *TableDescriptor<Preset, juce::String>::instance().getKeyColumn();
    const auto status =
        m_database.executeRaw ("SELECT name FROM " + m_presets.getTableName() + " WHERE " + key.getName() + "="
                                   + key.getConverter().toSqlLiteral (hash) + " AND author='' LIMIT 1;",
                               &collector);
    if (! status.succeeded())
        throw DatabaseException (status.code, status.message);
    return collector.name;
}

template <typename T>
void DatabaseController::writePresetColumn (T Preset::*member, const juce::String& hash, const T& value)
{
    const auto& table = TableDescriptor<Preset, juce::String>::instance();
    const auto& column = table.getColumnFor (member);
    const auto literal = column.getTypedConverter().toSql (value);
    // The row is left alone when it already holds the value; the queue records the edit in any case. Inside the
    // write's transaction a failing statement throws and nothing of the edit stays.
    m_presets.execute ("UPDATE " + m_presets.getTableName() + " SET " + column.getName() + "=" + literal + " WHERE "
                       + table.getKeyColumn()->getName() + "="
                       + table.getKeyColumn()->getConverter().toSqlLiteral (hash) + " AND " + column.getName()
                       + " IS NOT " + literal + ";");
    m_queue.putUpdates (LibraryCommandQueue::presetTarget (hash),
                        { { column.getName(), column.getTypedConverter().toString (value) } });
}

void DatabaseController::writeDeletion (const juce::String& hash)
{
    const auto& key = *TableDescriptor<Preset, juce::String>::instance().getKeyColumn();
    m_presets.execute ("DELETE FROM " + m_presets.getTableName() + " WHERE " + key.getName() + "="
                       + key.getConverter().toSqlLiteral (hash) + ";");
    m_queue.putDelete (LibraryCommandQueue::presetTarget (hash));
}

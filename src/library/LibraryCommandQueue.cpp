#include "library/LibraryCommandQueue.h"

namespace LibraryCommandQueueDetail
{
juce::String literal (const juce::String& text)
{
    return DefaultDatabaseStringConverter<juce::String>::instance().toSqlLiteral (text);
}

/** "(table_name == 't' AND row_key == 'k') AND row_subkey == 's'", optionally behind a command condition. */
juce::String rowCondition (const LibraryCommandQueue::Target& target, const juce::String& command)
{
    auto condition = "table_name == " + literal (target.tableName);
    if (command.isNotEmpty())
        condition = "(command == " + literal (command) + " AND " + condition + ")";
    condition = "(" + condition + " AND row_key == " + literal (target.rowKey) + ")";
    return "(" + condition + " AND row_subkey == " + literal (target.rowSubKey) + ")";
}
} // namespace LibraryCommandQueueDetail

const juce::String& LibraryCommandQueue::newBegin()
{
    static const juce::String word = juce::String ("new") + "__begin";
    return word;
}

const juce::String& LibraryCommandQueue::newPart()
{
    static const juce::String word = juce::String ("new") + "__part";
    return word;
}

const juce::String& LibraryCommandQueue::newEnd()
{
    static const juce::String word = juce::String ("new") + "__end";
    return word;
}

const juce::String& LibraryCommandQueue::update()
{
    static const juce::String word{ "update" };
    return word;
}

const juce::String& LibraryCommandQueue::remove()
{
    static const juce::String word{ "delete" };
    return word;
}

LibraryCommandQueue::LibraryCommandQueue (Database& database)
    : m_meta (database)
    , m_commands (database)
{
}

DatabaseStatus LibraryCommandQueue::readAll (Database& database, std::vector<LibraryCommand>& rows)
{
    struct Collector : DatabaseResultCollector
    {
        explicit Collector (std::vector<LibraryCommand>& target)
            : rows (target)
        {
        }
        void reset() override { rows.clear(); }
        void addRow (int count, char** values, char**) override
        {
            LibraryCommand row;
            row.command = readCell (count, values, 0);
            row.tableName = readCell (count, values, 1);
            row.rowKey = readCell (count, values, 2);
            row.rowSubKey = readCell (count, values, 3);
            row.column = readCell (count, values, 4);
            row.value = readCell (count, values, 5);
            row.state = readCell (count, values, 6) == "1";
            rows.push_back (row);
        }
        std::vector<LibraryCommand>& rows;
    } collector (rows);
    return database.executeRaw ("SELECT command,table_name,row_key,row_subkey,column,value,state FROM "
                                    + LibraryTableNames::queue() + " ORDER BY rowid;",
                                &collector);
}

LibraryCommandQueue::Target LibraryCommandQueue::presetTarget (const juce::String& hash)
{
    return { LibraryTableNames::presets(), hash, {} };
}

void LibraryCommandQueue::write (const juce::String& command,
                                 const Target& target,
                                 const juce::String& column,
                                 const juce::String& value)
{
    LibraryCommand row;
    row.command = command;
    row.tableName = target.tableName;
    row.rowKey = target.rowKey;
    row.rowSubKey = target.rowSubKey;
    row.column = column;
    row.value = value;
    const auto status = insert (m_commands, m_commands.getTableName(), row);
    // Outside a transaction (never the case here) a failure comes back instead of throwing.
    if (! status.succeeded())
        throw DatabaseException (status.code, status.message);
}

DatabaseResult<void> LibraryCommandQueue::putNew (const Target& target, const Values& values)
{
    // Every queue change writes: taking the write lock at the start lets instances queue their edits one after the
    // other instead of failing on each other's newer data.
    return m_meta.immediateTransaction (
        [&]
        {
            write (newBegin(), target, {}, {});
            for (const auto& [column, value] : values)
                write (newPart(), target, column, value);
            write (newEnd(), target, {}, {});
        });
}

DatabaseResult<void> LibraryCommandQueue::putUpdates (const Target& target, const Values& values)
{
    using namespace LibraryCommandQueueDetail;
    return m_meta.immediateTransaction (
        [&]
        {
            for (const auto& [column, value] : values)
            {
                const auto status = m_commands.execute ("DELETE FROM " + m_commands.getTableName() + " WHERE ("
                                                        + rowCondition (target, update())
                                                        + " AND column == " + literal (column) + ");");
                if (! status.succeeded())
                    throw DatabaseException (status.code, status.message);
                write (update(), target, column, value);
            }
        });
}

DatabaseResult<void> LibraryCommandQueue::putDelete (const Target& target)
{
    using namespace LibraryCommandQueueDetail;
    return m_meta.immediateTransaction (
        [&]
        {
            const auto status = m_commands.execute ("DELETE FROM " + m_commands.getTableName() + " WHERE "
                                                    + rowCondition (target, {}) + ";");
            if (! status.succeeded())
                throw DatabaseException (status.code, status.message);
            write (remove(), target, {}, {});
        });
}

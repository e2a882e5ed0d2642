#pragma once

#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"

#include <map>

/** Records every local edit of the synchronised library tables as command rows of the table "queue", so that a
    sync can upload them and replay them onto fresh copies of the tables. The caller changes the table itself first.
    Each put* call is one transaction: all its rows are written (and the rows it replaces deleted) or nothing changes.
    Any thread (statements take the database's lock); the library's edits call it on the message thread. */
class LibraryCommandQueue
{
public:
    /** The row a command names: its table, its key text and its second key text (empty for tables without one). */
    struct Target
    {
        juce::String tableName;
        juce::String rowKey;
        juce::String rowSubKey;
    };

    using Values = std::map<juce::String, juce::String>;

    static const juce::String& newBegin();
    static const juce::String& newPart();
    static const juce::String& newEnd();
    static const juce::String& update();
    static const juce::String& remove();

    explicit LibraryCommandQueue (Database& database);

    /** A new row with these column values: "new__begin", one "new__part" per column in name order, "new__end". */
    DatabaseResult<void> putNew (const Target& target, const Values& values);
    /** New values of existing columns: one "update" per column, replacing the queued update of the same cell. */
    DatabaseResult<void> putUpdates (const Target& target, const Values& values);
    /** The row was deleted: every queued command of the row is replaced by one "delete". */
    DatabaseResult<void> putDelete (const Target& target);

    /** The target of the preset `hash`. */
    static Target presetTarget (const juce::String& hash);
    /** The texts of every column of `row` except its keys, by column name. */
    template <typename Row>
    static Values columnValues (const Row& row)
    {
        Values values;
        for (const auto* column : TableDescriptor<Row, juce::String>::instance().getRowColumns())
            if (column->getKind() == DatabaseTableColumnBase::PLAIN)
                values[column->getName()] = column->toString (row);
        return values;
    }

    DatabaseTableView<LibraryCommand>& getCommands() noexcept { return m_commands; }

    /** Every queued row in queue order into `rows`; the statement's outcome (not reported). */
    static DatabaseStatus readAll (Database& database, std::vector<LibraryCommand>& rows);

    /** "INSERT INTO table(columns) VALUES(literals);" for `row` through `view`. Inside a transaction a failure
        throws `DatabaseException`. */
    template <typename Row>
    static DatabaseStatus insert (DatabaseView& view, const juce::String& tableName, const Row& row)
    {
        juce::StringArray names, values;
        for (const auto* column : TableDescriptor<Row, juce::String>::instance().getRowColumns())
        {
            names.add (column->getName());
            values.add (column->toSql (row));
        }
        return view.execute ("INSERT INTO " + tableName + "(" + names.joinIntoString (",") + ") VALUES("
                             + values.joinIntoString (",") + ");");
    }

private:
    void
    write (const juce::String& command, const Target& target, const juce::String& column, const juce::String& value);

    DatabaseMetaView m_meta;
    DatabaseTableView<LibraryCommand> m_commands;
};

#pragma once

#include "library/database/Database.h"
#include "library/database/TableDescriptor.h"

#include <functional>
#include <memory>

/** One synchronised table's temporary copy ("<table>_tmp"): a sync fills the copy from the downloaded dump, lists the
    data files it names, replays the queued local edits onto it and finally swaps it in for the live table. Immutable
    after creation. Sync thread (its statements take the database's lock). */
class TemporaryTableHandler
{
public:
    using Pointer = std::shared_ptr<const TemporaryTableHandler>;

    /** A handler for the table of `Row`'s descriptor whose copy is `tableName`; `member` is the column whose values
        name data files (none: the file keys are always empty). */
    template <typename Row>
    static Pointer create (Database& database, const juce::String& tableName, juce::String Row::*member)
    {
        const auto& descriptor = TableDescriptor<Row, juce::String>::instance();
        const auto fileColumn = member != nullptr ? descriptor.getColumnFor (member).getName() : juce::String();
        return Pointer (new TemporaryTableHandler (descriptor, database, tableName, fileColumn));
    }

    /** The handlers of presets, packs and pack positions in the order a sync registers and swaps them. */
    static std::vector<Pointer> createLibraryHandlers (Database& database);

    const TableDescriptorBase& getDescriptor() const noexcept { return m_descriptor; }
    Database& getDatabase() const noexcept { return m_database; }
    /** The name of the temporary copy. */
    const juce::String& getTableName() const noexcept { return m_tableName; }
    /** The column whose values name data files; empty for none. */
    const juce::String& getFileColumn() const noexcept { return m_fileColumn; }

    /** The file keys that the copy names, in table order (empty on failure, which is reported, or without a file
        column). */
    juce::StringArray getFileKeys() const;

    /** Whether the copy exists; false also when the question failed (reported). */
    bool copyExists() const;

    /** Drops a leftover copy; false when that failed (reported). */
    bool dropCopy() const;

    /** Drops a leftover copy and creates it empty; false on failure (reported). */
    bool createCopy() const;

private:
    TemporaryTableHandler (const TableDescriptorBase& descriptor,
                           Database& database,
                           juce::String tableName,
                           juce::String fileColumn);

    const TableDescriptorBase& m_descriptor;
    Database& m_database;
    const juce::String m_tableName;
    const juce::String m_fileColumn;
};

#include "library/LibrarySyncTables.h"

#include "library/DatabaseInitializer.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/DatabaseTableFilter.h"

namespace LibrarySyncTablesDetail
{
juce::String literal (const juce::String& text)
{
    return DefaultDatabaseStringConverter<juce::String>::instance().toSqlLiteral (text);
}

void throwOnFailure (const DatabaseStatus& status)
{
    if (! status.succeeded())
        throw DatabaseException (status.code, status.message);
}

} // namespace LibrarySyncTablesDetail

LibrarySyncTables::Dispatcher::Dispatcher (Database& database)
    : m_database (database)
{
    addTargetTable<Preset>();
    addTargetTable<PackInfo>();
    addTargetTable<PresetPackPosition>();
}

template <typename Row>
void LibrarySyncTables::Dispatcher::addTargetTable()
{
    const auto& table = TableDescriptor<Row, juce::String>::instance();
    const auto target = table.getTableName() + LibraryTableNames::temporarySuffix();
    m_appliers[table.getTableName()] = [this, &table, target] (const LibraryCommand& command)
    {
        using namespace LibrarySyncTablesDetail;
        // Outside the final transaction's rollback: a failed statement is reported and the replay goes on.
        DatabaseView view (m_database, false);
        const auto* key = table.getKeyColumn();
        const auto* subKey = table.getSubKeyColumn();
        if (command.command == LibraryCommandQueue::newBegin())
        {
            Row row{};
            for (const auto* column : table.getRowColumns())
                if (column == key)
                    column->setFromString (command.rowKey, row);
                else if (column == subKey)
                    column->setFromString (command.rowSubKey, row);
            LibraryCommandQueue::insert (view, target, row);
            return true;
        }
        auto condition = "(" + key->getName() + " == " + key->getConverter().toSqlLiteral (command.rowKey) + ")";
        if (subKey != nullptr)
            condition = "(" + condition + " AND (" + subKey->getName()
                        + " == " + subKey->getConverter().toSqlLiteral (command.rowSubKey) + "))";
        if (command.command == LibraryCommandQueue::update() || command.command == LibraryCommandQueue::newPart())
        {
            const DatabaseTableColumnBase* column = nullptr;
            try
            {
                column = table.getColumn (command.column);
            }
            catch (const std::out_of_range&)
            {
                DBG ("Library sync: skipped a queued command for the unknown column " << command.column);
                return false;
            }
            view.execute ("UPDATE " + target + " SET " + column->getName() + " = "
                          + column->getConverter().toSqlLiteral (command.value) + " WHERE " + condition);
        }
        else if (command.command == LibraryCommandQueue::remove())
            view.execute ("DELETE FROM " + target + " WHERE " + condition + ";");
        return true;
    };
}

bool LibrarySyncTables::Dispatcher::apply (const LibraryCommand& command)
{
    const auto applier = m_appliers.find (command.tableName);
    if (applier == m_appliers.end())
    {
        DBG ("Library sync: skipped a queued command for the unknown table " << command.tableName);
        return false;
    }
    return applier->second (command);
}

DatabaseResult<void> LibrarySyncTables::finalize (Database& database,
                                                  const std::vector<TemporaryTableHandler::Pointer>& handlers)
{
    using namespace LibrarySyncTablesDetail;
    DatabaseMetaView meta (database);
    Dispatcher dispatcher (database);
    const auto& queue = LibraryTableNames::queue();
    auto result = meta.transaction (
        [&]
        {
            std::vector<LibraryCommand> commands;
            throwOnFailure (LibraryCommandQueue::readAll (database, commands));
            for (const auto& command : commands)
                dispatcher.apply (command);
            // The copies hold the server's rows: every local edit stays queued until the service accepts it.
            throwOnFailure (meta.execute ("UPDATE " + queue + " SET state = 0"));
            for (const auto& handler : handlers)
            {
                const auto& live = handler->getDescriptor().getTableName();
                throwOnFailure (meta.execute ("DROP TABLE " + live + ";"));
                throwOnFailure (meta.execute ("ALTER TABLE " + handler->getTableName() + " RENAME TO " + live + ";"));
            }
        });
    // The indexes went with the dropped tables.
    DatabaseInitializer::createSchema (database);
    return result;
}

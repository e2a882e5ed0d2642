#include "library/database/TemporaryTableHandler.h"

#include "library/PackInfo.h"
#include "library/database/DatabaseCollectors.h"
#include "library/database/DatabaseView.h"
#include "library/database/LibraryTables.h"

TemporaryTableHandler::TemporaryTableHandler (const TableDescriptorBase& descriptor,
                                              Database& database,
                                              juce::String tableName,
                                              juce::String fileColumn)
    : m_descriptor (descriptor)
    , m_database (database)
    , m_tableName (std::move (tableName))
    , m_fileColumn (std::move (fileColumn))
{
}

std::vector<TemporaryTableHandler::Pointer> TemporaryTableHandler::createLibraryHandlers (Database& database)
{
    const auto& suffix = LibraryTableNames::temporarySuffix();
    return {
        create<Preset> (database, LibraryTableNames::presets() + suffix, &Preset::hash),
        create<PackInfo> (database, LibraryTableNames::packs() + suffix, &PackInfo::image_hash),
        create<PresetPackPosition> (database, LibraryTableNames::packPositions() + suffix, nullptr),
    };
}

juce::StringArray TemporaryTableHandler::getFileKeys() const
{
    if (m_fileColumn.isEmpty())
        return {};
    struct Collector : DatabaseResultCollector
    {
        void reset() override { keys.clear(); }
        void addRow (int count, char** values, char**) override { keys.add (readCell (count, values, 0)); }
        juce::StringArray keys;
    } collector;
    DatabaseView view (m_database);
    const auto status = m_database.executeWithRetry (view,
                                                     "SELECT " + m_fileColumn + " FROM " + m_tableName
                                                         + " WHERE TRUE  LIMIT 2147483647 OFFSET 0;",
                                                     &collector);
    if (! status.succeeded())
    {
        m_database.reportFailure (status);
        return {};
    }
    return collector.keys;
}

bool TemporaryTableHandler::copyExists() const
{
    const auto exists = DatabaseMetaView (m_database).tableExists (m_tableName);
    return ! exists.isError() && exists.hasValue() && exists.getValue();
}

bool TemporaryTableHandler::dropCopy() const
{
    DatabaseMetaView meta (m_database);
    const auto exists = meta.tableExists (m_tableName);
    if (exists.isError())
        return false;
    return ! exists.hasValue() || meta.execute ("DROP TABLE " + m_tableName + ";").succeeded();
}

bool TemporaryTableHandler::createCopy() const
{
    return dropCopy() && ! DatabaseMetaView (m_database).createTable (m_tableName, m_descriptor).isError();
}

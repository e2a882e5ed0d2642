#include "library/DatabaseInitializer.h"

#include "core/EventFactory.h"
#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"

const juce::String& DatabaseInitializer::getFileName()
{
    static const juce::String name{ "presets.db" };
    return name;
}

DatabaseInitializer::DatabaseInitializer (const ServiceProvider& services, const juce::File& file)
    : ServiceProviderCarrier (services)
{
    if (file != juce::File())
        file.getParentDirectory().createDirectory();

    auto* events = services.findService<EventFactory> (ServiceDomain::shared);
    m_database = std::make_unique<Database> (
        file.getFullPathName(),
        [events] (juce::String message)
        {
            if (events != nullptr)
                events->post (StringEvent (2, "SQL Error\n" + message), nullptr);
        },
        true);

    DatabaseMetaView meta (*m_database);
    meta.transaction (
        [&meta]
        {
            const auto ensure = [&meta] (const TableDescriptorBase& table)
            {
                if (meta.tableExists (table.getTableName()).isNothing())
                    meta.createTable (table.getTableName(), table);
            };
            ensure (TableDescriptor<Preset, juce::String>::instance());
            ensure (TableDescriptor<PackInfo, juce::String>::instance());
            ensure (TableDescriptor<PresetPackPosition, juce::String>::instance());
            ensure (TableDescriptor<LibraryCommand, juce::String>::instance());
            ensure (TableDescriptor<DownloadableFile, juce::String>::instance());
            ensure (TableDescriptor<DatabaseInfo, juce::String>::instance());
            // The browser's joins look presets up by hash and pack rows by preset and by pack.
            meta.execute ("CREATE INDEX IF NOT EXISTS presets_hash ON presets(hash);");
            meta.execute ("CREATE INDEX IF NOT EXISTS pack_positions_preset ON pack_positions(preset);");
            meta.execute ("CREATE INDEX IF NOT EXISTS pack_positions_pack ON pack_positions(pack);");
            // A category's "name@%" pattern is a case-insensitive LIKE, which only an index without case can serve.
            meta.execute (
                "CREATE INDEX IF NOT EXISTS pack_positions_pack_nocase ON pack_positions(pack COLLATE NOCASE);");
        });
}

DatabaseInitializer::~DatabaseInitializer() = default;

#include "library/DatabaseInitializer.h"

#include "core/EventFactory.h"
#include "core/Preferences.h"
#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"
#include "resources/Resources.h"
#include "tables/PreferenceKeys.h"

const juce::String& DatabaseInitializer::getFileName()
{
    static const juce::String name{ "presets.db" };
    return name;
}

bool DatabaseInitializer::isMissingOrEmpty (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;
    // A probe that reports nothing: a damaged file is left for the real connection to report.
    Database probe (
        file.getFullPathName(),
        [] (juce::String) {},
        true);
    DatabaseView view (probe, false);
    struct Counter : DatabaseResultCollector
    {
        void reset() override { found = false; }
        void addRow (int columnCount, char** values, char**) override
        {
            found = found || (columnCount > 0 && values[0] != nullptr);
        }
        bool found = false;
    } counter;
    const auto status = probe.executeRaw ("SELECT 1 FROM " + LibraryTableNames::presets() + " LIMIT 1;", &counter);
    if (! status.succeeded())
        return status.message.contains ("no such table");
    return ! counter.found;
}

bool DatabaseInitializer::unpackFactoryLibrary (const juce::File& folder)
{
    if (! folder.createDirectory())
        return false;
    juce::ZipFile archive (new juce::MemoryInputStream (Resources::presets_zip.data,
                                                        static_cast<size_t> (Resources::presets_zip.size),
                                                        false),
                           true);
    if (archive.getNumEntries() == 0)
        return false;
    // Two instances starting at once may both unpack: each entry goes to a temporary file first and is renamed into
    // place, so a reader never meets a half-written database or data file.
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        const auto target = folder.getChildFile (entry->filename);
        if (! target.isAChildOf (folder) || entry->filename.endsWithChar ('/'))
            return false;
        std::unique_ptr<juce::InputStream> input (archive.createStreamForEntry (i));
        if (input == nullptr || ! target.getParentDirectory().createDirectory())
            return false;
        juce::TemporaryFile temporary (target);
        {
            juce::FileOutputStream output (temporary.getFile());
            if (! output.openedOk() || output.writeFromInputStream (*input, -1) != entry->uncompressedSize)
                return false;
            output.flush();
            if (output.getStatus().failed())
                return false;
        }
        if (! temporary.overwriteTargetFileWithTemporary())
            return false;
    }
    return true;
}

void DatabaseInitializer::createSchema (Database& database, bool listIndexes)
{
    DatabaseMetaView meta (database);
    meta.transaction (
        [&meta, listIndexes]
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
            // All presets list by name: the pages and the current preset's row number read them in this order.
            if (listIndexes)
                meta.execute ("CREATE INDEX IF NOT EXISTS presets_name ON presets(name, hash);");
            // A category's "name@%" pattern is a case-insensitive LIKE, which only an index without case can serve.
            meta.execute (
                "CREATE INDEX IF NOT EXISTS pack_positions_pack_nocase ON pack_positions(pack COLLATE NOCASE);");
        });
}

DatabaseInitializer::DatabaseInitializer (const ServiceProvider& services, const juce::File& file, Upgrade upgrade)
    : ServiceProviderCarrier (services)
    , m_upgrade (std::move (upgrade))
{
    m_newLibrary = file == juce::File() || isMissingOrEmpty (file);
    if (file != juce::File())
    {
        file.getParentDirectory().createDirectory();
        if (m_newLibrary)
            unpackFactoryLibrary (file.getParentDirectory());
    }

    auto* events = services.findService<EventFactory> (ServiceDomain::shared);
    m_database = std::make_unique<Database> (
        file.getFullPathName(),
        [events] (juce::String message)
        {
            if (events != nullptr)
                events->post (StringEvent (2, "SQL Error\n" + message), nullptr);
        },
        true);

    createSchema (*m_database);
    const bool changed = m_upgrade != nullptr && m_upgrade (*m_database);

    DatabaseMetaView meta (*m_database);
    if (m_newLibrary)
    {
        if (auto* preferences = services.findService<Preferences> (ServiceDomain::shared))
            preferences->setValue (PreferenceKeys::downloadFileDialog(), {});
        DatabaseTableView<Preset> presets (*m_database);
        meta.transaction (
            [&presets] { presets.execute ("UPDATE " + presets.getTableName() + " SET liked = 0 WHERE hash != ''"); });
    }
    if (m_newLibrary || changed)
        meta.vacuum();
}

DatabaseInitializer::~DatabaseInitializer() = default;

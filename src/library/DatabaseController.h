#pragma once

#include "core/Service.h"
#include "library/LibraryCommandQueue.h"
#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"

/** The library views that the editor, the preset browser and the preset manager share, all on the one library
    database. Owned by the preset manager and registered as "DatabaseController" (shared domain). Message thread for
    its users; statements take the database's lock. */
class DatabaseController final : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (DatabaseController)

    explicit DatabaseController (Database& database)
        : m_database (database)
        , m_metaView (database)
        , m_queue (database)
        , m_presets (database)
        , m_packs (database)
        , m_packPositions (database)
    {
    }

    Database& getDatabase() const noexcept { return m_database; }
    DatabaseMetaView& getMetaView() noexcept { return m_metaView; }
    DatabaseTableView<LibraryCommand>& getCommands() noexcept { return m_queue.getCommands(); }
    LibraryCommandQueue& getQueue() noexcept { return m_queue; }
    DatabaseTableView<Preset>& getPresets() noexcept { return m_presets; }
    DatabaseTableView<PackInfo>& getPacks() noexcept { return m_packs; }
    DatabaseTableView<PresetPackPosition>& getPackPositions() noexcept { return m_packPositions; }

    /** Renames the preset in the table (no write when the name is unchanged) and queues the change. */
    void setPresetName (const juce::String& hash, const juce::String& name);
    /** Sets or clears the preset's like mark and queues the change. */
    void setPresetLiked (const juce::String& hash, bool liked);
    /** Deletes the preset's row (its pack positions and data file stay) and queues the deletion. */
    void deletePreset (const juce::String& hash);

private:
    template <typename T>
    void setPresetColumn (T Preset::*member, const juce::String& hash, const T& value);

    Database& m_database;
    DatabaseMetaView m_metaView;
    LibraryCommandQueue m_queue;
    DatabaseTableView<Preset> m_presets;
    DatabaseTableView<PackInfo> m_packs;
    DatabaseTableView<PresetPackPosition> m_packPositions;
};

#pragma once

#include "core/Service.h"
#include "library/LibraryCommandQueue.h"
#include "library/LibraryWriteQueue.h"
#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"

/** The library views that the editor, the preset browser and the preset manager share, all on the one library
    database. Owned by the preset manager and registered as "DatabaseController" (shared domain). Message thread for
    its users; statements take the database's lock. The edits go through the write queue: each is one transaction
    (the table and its queued commands together) that never holds up the message thread on a library held
    elsewhere, but waits and lands later; `done` tells when. */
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
        , m_writes (database)
    {
    }

    Database& getDatabase() const noexcept { return m_database; }
    DatabaseMetaView& getMetaView() noexcept { return m_metaView; }
    DatabaseTableView<LibraryCommand>& getCommands() noexcept { return m_queue.getCommands(); }
    LibraryCommandQueue& getQueue() noexcept { return m_queue; }
    DatabaseTableView<Preset>& getPresets() noexcept { return m_presets; }
    DatabaseTableView<PackInfo>& getPacks() noexcept { return m_packs; }
    DatabaseTableView<PresetPackPosition>& getPackPositions() noexcept { return m_packPositions; }

    LibraryWriteQueue& getWrites() noexcept { return m_writes; }

    using Outcome = LibraryWriteQueue::Outcome;
    using Done = LibraryWriteQueue::Done;

    /** Renames the preset in the table (no write when the name is unchanged) and queues the change. */
    Outcome setPresetName (const juce::String& hash, const juce::String& name, Done done = {});
    /** Sets or clears the preset's like mark and queues the change. */
    Outcome setPresetLiked (const juce::String& hash, bool liked, Done done = {});
    /** Deletes the preset's row (its pack positions and data file stay) and queues the deletion. */
    Outcome deletePreset (const juce::String& hash, Done done = {});

    /** `setPresetName` for the browser's "Rename": nothing is written unless the row, when the write runs, is still
        the user's own (empty author) and named otherwise. */
    Outcome renameOwnPreset (const juce::String& hash, const juce::String& name, Done done = {});
    /** `deletePreset` for the browser's "Delete": nothing is written unless the row, when the write runs, is still
        the user's own. */
    Outcome deleteOwnPreset (const juce::String& hash, Done done = {});

    /** Writes a pack's teaser and picture hash into its row (made when the pack has none) and queues the edit, so
        that a sync keeps it. */
    Outcome setPackProfile (const PackInfo& pack, Done done = {});

private:
    template <typename T>
    void writePresetColumn (T Preset::*member, const juce::String& hash, const T& value);
    void writeDeletion (const juce::String& hash);
    /** The name of the user's own preset `hash`, or nothing. Inside a transaction; throws on failure. */
    std::optional<juce::String> ownPresetName (const juce::String& hash);

    Database& m_database;
    DatabaseMetaView m_metaView;
    LibraryCommandQueue m_queue;
    DatabaseTableView<Preset> m_presets;
    DatabaseTableView<PackInfo> m_packs;
    DatabaseTableView<PresetPackPosition> m_packPositions;
    /** Last: pending writes are flushed while the views still exist. */
    LibraryWriteQueue m_writes;
};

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
    elsewhere, but waits and lands later; `done` tells when. An edit still waiting when the instance closes is kept
    as a note (a JSON object naming the edit) that `landNotes` makes again at the next start. */
class DatabaseController final : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (DatabaseController)

    /** The library's views on `database`; its edits that a close finds waiting are kept as notes in the folder
        ".pending-presets" beside the database's file (none for an in-memory database). */
    explicit DatabaseController (Database& database);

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

    /** Renames the user's own preset and queues the change: nothing is written unless the row, when the write runs,
        is still the user's own (empty author) and named otherwise (the browser offers "Rename" on own rows only, and
        a sync may have replaced the row meanwhile). */
    Outcome setPresetName (const juce::String& hash, const juce::String& name, Done done = {});
    /** Sets or clears the preset's like mark and queues the change. */
    Outcome setPresetLiked (const juce::String& hash, bool liked, Done done = {});
    /** Deletes the user's own preset's row (its pack positions and data file stay) and queues the deletion; nothing is
        written unless the row, when the write runs, is still the user's own. */
    Outcome deletePreset (const juce::String& hash, Done done = {});

    /** Writes a pack's teaser and picture hash into its row (made when the pack has none) and queues the edit, so
        that a sync keeps it. Kept until it lands however long the library is held elsewhere. */
    Outcome setPackProfile (const PackInfo& pack, Done done = {});

    /** The statement that makes the table of the times of the rows' last local edits ("edit_times": "table_name",
        "row_key", "time" in milliseconds since 1970) unless it is there: a note of an edit older than its row's last
        edit is dropped. */
    static const juce::String& getEditTimesSchema();

    /** Makes again, in their order, the edits that a former close kept as notes (the library was held elsewhere);
        each lands when the library lets it, and `landed` is told of each that was written. Message thread. */
    void landNotes (const std::function<void()>& landed);

private:
    /** Writes the edit a note describes ("edit": "name", "liked", "delete" or "pack"); `noteFile` is the note when it
        is on disk already. */
    Outcome
    writeEdit (const juce::var& note, Done done, LibraryWriteQueue::Patience patience, juce::File noteFile = {});
    /** The statements of the edit a note describes, or nothing for a note that is not one. */
    std::optional<LibraryWriteQueue::Work> workFor (const juce::var& note);
    void writePackProfile (const PackInfo& pack);
    template <typename T>
    void writePresetColumn (T Preset::*member, const juce::String& hash, const T& value);
    void writeDeletion (const juce::String& hash);
    /** When the row was last edited here or by another instance (0: never). Inside a transaction; throws on
        failure. */
    juce::int64 lastEditTime (const juce::String& table, const juce::String& key);
    void recordEditTime (const juce::String& table, const juce::String& key, juce::int64 time);
    /** Whether the preset `hash` has a row. Inside a transaction; throws on failure. */
    bool presetExists (const juce::String& hash);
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

#pragma once

#include "library/LibraryCommandQueue.h"

#include <unordered_map>

/** The database side of a library sync: the temporary copies ("<table>_tmp") that a download fills, the replay of
    queued local edits onto them and the final swap of the copies into place. The web side (download, upload) uses
    these steps. Sync thread (statements take the database's lock). */
namespace LibrarySyncTables
{
/** One synchronised table and its copy. */
struct Handler
{
    const TableDescriptorBase* descriptor = nullptr;
    juce::String temporaryName;
    /** The column whose values name data files (empty: none). */
    juce::String fileColumn;
};

/** The handlers of presets, packs and pack positions, in the order they are swapped. */
const std::vector<Handler>& getHandlers();

/** Drops a leftover copy and creates it empty; false on failure (reported). */
bool createCopy (Database& database, const Handler& handler);

/** The file keys that a copy names, in table order (empty on failure or without a file column). */
juce::StringArray fileKeys (Database& database, const Handler& handler);

/** Applies queued commands to the copies of the tables they name. */
class Dispatcher
{
public:
    explicit Dispatcher (Database& database);

    /** Replays one command on its table's copy. A command naming a table or column this library does not have is
        skipped and logged: false. Statement failures are reported by the database and skipped. */
    bool apply (const LibraryCommand& command);

private:
    template <typename Row>
    void addTargetTable();

    Database& m_database;
    std::unordered_map<juce::String, std::function<bool (const LibraryCommand&)>> m_appliers;
};

/** Ends a sync in one transaction: every queued command is replayed onto the copies in queue order and stays queued
    (state 0) for the next upload, the live tables are replaced by their copies and the browser's indexes are made
    again. Edits made meanwhile wait for the transaction and are queued after it, so none is lost. */
DatabaseResult<void> finalize (Database& database);
} // namespace LibrarySyncTables

#pragma once

#include "library/LibraryCommandQueue.h"
#include "library/database/TemporaryTableHandler.h"

#include <unordered_map>

/** The end of a library sync on the database side: the replay of queued local edits onto the temporary copies
    (`TemporaryTableHandler`) and the final swap of the copies into place. Sync thread (statements take the
    database's lock). */
namespace LibrarySyncTables
{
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
    (state 0) for the next upload, the live tables are replaced by the handlers' copies (in their order) and the
    browser's indexes are made again. Edits made meanwhile wait for the transaction and are queued after it, so none
    is lost. */
DatabaseResult<void> finalize (Database& database, const std::vector<TemporaryTableHandler::Pointer>& handlers);
} // namespace LibrarySyncTables

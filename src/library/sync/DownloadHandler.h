#pragma once

#include "core/Service.h"
#include "library/database/DatabaseTableView.h"
#include "library/database/LibraryTables.h"
#include "library/filter/DatabaseTableFilter.h"

#include <map>

/** The sound files (noise samples, impulse responses) that the library lists in "files1" and the sync downloads:
    the table, the filters of the rows to check and to fetch, and the folder of each kind. Registered as
    "DownloadHandler" (shared domain) by the product. The database may be used from any thread; the first-run flag is
    the editor's (message thread). */
class DownloadHandler : public Service
{
public:
    KESTRELON_SERVICE_IDENTIFIER (DownloadHandler)

    /** A local file below this size counts as broken; a download announcing less fails. */
    static constexpr int minimumFileSize = 10240;

    DownloadHandler (Database& database, std::map<juce::String, juce::File> folders);

    /** Rows whose path ends in ".generated" (made locally, never downloaded). */
    const DatabaseTableFilterWrapper& generated() const noexcept { return m_generated; }
    /** Downloaded rows that are not generated. */
    const DatabaseTableFilterWrapper& checkFilter() const noexcept { return m_check; }
    /** Rows not yet downloaded that are not generated. */
    const DatabaseTableFilterWrapper& fetchFilter() const noexcept { return m_fetch; }

    DatabaseTableView<DownloadableFile>& getView() noexcept { return m_view; }
    Database& getDatabase() noexcept { return m_database; }

    /** The local file of a row: its path inside its kind's folder. None for a kind without a folder, or for a path
        that is empty, absolute or leads out of the folder. */
    std::optional<juce::File> localFile (const DownloadableFile& row) const;

    /** The folder the files of a kind are downloaded into; none for a kind the handler does not know. */
    std::optional<juce::File> folderOf (const juce::String& kind) const;

    /** The rows of a filter (empty on a database error). */
    std::vector<DownloadableFile> rows (const DatabaseTableFilter& filter);

    /** Checks the rows marked downloaded against the disk: a file that is gone, a folder or shorter than the minimum
        size is marked not downloaded (a short file is deleted), so the next sync fetches it again; the marks are one
        transaction. False when the library was held (inside a `Database::ShortWaits` scope: at once, unreported) and
        the check is still to be made. */
    bool recheckDownloadedFiles();

    /** Sets the downloaded mark of one row. */
    void setDownloaded (const DownloadableFile& row, bool downloaded);

    /** The editor's first download check of this plug-in instance has run. */
    bool m_firstCheckDone = false;

private:
    DatabaseTableFilterWrapper m_generated;
    DatabaseTableFilterWrapper m_downloaded;
    DatabaseTableFilterWrapper m_check;
    DatabaseTableFilterWrapper m_fetch;
    Database& m_database;
    DatabaseTableView<DownloadableFile> m_view;
    std::map<juce::String, juce::File> m_folders;
};

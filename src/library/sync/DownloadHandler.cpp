#include "library/sync/DownloadHandler.h"

#include "library/database/DatabaseRows.h"
#include "library/filter/DatabaseColumnFilters.h"

DownloadHandler::DownloadHandler (Database& database, std::map<juce::String, juce::File> folders)
    : m_generated (std::make_shared<DatabaseTableColumnStringFilter<DownloadableFile>> (
        &DownloadableFile::path,
        DatabaseTableColumnFilterRelation::like(),
        [] { return juce::String ("%") + ".generated"; }))
    , m_downloaded (std::make_shared<DatabaseTableColumnFilter<DownloadableFile, bool>> (
          &DownloadableFile::downloaded,
          DatabaseTableColumnFilterRelation::equal(),
          DatabaseBasicFilterFactory::makeProvider<bool> (true)))
    , m_check (! m_generated && m_downloaded)
    , m_fetch (! m_generated && ! m_downloaded)
    , m_database (database)
    , m_view (database)
    , m_folders (std::move (folders))
{
}

std::optional<juce::File> DownloadHandler::localFile (const DownloadableFile& row) const
{
    const auto folder = m_folders.find (row.kind);
    if (folder == m_folders.end() || row.path.isEmpty())
        return std::nullopt;
    // Server-given paths stay relative and inside their kind's folder.
    if (row.path.startsWithChar ('/') || row.path.startsWithChar ('\\') || row.path.containsChar (':')
        || row.path.contains ("..") || row.path.containsChar ('\\'))
        return std::nullopt;
    const auto file = folder->second.getChildFile (row.path);
    if (! file.isAChildOf (folder->second))
        return std::nullopt;
    return file;
}

std::optional<juce::File> DownloadHandler::folderOf (const juce::String& kind) const
{
    const auto folder = m_folders.find (kind);
    if (folder == m_folders.end())
        return std::nullopt;
    return folder->second;
}

std::vector<DownloadableFile> DownloadHandler::rows (const DatabaseTableFilter& filter)
{
    auto result = RowsCollector<DownloadableFile>::collect (m_view, filter);
    return result.hasValue() ? result.getValue() : std::vector<DownloadableFile>{};
}

bool DownloadHandler::recheckDownloadedFiles()
{
    const auto marked = RowsCollector<DownloadableFile>::collect (m_view, m_check);
    if (marked.isError())
        return ! marked.getError().isBusy();

    std::vector<DownloadableFile> missing;
    for (const auto& row : marked.hasValue() ? marked.getValue() : std::vector<DownloadableFile>{})
    {
        const auto file = localFile (row);
        if (! file || ! file->existsAsFile())
            missing.push_back (row);
        else if (file->getSize() < minimumFileSize)
        {
            missing.push_back (row);
            file->deleteFile();
        }
    }
    if (missing.empty())
        return true;
    // All marks in one transaction: one wait for the library, one report when it fails, not one per row.
    DatabaseMetaView meta (m_database);
    const auto written = meta.transaction (
        [this, &missing]
        {
            for (const auto& row : missing)
                setDownloaded (row, false);
        });
    return ! (written.isError() && written.getError().isBusy());
}

void DownloadHandler::setDownloaded (const DownloadableFile& row, bool downloaded)
{
    const auto filter =
        DatabaseTableColumnFilter<DownloadableFile, juce::String>::byText (&DownloadableFile::kind, row.kind)
        && DatabaseTableColumnFilter<DownloadableFile, juce::String>::byText (&DownloadableFile::path, row.path);
    m_view.updateWhere (filter, { DownloadableFile::assignment (downloaded) });
}

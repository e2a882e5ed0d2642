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

void DownloadHandler::recheckDownloadedFiles()
{
    for (const auto& row : rows (m_check))
    {
        const auto file = localFile (row);
        if (! file || ! file->existsAsFile())
            setDownloaded (row, false);
        else if (file->getSize() < minimumFileSize)
        {
            setDownloaded (row, false);
            file->deleteFile();
        }
    }
}

void DownloadHandler::setDownloaded (const DownloadableFile& row, bool downloaded)
{
    const auto filter =
        DatabaseTableColumnFilter<DownloadableFile, juce::String>::byText (&DownloadableFile::kind, row.kind)
        && DatabaseTableColumnFilter<DownloadableFile, juce::String>::byText (&DownloadableFile::path, row.path);
    m_view.updateWhere (filter, { DownloadableFile::assignment (downloaded) });
}

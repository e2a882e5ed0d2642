#include "engine/LibraryDownloadableFiles.h"

#include "library/database/DatabaseCollectors.h"
#include "library/database/DatabaseRows.h"
#include "library/filter/DatabaseColumnFilters.h"
#include "library/sync/DownloadHandler.h"

namespace LibraryDownloadableFilesDetail
{
DatabaseTableFilterWrapper ofKind (const juce::String& kind)
{
    return DatabaseTableColumnFilter<DownloadableFile, juce::String>::byText (&DownloadableFile::kind, kind);
}
} // namespace LibraryDownloadableFilesDetail

LibraryDownloadableFiles::LibraryDownloadableFiles (DownloadHandler& handler)
    : m_handler (handler)
{
}

int LibraryDownloadableFiles::countFiles (const juce::String& kind) const
{
    using namespace LibraryDownloadableFilesDetail;
    auto& view = m_handler.getView();
    const auto rows = DatabaseSingleValueCollector<int>::count (view, ofKind (kind));
    const auto downloaded = DatabaseSingleValueCollector<int>::count (
        view,
        ofKind (kind)
            && DatabaseTableFilterWrapper (std::make_shared<DatabaseTableColumnFilter<DownloadableFile, bool>> (
                &DownloadableFile::downloaded,
                DatabaseTableColumnFilterRelation::equal(),
                DatabaseBasicFilterFactory::makeProvider<bool> (true))));
    if (! rows.hasValue() || ! downloaded.hasValue())
        return -1;
    return rows.getValue() + downloaded.getValue();
}

std::vector<AbstractDownloadableFiles::Row> LibraryDownloadableFiles::getFiles (const juce::String& kind) const
{
    std::vector<Row> files;
    for (const auto& row : m_handler.rows (LibraryDownloadableFilesDetail::ofKind (kind)))
        files.push_back ({ row.path, row.downloaded });
    return files;
}

juce::String LibraryDownloadableFiles::getDownloadFolder (const juce::String& kind) const
{
    const auto folder = m_handler.folderOf (kind);
    return folder ? folder->getFullPathName() : juce::String();
}

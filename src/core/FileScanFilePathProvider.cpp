#include "core/FileScanFilePathProvider.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

FileScanFilePathProvider::Filter FileScanFilePathProvider::wildcardsFilesFilter (const juce::StringArray& wildcards)
{
    return [wildcards] (const FilePathProvider::Entry&, const juce::File&, juce::String& name, bool& folder)
    {
        if (folder)
            return FilterResult{ false, false, true };

        for (const auto& wildcard : wildcards)
            if (name.matchesWildcard (wildcard, true))
                return FilterResult{ false, true, true };

        return FilterResult{ true, false, true };
    };
}

void FileScanFilePathProvider::scanDirectory (ScanState& state,
                                              const juce::File& folder,
                                              FilePathProvider::Entry& parent)
{
    if (state.visitedCount >= state.maxVisitedCount || state.depth > state.maxDepth)
        return;

    ++state.depth;

    struct Item
    {
        juce::File file;
        bool isFolder;
    };
    std::vector<Item> items;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", state.typesToFind, juce::File::FollowSymlinks::yes))
    {
        ++state.visitedCount;

        // The size comes from the iterator: large files are rejected before any further access.
        if (entry.isDirectory() || entry.getFileSize() < state.maxFileSize)
            items.push_back ({ entry.getFile(), entry.isDirectory() });

        if (state.visitedCount >= state.maxVisitedCount)
            break;
    }

    std::sort (items.begin(),
               items.end(),
               [] (const Item& a, const Item& b)
               {
                   if (a.isFolder != b.isFolder)
                       return a.isFolder;
                   return a.file.getFileName().compare (b.file.getFileName()) < 0;
               });

    const auto separator = juce::String::charToString (state.provider.getSeparatorChar());
    const auto marker = juce::String::charToString (state.provider.getMarkerChar());

    for (const auto& item : items)
    {
        const auto fileName = item.file.getFileName();
        auto name = fileName;
        bool folderFlag = item.file.isDirectory();

        const auto result = state.filter (parent, item.file, name, folderFlag);
        if (result.skip)
            continue;

        const auto path = (&parent == &state.provider.getRoot() && state.sourceName.isNotEmpty())
                              ? marker + state.sourceName + separator + fileName
                              : parent.path + separator + fileName;

        auto& entry = state.provider.addEntry (parent, folderFlag, result.assignIndex, name, path);

        if (result.recurse && item.isFolder && state.visitedCount <= state.maxVisitedCount)
            scanDirectory (state, item.file, entry);

        parent.fileCount += entry.fileCount;
    }

    --state.depth;
}

SourcePathInserter::SourcePathInserter (MultiSourceFilePathProvider& provider,
                                        juce::String sourceName,
                                        juce::String folderName,
                                        bool createParents,
                                        NameFunction nameFunction)
    : m_provider (provider)
    , m_sourceName (std::move (sourceName))
    , m_folderName (std::move (folderName))
    , m_createParents (createParents)
    , m_nameFunction (std::move (nameFunction))
{
}

juce::String SourcePathInserter::entryPathFor (const juce::String& relativePath, int length) const
{
    auto base = m_sourceName.isNotEmpty() ? juce::String::charToString (m_provider.getMarkerChar()) + m_sourceName
                                          : juce::String();

    if (length != 0)
    {
        if (base.isNotEmpty())
            base += juce::String::charToString (m_provider.getSeparatorChar());

        return base + relativePath.substring (0, juce::jmax (0, length));
    }

    return m_folderName.isNotEmpty() ? base : juce::String();
}

bool SourcePathInserter::isAcceptableRelativePath (const juce::String& relativePath) const
{
    if (relativePath.isEmpty())
        return false;

    const auto separator = m_provider.getSeparatorChar();
    juce::StringArray segments;
    segments.addTokens (relativePath, juce::String::charToString (separator), {});

    for (const auto& segment : segments)
        if (segment.isEmpty() || segment == "..")
            return false;

    return true;
}

FilePathProvider::Entry*
SourcePathInserter::insertPath (bool folder, bool assignIndex, const juce::String& relativePath, int length)
{
    const auto head = length > 0 ? relativePath.substring (0, length) : juce::String();

    if (!isAcceptableRelativePath (head))
        return nullptr;

    const auto separatorPosition = head.lastIndexOfChar (m_provider.getSeparatorChar());
    const auto parentLength = juce::jmax (0, separatorPosition);

    auto* parent = m_provider.findEntry (entryPathFor (relativePath, parentLength));

    // Only a shorter, non-empty head is made here; a missing source folder or root is the caller's to create.
    if (parent == nullptr && m_createParents && parentLength > 0)
        parent = insertPath (true, false, relativePath, parentLength);

    if (parent == nullptr || parent->isFile())
        return nullptr;

    const auto path = entryPathFor (relativePath, head.length());
    const auto name = m_nameFunction (*parent, folder, path);
    auto& entry = m_provider.addEntry (*parent, folder, assignIndex, name, path);

    if (entry.fileCount > 0)
        for (auto* above = parent; above != nullptr; above = above->parent)
            above->fileCount += entry.fileCount;

    return &entry;
}

juce::int64 getModificationTimeMs (const juce::String& path)
{
    if (path.isEmpty() || ::access (path.toRawUTF8(), F_OK) != 0)
        return 0;

    struct stat status
    {
    };

    if (::stat (path.toRawUTF8(), &status) != 0)
        return 0;

    return (juce::int64)status.st_mtim.tv_sec * 1000 + (juce::int64)status.st_mtim.tv_nsec / 1000000;
}

void collectFilesWithTimes (std::vector<FileTime>& files, const juce::String& path)
{
    files.push_back ({ path, getModificationTimeMs (path) });
}

#include "engine/KestrelonFilePathProvider.h"

#include "document/DocumentFilePaths.h"
#include "engine/AbstractDownloadableFiles.h"
#include "tables/FilePathProviderIds.h"

#include <algorithm>
#include <sys/stat.h>

namespace
{
/** stat follows symbolic links, so a link to a folder counts as a folder. */
bool isFolderOnDisk (const juce::String& path)
{
    struct stat status
    {
    };
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &status) == 0 && S_ISDIR (status.st_mode);
}
} // namespace

KestrelonFilePathProvider::Settings KestrelonFilePathProvider::noiseSettings (bool enabled)
{
    return { enabled,
             FilePathProviderIds::noiseFilePathProviderId,
             "noise",
             "custom",
             "Noises",
             FilePathProviderIds::generatedSuffix,
             userContentFolder ("Kestrelon 3 User Noises"),
             FilePathProviderIds::getAudioFileWildcards(),
             104857600 };
}

KestrelonFilePathProvider::Settings KestrelonFilePathProvider::reverbSettings (bool enabled)
{
    return { enabled,
             FilePathProviderIds::reverbFilePathProviderId,
             "reverb",
             "custom",
             "Reverbs",
             FilePathProviderIds::generatedSuffix,
             userContentFolder ("Kestrelon 3 User Reverbs"),
             FilePathProviderIds::getAudioFileWildcards(),
             31457280 };
}

KestrelonFilePathProvider::KestrelonFilePathProvider (const ServiceProvider& services, const Settings& settings)
    : ServiceProviderCarrier (services)
    , MultiSourceFilePathProvider (settings.id, ':', '/')
    , m_settings (settings)
{
    m_downloads = services.findService<AbstractDownloadableFiles> (ServiceDomain::shared);
    if (m_downloads != nullptr)
        m_downloadFolder = m_downloads->getDownloadFolder (m_settings.kind);
}

KestrelonFilePathProvider::~KestrelonFilePathProvider() = default;

juce::String KestrelonFilePathProvider::userContentFolder (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Brellinox")
        .getChildFile (name)
        .getFullPathName();
}

juce::String KestrelonFilePathProvider::makeNiceFileName (bool userStyle, bool isFolder, const juce::String& name)
{
    if (userStyle)
    {
        if (isFolder || ! name.containsChar ('.'))
            return name;
        return name.upToLastOccurrenceOf (".", false, false);
    }

    const auto blank = name.indexOfChar (' ');
    if (blank < 0)
        return {};

    auto nice = name.substring (blank + 1);
    if (! isFolder)
    {
        const auto lastBlank = nice.lastIndexOfChar (' ');
        if (lastBlank >= 0)
            nice = nice.substring (0, lastBlank);
    }
    return nice;
}

FileScanFilePathProvider::Filter KestrelonFilePathProvider::niceFileNameFilter (bool userStyle,
                                                                                FileScanFilePathProvider::Filter filter)
{
    return [userStyle, filter = std::move (filter)] (const FilePathProvider::Entry& parent,
                                                     const juce::File& file,
                                                     juce::String& name,
                                                     bool& isFolder)
    {
        const auto result = filter (parent, file, name, isFolder);
        if (! result.skip)
            name = makeNiceFileName (userStyle, isFolder, name);
        return result;
    };
}

bool KestrelonFilePathProvider::rescanFiles()
{
    if (! m_settings.enabled)
        return false;

    int count = m_downloads != nullptr ? m_downloads->countFiles (m_settings.kind) : 0;
    // An unreadable (busy) library keeps the last scan; the next rescan reads again.
    if (count < 0 && m_scanned)
        return false;
    if (count < 0)
        count = 0;

    if (! m_changeDetector.isEmpty() && m_changeDetector.isUnchanged() && count == m_downloadedFileCount)
        return false;

    const std::lock_guard<std::mutex> lock (m_treeMutex);

    m_downloadedFileCount = count;
    m_scanned = true;
    clear();
    m_nextIndex = 0;
    m_changeDetector.clear();

    if (getSources().count ({}) == 0)
        setSource ({}, m_downloadFolder);

    addLibraryFiles();
    // Rows counted but none read: the library turned busy in between, and the next rescan builds again.
    if (m_libraryPaths.isEmpty() && count > 0)
        m_downloadedFileCount = -1;

    m_changeDetector.record (m_settings.userFolder.isNotEmpty() ? juce::File (m_settings.userFolder) : juce::File());
    scanUserFolder();
    return true;
}

void KestrelonFilePathProvider::addLibraryFiles()
{
    m_libraryPaths.clearQuick();
    if (m_downloads == nullptr)
        return;

    SourcePathInserter inserter (
        *this,
        {},
        {},
        true,
        [] (const Entry&, bool folder, const juce::String& path)
        { return makeNiceFileName (false, folder, path.fromLastOccurrenceOf ("/", false, false)); });

    for (const auto& row : m_downloads->getFiles (m_settings.kind))
    {
        inserter.insertPath (false, row.downloaded, row.path, row.path.length());
        m_libraryPaths.add (row.path);
    }
    m_libraryPaths.sort (false);
}

bool KestrelonFilePathProvider::isLibraryFile (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (m_treeMutex);
    return std::binary_search (m_libraryPaths.begin(),
                               m_libraryPaths.end(),
                               path,
                               [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
}

void KestrelonFilePathProvider::scanUserFolder()
{
    const auto& folderPath = m_settings.userFolder;
    if (! juce::File::isAbsolutePath (folderPath) || ! isFolderOnDisk (folderPath)
        || juce::File (folderPath).isHidden())
        return;

    const juce::File folder (folderPath);
    const auto filter = m_changeDetector.directoryCollectorFilter (
        niceFileNameFilter (true, FileScanFilePathProvider::wildcardsFilesFilter (m_settings.wildcards)));

    if (getSources().count (m_settings.sourceName) == 0)
        setSource (m_settings.sourceName, folderPath);

    const auto sourceKey = juce::String (":") + m_settings.sourceName;
    auto* sourceEntry = findEntry (sourceKey);
    if (sourceEntry == nullptr)
        sourceEntry = &addEntry (getRoot(), true, false, m_settings.displayName, sourceKey);

    FileScanFilePathProvider::ScanState state{ *this, m_settings.sourceName, filter, m_settings.maxFileSize };
    state.maxDepth = 1;
    state.maxVisitedCount = maxVisitedItems;
    state.typesToFind = juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles;

    const auto indexBefore = getNextIndex();
    FileScanFilePathProvider::scanDirectory (state, folder, *sourceEntry);

    if (getNextIndex() == indexBefore)
    {
        // An empty user folder does not show.
        auto& siblings = getRoot().children;
        siblings.erase (std::remove (siblings.begin(), siblings.end(), sourceEntry), siblings.end());
        return;
    }

    getRoot().fileCount += sourceEntry->fileCount;
}

juce::File KestrelonFilePathProvider::resolveFile (const juce::String& path) const
{
    if (path.isEmpty() || path.endsWith (m_settings.generatedSuffix))
        return {};

    const std::lock_guard<std::mutex> lock (m_treeMutex);
    const auto file = DocumentFilePaths::resolve (*this, path);
    // A source's own folder is no file.
    for (const auto& source : getSources())
        if (juce::File::isAbsolutePath (source.second) && file == juce::File (source.second))
            return {};
    return file;
}

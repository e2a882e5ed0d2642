#pragma once

#include "core/FileScanFilePathProvider.h"
#include "core/ServiceProviderCarrier.h"
#include "engine/FilesChangeDetector.h"

#include <mutex>

class AbstractDownloadableFiles;

/** The tree of content files of one kind (noise samples or impulse responses) that the user picks from: the
    library's downloadable files under their relative paths, and the audio files of the kind's user folder under
    ":custom/...". Rebuilt by `rescanFiles` only when the library or the user folder changed.

    The tree is read and rebuilt on the message thread; `resolveFile` may run on a worker as well, and never at
    the same time as a rebuild.
*/
class KestrelonFilePathProvider : public ServiceProviderCarrier, public MultiSourceFilePathProvider
{
public:
    struct Settings
    {
        bool enabled = true;
        juce::String id;
        juce::String kind;
        juce::String sourceName;
        juce::String displayName;
        juce::String generatedSuffix;
        juce::String userFolder;
        juce::StringArray wildcards;
        juce::int64 maxFileSize = 0;
    };

    static constexpr int maxVisitedItems = 10000;

    /** The settings of the noise samples and of the impulse responses. */
    static Settings noiseSettings (bool enabled);
    static Settings reverbSettings (bool enabled);

    /** Finds the library's table ("AbstractDownloadableFiles", shared domain) and the kind's download folder. */
    KestrelonFilePathProvider (const ServiceProvider& services, const Settings& settings);
    ~KestrelonFilePathProvider() override;

    /** Rebuilds the tree when something changed; true when it rebuilt. Asks the library's table (which waits while
        a library sync holds it) every time. Message thread. */
    bool rescanFiles();
    /** True once a rescan has built the tree: until the next rescan, the tree and `isLibraryFile` answer without
        asking the library. Message thread. */
    bool hasScanned() const noexcept { return m_scanned; }
    /** Whether the library's table held `path` (downloaded or not) at the last rescan. Message thread. */
    bool isLibraryFile (const juce::String& path) const;

    /** The file that a path names, confined to its source's folder by the documents' rule (`DocumentFilePaths::
        resolve`): a path that climbs out of it, is not made of plain segments or names an unknown source gives an
        empty file, and so do a source folder itself and generated names. Any thread. */
    juce::File resolveFile (const juce::String& path) const;

    const Settings& getSettings() const noexcept { return m_settings; }
    const FilesChangeDetector& getChangeDetector() const noexcept { return m_changeDetector; }

    /** ~/Documents/Brellinox/<name> (not created here). */
    static juce::String userContentFolder (const juce::String& name);

    /** The name shown for a user item (file without its extension) or a library item (without the leading word,
        and for a file without the trailing word and extension). */
    static juce::String makeNiceFileName (bool userStyle, bool isFolder, const juce::String& name);

    /** A scan filter that runs filter and then shows the kept entries with `makeNiceFileName`. */
    static FileScanFilePathProvider::Filter niceFileNameFilter (bool userStyle,
                                                                FileScanFilePathProvider::Filter filter);

private:
    void addLibraryFiles();
    void scanUserFolder();

    AbstractDownloadableFiles* m_downloads = nullptr;
    Settings m_settings;
    juce::String m_downloadFolder;
    int m_downloadedFileCount = 0;
    bool m_scanned = false;
    /** The library rows' paths of the last rescan, sorted. */
    juce::StringArray m_libraryPaths;
    FilesChangeDetector m_changeDetector;
    mutable std::mutex m_treeMutex;
};

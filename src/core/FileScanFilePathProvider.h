#pragma once

#include "core/FilePathProvider.h"

#include <functional>

/** Fills a file path provider from a folder on disk through a chain of filter functions. Message thread
    (one thread at a time per provider).
*/
class FileScanFilePathProvider
{
public:
    /** A filter's answer about one item. */
    struct FilterResult
    {
        /** Leave the item out: no entry, no descent. */
        bool skip = false;
        /** The new entry takes the provider's next index (the user can pick it). */
        bool assignIndex = false;
        /** A folder's contents are scanned below the new entry. */
        bool recurse = true;
    };

    /** Takes the parent entry, the file, the name to show and the folder flag; may change the last two. */
    using Filter =
        std::function<FilterResult (const FilePathProvider::Entry&, const juce::File&, juce::String&, bool&)>;

    /** The limits and counters of one scan, shared by all its levels. */
    struct ScanState
    {
        MultiSourceFilePathProvider& provider;
        const juce::String& sourceName;
        const Filter& filter;
        /** Files of this size (bytes) or larger are ignored. */
        juce::int64 maxFileSize = 0;
        int depth = 0;
        int maxDepth = 0;
        /** Items seen over the whole scan. */
        int visitedCount = 0;
        int maxVisitedCount = 0;
        /** juce::File::TypesOfFileToFind flags for the folder iterator. */
        int typesToFind = juce::File::findFilesAndDirectories;
    };

    /** Keeps every folder (and enters it) and lists files whose name matches one of the wildcards, ignoring
        case, as pickable; skips every other file. An empty list lists no file.
    */
    static Filter wildcardsFilesFilter (const juce::StringArray& wildcards);

    /** Adds the folder's contents below the parent entry: folders first, then files, each group by name
        (case-sensitive); files of maxFileSize bytes or more are left out; descends while the depth and count
        limits allow. Throws std::bad_function_call for an empty filter.
    */
    static void scanDirectory (ScanState& state, const juce::File& folder, FilePathProvider::Entry& parent);
};

/** Inserts files known only by a path relative to their source (for example rows of the content library)
    together with their missing parent folders. Relative paths come from outside: ones that climb ("..")
    or have empty segments or a leading separator are refused.
*/
class SourcePathInserter
{
public:
    /** Gives the name shown for a new entry from its parent, its folder flag and its path. */
    using NameFunction = std::function<juce::String (const FilePathProvider::Entry&, bool, const juce::String&)>;

    SourcePathInserter (MultiSourceFilePathProvider& provider,
                        juce::String sourceName,
                        juce::String folderName,
                        bool createParents,
                        NameFunction nameFunction);

    /** Adds the entry for the first length characters of the relative path; returns it, or null when the
        path is refused, the parent cannot be found or made, or the parent is a file.
    */
    FilePathProvider::Entry* insertPath (bool folder, bool assignIndex, const juce::String& relativePath, int length);

    /** The entry path of the first length characters of the relative path. */
    juce::String entryPathFor (const juce::String& relativePath, int length) const;

    /** True when the relative path has no "..", no empty segment and no leading separator. */
    bool isAcceptableRelativePath (const juce::String& relativePath) const;

private:
    MultiSourceFilePathProvider& m_provider;
    juce::String m_sourceName;
    juce::String m_folderName;
    bool m_createParents;
    NameFunction m_nameFunction;
};

/** A file path with its modification time, to notice changes on disk later. */
struct FileTime
{
    juce::String path;
    /** Milliseconds since 1970; 0 when the file does not exist. */
    juce::int64 modificationTimeMs = 0;
};

/** The file's modification time in milliseconds since 1970 (POSIX file status), or 0 when the path is empty,
    missing or unreadable.
*/
juce::int64 getModificationTimeMs (const juce::String& path);

/** Appends the path with its modification time. */
void collectFilesWithTimes (std::vector<FileTime>& files, const juce::String& path);

#pragma once

#include "core/JuceHeaders.h"

#include <map>
#include <vector>

/** A tree of files and folders that the user picks content files from (noise samples, impulse responses).
    Every entry is addressed by a text path; pickable files carry an index. Entries live in one map keyed by
    their path, so an item reached twice lands on one entry. One thread at a time.
*/
class FilePathProvider
{
public:
    /** One file or folder of the tree. */
    struct Entry
    {
        enum Kind : int
        {
            rootKind = 0,
            fileKind = 1,
            folderKind = 2
        };

        int kind = rootKind;
        /** -1 when it cannot be picked. */
        int index = -1;
        /** What is shown. */
        juce::String name;
        /** The key in the provider's map. */
        juce::String path;
        Entry* parent = nullptr;
        /** 1 for a file; for a folder the number of files below it, as the filling operations add them up. */
        int fileCount = 0;
        std::vector<Entry*> children;

        bool isFile() const noexcept { return kind == fileKind; }
    };

    explicit FilePathProvider (juce::String name);
    virtual ~FilePathProvider();

    /** The key under which the FilePathManager keeps the provider. */
    const juce::String& getName() const noexcept { return m_name; }

    /** Finds or creates the entry of the path and makes it a child of parent: an indexed entry takes the next
        index. Parent and ancestors' counts are left to the caller. Never fails.
    */
    Entry& addEntry (Entry& parent, bool folder, bool indexed, const juce::String& name, const juce::String& path);

    /** The entry of a path, or null. */
    Entry* findEntry (const juce::String& path);

    /** The entry with a pick index, or null. */
    Entry* findIndexedEntry (int index);

    /** The root (the entry of the empty path). */
    Entry& getRoot() noexcept { return *m_root; }

    /** Forgets every entry and starts a new tree with an empty root. */
    void clear();

    int getNextIndex() const noexcept { return m_nextIndex; }
    int getNumEntries() const noexcept { return (int)m_entries.size(); }

protected:
    juce::String m_name;
    int m_nextIndex = 0;
    std::map<juce::String, Entry> m_entries;
    std::map<int, Entry*> m_indexedEntries;
    Entry* m_root = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FilePathProvider)
};

/** A provider whose paths name a source by their first segment: marker + source name + separator + the path
    relative to that source's folder (the product uses ':' and '/').
*/
class MultiSourceFilePathProvider : public FilePathProvider
{
public:
    explicit MultiSourceFilePathProvider (juce::String name,
                                          juce::juce_wchar marker = ':',
                                          juce::juce_wchar separator = '/');
    ~MultiSourceFilePathProvider() override;

    juce::juce_wchar getMarkerChar() const noexcept { return m_markerChar; }
    juce::juce_wchar getSeparatorChar() const noexcept { return m_separatorChar; }

    /** Remembers a source's base folder under its name. */
    void setSource (const juce::String& sourceName, const juce::String& folderPath);
    const std::map<juce::String, juce::String>& getSources() const noexcept { return m_sources; }

    /** True when the path starts with the marker and its first segment equals the source name exactly. */
    bool isPathOfSource (const juce::String& path, const juce::String& sourceName) const;

    /** The source's top folder entry (marker + source name), or null. */
    Entry* findSource (const juce::String& sourceName);

private:
    juce::juce_wchar m_markerChar;
    juce::juce_wchar m_separatorChar;
    std::map<juce::String, juce::String> m_sources;
};

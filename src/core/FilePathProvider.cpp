#include "core/FilePathProvider.h"

FilePathProvider::FilePathProvider (juce::String name)
    : m_name (std::move (name))
{
    clear();
}

FilePathProvider::~FilePathProvider() = default;

void FilePathProvider::clear()
{
    m_indexedEntries.clear();
    m_entries.clear();
    m_nextIndex = 0;

    auto& root = m_entries[juce::String()];
    root.kind = Entry::rootKind;
    m_root = &root;
}

FilePathProvider::Entry& FilePathProvider::addEntry (
    Entry& parent, bool folder, bool indexed, const juce::String& name, const juce::String& path)
{
    auto& entry = m_entries[path];

    if (entry.index >= 0)
        m_indexedEntries.erase (entry.index);

    entry.index = indexed ? m_nextIndex++ : -1;
    entry.name = name;
    entry.path = path;
    entry.kind = folder ? Entry::folderKind : Entry::fileKind;
    entry.parent = &parent;
    entry.children.clear();
    entry.fileCount = folder ? 0 : 1;
    parent.children.push_back (&entry);

    if (indexed)
        m_indexedEntries[entry.index] = &entry;

    return entry;
}

FilePathProvider::Entry* FilePathProvider::findEntry (const juce::String& path)
{
    const auto found = m_entries.find (path);
    return found != m_entries.end() ? &found->second : nullptr;
}

FilePathProvider::Entry* FilePathProvider::findIndexedEntry (int index)
{
    const auto found = m_indexedEntries.find (index);
    return found != m_indexedEntries.end() ? found->second : nullptr;
}

MultiSourceFilePathProvider::MultiSourceFilePathProvider (juce::String name,
                                                          juce::juce_wchar marker,
                                                          juce::juce_wchar separator)
    : FilePathProvider (std::move (name))
    , m_markerChar (marker)
    , m_separatorChar (separator)
{
}

MultiSourceFilePathProvider::~MultiSourceFilePathProvider()
{
    m_sources.clear();
}

void MultiSourceFilePathProvider::setSource (const juce::String& sourceName, const juce::String& folderPath)
{
    m_sources[sourceName] = folderPath;
}

bool MultiSourceFilePathProvider::isPathOfSource (const juce::String& path, const juce::String& sourceName) const
{
    if (path.isEmpty() || path[0] != m_markerChar)
        return false;

    const auto rest = path.substring (1);
    const auto separator = rest.indexOfChar (m_separatorChar);
    return (separator < 0 ? rest : rest.substring (0, separator)) == sourceName;
}

FilePathProvider::Entry* MultiSourceFilePathProvider::findSource (const juce::String& sourceName)
{
    return findEntry (juce::String::charToString (m_markerChar) + sourceName);
}

#include "engine/FilesChangeDetector.h"

void FilesChangeDetector::record (const juce::File& folder)
{
    collectFilesWithTimes (m_folders, folder == juce::File() ? juce::String() : folder.getFullPathName());
}

bool FilesChangeDetector::isUnchanged() const
{
    for (const auto& folder : m_folders)
    {
        if (folder.path.isEmpty() && folder.modificationTimeMs == 0)
            continue;

        const auto exists = juce::File::isAbsolutePath (folder.path) && juce::File (folder.path).exists();
        if (exists != (folder.modificationTimeMs != 0))
            return false;

        if (getModificationTimeMs (folder.path) != folder.modificationTimeMs)
            return false;
    }
    return true;
}

FileScanFilePathProvider::Filter FilesChangeDetector::directoryCollectorFilter (FileScanFilePathProvider::Filter filter)
{
    return [this, filter = std::move (filter)] (const FilePathProvider::Entry& parent,
                                                const juce::File& file,
                                                juce::String& name,
                                                bool& isFolder)
    {
        const auto result = filter (parent, file, name, isFolder);
        if (! result.skip && isFolder)
            record (file);
        return result;
    };
}

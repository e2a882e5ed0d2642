#pragma once

#include "core/FileScanFilePathProvider.h"

/** The folders a scan of the user content folders visited, each with its modification time (0 when missing), so
    that a later rescan can be skipped when none of them changed. One thread at a time. */
class FilesChangeDetector
{
public:
    /** Records a folder with its current modification time. */
    void record (const juce::File& folder);

    void clear() { m_folders.clear(); }
    bool isEmpty() const noexcept { return m_folders.empty(); }
    const std::vector<FileTime>& getFolders() const noexcept { return m_folders; }

    /** True when every recorded folder still exists exactly when it did and has the same modification time. */
    bool isUnchanged() const;

    /** A scan filter that runs filter and records every folder it keeps. The detector must outlive the scan. */
    FileScanFilePathProvider::Filter directoryCollectorFilter (FileScanFilePathProvider::Filter filter);

private:
    std::vector<FileTime> m_folders;
};

#pragma once

#include "core/JuceHeaders.h"

/** Holds the library data folder for one process while it sets the library up (unpacks, opens, upgrades), so that
    instances starting at once, in one process or several, take turns: none renames a database over a connection
    another has just opened, and none upgrades what another is upgrading. An advisory lock on the folder itself: it
    leaves no file behind and ends with the process, however that ends. Any thread; the thread that creates the
    plug-in in practice. */
class LibraryFolderLock
{
public:
    /** Waits up to `timeoutMilliseconds` for the folder, making it (and its parents) when it is missing; `isHeld`
        says whether it got it. */
    explicit LibraryFolderLock (const juce::File& folder, int timeoutMilliseconds = defaultTimeoutMilliseconds);
    ~LibraryFolderLock();

    LibraryFolderLock (const LibraryFolderLock&) = delete;
    LibraryFolderLock& operator= (const LibraryFolderLock&) = delete;

    bool isHeld() const noexcept { return m_held; }

    /** Makes `folder` and its missing parents. A folder another process made at the same moment counts as made
        (unlike `juce::File::createDirectory`, which fails then). True when the folder exists afterwards. */
    static bool createFolders (const juce::File& folder);

    /** Long enough for another instance's first start; short enough that a stuck one cannot hold this start forever. */
    static constexpr int defaultTimeoutMilliseconds = 10000;

private:
    int m_descriptor = -1;
    bool m_held = false;
};

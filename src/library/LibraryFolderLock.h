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
        says whether it got it, `getFailure` why not when waiting longer would not help. */
    explicit LibraryFolderLock (const juce::File& folder, int timeoutMilliseconds = defaultTimeoutMilliseconds);
    ~LibraryFolderLock();

    LibraryFolderLock (const LibraryFolderLock&) = delete;
    LibraryFolderLock& operator= (const LibraryFolderLock&) = delete;

    bool isHeld() const noexcept { return m_held; }
    /** When the folder could not be made or opened: the folder (it or a parent) and the system's reason; empty when
        the folder is held, or only held by another start. */
    const juce::File& getFailedFolder() const noexcept { return m_failedFolder; }
    const juce::String& getFailureReason() const noexcept { return m_failureReason; }

    /** Makes `folder` and its missing parents. A folder another process made at the same moment counts as made
        (unlike `juce::File::createDirectory`, which fails then). True when the folder exists afterwards; otherwise
        `failedFolder`, when given, is the folder (it or a parent) that could not be made, and errno the reason. */
    static bool createFolders (const juce::File& folder, juce::File* failedFolder = nullptr);

    /** Long enough for another instance's first start; short enough that a stuck one cannot hold this start forever. */
    static constexpr int defaultTimeoutMilliseconds = 10000;

private:
    int m_descriptor = -1;
    bool m_held = false;
    juce::File m_failedFolder;
    juce::String m_failureReason;

    void fail (const juce::File& folder, int error);
};

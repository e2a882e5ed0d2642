#include "library/LibraryFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool LibraryFolderLock::createFolders (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! createFolders (parent))
        return false;
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || errno == EEXIST)
        return folder.isDirectory();
    return false;
}

LibraryFolderLock::LibraryFolderLock (const juce::File& folder, int timeoutMilliseconds)
{
    const auto end =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, timeoutMilliseconds));
    for (;;)
    {
        if (! createFolders (folder))
            return;
        m_descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_descriptor >= 0)
            break;
        // Only a folder removed between its making and its opening is worth another look.
        if (errno != ENOENT || juce::Time::getMillisecondCounter() >= end)
            return;
        juce::Thread::sleep (10);
    }
    for (;;)
    {
        if (::flock (m_descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (juce::Time::getMillisecondCounter() >= end)
            return;
        juce::Thread::sleep (10);
    }
}

LibraryFolderLock::~LibraryFolderLock()
{
    if (m_descriptor >= 0)
    {
        if (m_held)
            ::flock (m_descriptor, LOCK_UN);
        ::close (m_descriptor);
    }
}

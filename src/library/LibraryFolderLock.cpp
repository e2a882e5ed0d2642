#include "library/LibraryFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void LibraryFolderLock::fail (const juce::File& folder, int error)
{
    m_failedFolder = folder;
    m_failureReason = juce::String (std::strerror (error));
}

bool LibraryFolderLock::createFolders (const juce::File& folder, juce::File* failedFolder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! createFolders (parent, failedFolder))
        return false;
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || errno == EEXIST)
    {
        if (folder.isDirectory())
            return true;
        // Something that is not a folder (a file, a link to one or to nothing) stands at its place.
        errno = ENOTDIR;
    }
    const int error = errno;
    if (failedFolder != nullptr)
        *failedFolder = folder;
    errno = error;
    return false;
}

LibraryFolderLock::LibraryFolderLock (const juce::File& folder, int timeoutMilliseconds)
{
    const auto end =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, timeoutMilliseconds));
    for (;;)
    {
        juce::File failedFolder;
        if (! createFolders (folder, &failedFolder))
        {
            // A folder another start removes and makes again at the same moment is worth another look; anything
            // else (a file in its place, a folder nobody may write in) stays as it is.
            if (errno != ENOENT || juce::Time::getMillisecondCounter() >= end)
            {
                fail (failedFolder, errno);
                return;
            }
            juce::Thread::sleep (10);
            continue;
        }
        m_descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_descriptor >= 0)
            break;
        // Only a folder removed between its making and its opening is worth another look.
        if (errno != ENOENT || juce::Time::getMillisecondCounter() >= end)
        {
            fail (folder, errno);
            return;
        }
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
        {
            fail (folder, errno);
            return;
        }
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

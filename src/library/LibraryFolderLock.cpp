#include "library/LibraryFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

LibraryFolderLock::LibraryFolderLock (const juce::File& folder, int timeoutMilliseconds)
{
    m_descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    const auto end =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, timeoutMilliseconds));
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

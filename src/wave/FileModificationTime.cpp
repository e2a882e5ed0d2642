#include "wave/FileModificationTime.h"

#include <sys/stat.h>

juce::int64 getFileModificationTimeMs (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return 0;

    struct stat info
    {
    };

    if (::stat (path.toRawUTF8(), &info) != 0)
        return 0;

#if JUCE_MAC
    return (juce::int64)info.st_mtimespec.tv_sec * 1000 + info.st_mtimespec.tv_nsec / 1000000;
#else
    return (juce::int64)info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
#endif
}

#include "library/LibraryFolderLock.h"

#include "support/SanitizedBuild.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace
{
/** One folder whose making is raced: the next mkdir of it makes it, then reports what it reports when another process
    made it a moment before (EEXIST). The race of two first starts, every time. */
struct RacedFolder
{
    std::mutex lock;
    std::string path;
    std::atomic<bool> armed{ false };
};

RacedFolder& racedFolder()
{
    static RacedFolder raced;
    return raced;
}
} // namespace

#ifndef KESTRELON_TEST_SANITIZED
extern "C" int mkdir (const char* path, mode_t mode)
{
    using Real = int (*) (const char*, mode_t);
    static const auto real = reinterpret_cast<Real> (dlsym (RTLD_NEXT, "mkdir"));
    const int result = real (path, mode);
    auto& raced = racedFolder();
    if (result == 0 && raced.armed.load())
    {
        const std::lock_guard<std::mutex> held (raced.lock);
        if (raced.armed.load() && raced.path == path)
        {
            raced.armed = false;
            errno = EEXIST;
            return -1;
        }
    }
    return result;
}
#endif

TEST (LibraryFolderLock, AFolderAnotherStartMadeAtTheSameMomentIsLockedAllTheSame)
{
#ifdef KESTRELON_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer runtime keeps the process's mkdir";
#else
    // Two missing levels; the lower one is made "by another process" between the check and the making.
    TestSupport::ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("a").getChildFile ("Kestrelon 3");
    auto& raced = racedFolder();
    {
        const std::lock_guard<std::mutex> held (raced.lock);
        raced.path = folder.getFullPathName().toStdString();
        raced.armed = true;
    }
    const LibraryFolderLock lock (folder, 1000);
    EXPECT_FALSE (raced.armed.load()) << "the folder was made through mkdir";
    raced.armed = false;
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (lock.isHeld()) << "a start that lost the race to make the folder goes on unlocked";

    // A second start while the first holds it waits, and gets nothing within its time.
    const LibraryFolderLock second (folder, 100);
    EXPECT_FALSE (second.isHeld());
#endif
}

#include "engine/ChildProcessRefusal.h"

#include <atomic>
#include <cerrno>
#include <sys/types.h>

namespace
{
thread_local int refusalDepth = 0;
std::atomic<int> refusedForks{ 0 };
} // namespace

ChildProcessRefusal::ChildProcessRefusal() noexcept
{
    ++refusalDepth;
}

ChildProcessRefusal::~ChildProcessRefusal()
{
    --refusalDepth;
}

bool ChildProcessRefusal::isActive() noexcept
{
    return refusalDepth > 0;
}

int ChildProcessRefusal::getNumRefused() noexcept
{
    return refusedForks.load();
}

extern "C"
{
    pid_t __real_fork();

    /** Every fork() of the module's code comes here (`--wrap=fork`). */
    pid_t __wrap_fork()
    {
        if (refusalDepth > 0)
        {
            ++refusedForks;
            errno = EAGAIN;
            return -1;
        }
        return __real_fork();
    }
}

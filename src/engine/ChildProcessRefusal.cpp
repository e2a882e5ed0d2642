#include "engine/ChildProcessRefusal.h"

#include <cerrno>
#include <sys/types.h>

namespace
{
thread_local int refusalDepth = 0;
} // namespace

ChildProcessRefusal::ChildProcessRefusal() noexcept
{
    ++refusalDepth;
}

ChildProcessRefusal::~ChildProcessRefusal()
{
    --refusalDepth;
}

extern "C"
{
    pid_t __real_fork();

    /** Every fork() of the module's code comes here (`--wrap=fork`). */
    pid_t __wrap_fork()
    {
        if (refusalDepth > 0)
        {
            errno = EAGAIN;
            return -1;
        }
        return __real_fork();
    }
}

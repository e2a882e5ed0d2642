#pragma once

// Counts the mutex locks the current thread takes while counting is on: every pthread_mutex_lock (JUCE's
// CriticalSection and std::mutex lock through it), which mutex, who called it (and the first frames above), and how
// many found the mutex held by another thread and had to wait. The function is replaced in the test executable that
// includes this header (exactly one of its files does, after ThreadAllocationCount.h) and passes every call on to the C
// library's own; a plug-in binary the executable loads calls it too (the executable exports it: tests/CMakeLists.txt).
// Only the normal build counts: the thread sanitizer replaces the function itself.

#include "support/ThreadAllocationCount.h"

#include <cerrno>
#include <execinfo.h>
#include <pthread.h>

namespace
{
thread_local bool countingLocks = false;
thread_local int lockCalls = 0;
thread_local int lockWaits = 0;
/** The mutexes and the callers of the first locks counted. */
constexpr int keptLocks = 192;
thread_local void* lockedMutexes[keptLocks] = {};
thread_local void* lockCallers[keptLocks] = {};
thread_local bool lockWaited[keptLocks] = {};
/** The first frames above each of those locks (the lock's own function, then its callers). */
constexpr int keptLockFrames = 10;
thread_local void* lockFrames[keptLocks][keptLockFrames] = {};
/** Set while the hook takes a trace: the unwinder's own locks pass straight through. */
thread_local bool tracingLock = false;

struct CountLocks
{
    /** Call once before counting: the first trace loads the unwinder. */
    static void prepare()
    {
        void* frames[2];
        backtrace (frames, 2);
    }

    CountLocks()
    {
        lockCalls = 0;
        lockWaits = 0;
        countingLocks = true;
    }
    ~CountLocks() { countingLocks = false; }
};
} // namespace

// clang-format off
#if KESTRELON_COUNTS_ALLOCATIONS
extern "C"
{
// The C library's own lock, under the name it keeps for old binaries.
int kestrelonLibcMutexLock (pthread_mutex_t*);
__asm__ (".symver kestrelonLibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

__attribute__ ((visibility ("default"))) int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (countingLocks && ! tracingLock)
    {
        const int call = lockCalls++;
        if (call < keptLocks)
        {
            lockedMutexes[call] = mutex;
            lockCallers[call] = __builtin_return_address (0);
            lockWaited[call] = false;
            void* frames[keptLockFrames + 1] = {};
            tracingLock = true;
            const int depth = backtrace (frames, keptLockFrames + 1);
            tracingLock = false;
            for (int f = 0; f < keptLockFrames; ++f)
                lockFrames[call][f] = f + 1 < depth ? frames[f + 1] : nullptr;
        }

        // Taken at once, as the lock would have (a recursive mutex this thread holds included); held elsewhere: a wait.
        const int tried = pthread_mutex_trylock (mutex);
        if (tried == 0)
            return 0;
        if (tried == EBUSY)
        {
            ++lockWaits;
            if (call < keptLocks)
                lockWaited[call] = true;
        }
    }
    return kestrelonLibcMutexLock (mutex);
}
}
#endif
// clang-format on

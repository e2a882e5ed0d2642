#pragma once

// Counts the allocations and frees the current thread makes while counting is on: the C allocator's calls (malloc,
// calloc, realloc, the aligned forms and free, which JUCE's containers and the C++ library use) and every form of
// the global operators new and delete, which go through them. The C functions are replaced in the test executable
// that includes this header (exactly one of its files does) and pass every call on to the C library's own allocator;
// a plug-in binary the executable loads calls them too. `posts` counts the writes the thread makes, which is how a
// JUCE message posted to an idle message queue wakes the message thread, and `links` the symbolic links it reads (a
// lookup of the host's path reads "/proc/self/exe"). The callers of the first allocations and frees are kept (the
// code that called the C allocator or the operator), so that a test can tell whose binary allocated or freed.

#include "support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local int frees = 0;
thread_local int posts = 0;
thread_local int links = 0;
/** The callers of the first allocations and frees counted. */
constexpr int keptCallers = 64;
thread_local void* allocationCallers[keptCallers] = {};
thread_local void* freeCallers[keptCallers] = {};
/** Set by an operator new for the C allocator it calls: the caller of the operator. */
thread_local void* newCaller = nullptr;

struct CountAllocations
{
    CountAllocations()
    {
        allocations = 0;
        frees = 0;
        posts = 0;
        links = 0;
        counting = true;
    }
    ~CountAllocations() { counting = false; }
};

inline void countAllocation (void* caller) noexcept
{
    if (allocations < keptCallers)
        allocationCallers[allocations] = newCaller != nullptr ? newCaller : caller;
    newCaller = nullptr;
    ++allocations;
}
} // namespace

// clang-format off
// The sanitizers' runtimes bring their own allocators and replace these functions and operators themselves (clang 14
// links them whole), so their builds cannot count: there the tests run their audio paths for the sanitizers' checks,
// and only the normal build counts.
#if ! defined(KESTRELON_TEST_SANITIZED) && defined(__GLIBC__)
#define KESTRELON_COUNTS_ALLOCATIONS 1
#endif

#if KESTRELON_COUNTS_ALLOCATIONS
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

// Thread-local flags of the executable itself live in its static TLS block: reading them allocates nothing, so these
// are safe from the first allocation of the process on. They keep the default visibility, so that a binary the
// executable loads calls them too (the executable exports them: tests/CMakeLists.txt).
#define KESTRELON_REPLACED __attribute__ ((visibility ("default")))
KESTRELON_REPLACED void* malloc (std::size_t size) noexcept
{
    if (counting)
        countAllocation (__builtin_return_address (0));
    return __libc_malloc (size);
}

KESTRELON_REPLACED void* calloc (std::size_t count, std::size_t size) noexcept
{
    if (counting)
        countAllocation (__builtin_return_address (0));
    return __libc_calloc (count, size);
}

KESTRELON_REPLACED void* realloc (void* p, std::size_t size) noexcept
{
    if (counting)
        countAllocation (__builtin_return_address (0));
    return __libc_realloc (p, size);
}

KESTRELON_REPLACED void free (void* p) noexcept
{
    if (p != nullptr && counting)
    {
        if (frees < keptCallers)
            freeCallers[frees] = newCaller != nullptr ? newCaller : __builtin_return_address (0);
        newCaller = nullptr;
        ++frees;
    }
    __libc_free (p);
}

KESTRELON_REPLACED void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    if (counting)
        countAllocation (__builtin_return_address (0));
    return __libc_memalign (alignment, size);
}

KESTRELON_REPLACED void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    return memalign (alignment, size);
}

KESTRELON_REPLACED int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

KESTRELON_REPLACED ssize_t write (int fd, const void* data, std::size_t size)
{
    if (counting)
        ++posts;
    return syscall (SYS_write, fd, data, size);
}

KESTRELON_REPLACED ssize_t readlink (const char* path, char* buffer, std::size_t size) noexcept
{
    if (counting)
        ++links;
    return syscall (SYS_readlink, path, buffer, size);
}

KESTRELON_REPLACED ssize_t readlinkat (int folder, const char* path, char* buffer, std::size_t size) noexcept
{
    if (counting)
        ++links;
    return syscall (SYS_readlinkat, folder, path, buffer, size);
}
}
#undef KESTRELON_REPLACED

namespace
{
void* countedAllocate (std::size_t size, std::size_t alignment, void* caller) noexcept
{
    if (size == 0)
        size = 1;
    if (counting)
        newCaller = caller;
    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);
    return memalign (alignment, size);
}

void* countedAllocateOrThrow (std::size_t size, std::size_t alignment, void* caller)
{
    if (void* p = countedAllocate (size, alignment, caller))
        return p;
    throw std::bad_alloc();
}
} // namespace

#define KESTRELON_CALLER __builtin_return_address (0)
void* operator new (std::size_t size) { return countedAllocateOrThrow (size, 0, KESTRELON_CALLER); }
void* operator new[] (std::size_t size) { return countedAllocateOrThrow (size, 0, KESTRELON_CALLER); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate (size, 0, KESTRELON_CALLER); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate (size, 0, KESTRELON_CALLER); }
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateOrThrow (size, (std::size_t) a, KESTRELON_CALLER); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateOrThrow (size, (std::size_t) a, KESTRELON_CALLER); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAllocate (size, (std::size_t) a, KESTRELON_CALLER); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAllocate (size, (std::size_t) a, KESTRELON_CALLER); }
#undef KESTRELON_CALLER

namespace
{
void countedFree (void* p, void* caller) noexcept
{
    if (p != nullptr && counting)
        newCaller = caller;
    std::free (p);
}
} // namespace

#define KESTRELON_CALLER __builtin_return_address (0)
void operator delete (void* p) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete[] (void* p) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete (void* p, const std::nothrow_t&) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete (void* p, std::align_val_t) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete[] (void* p, std::align_val_t) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedFree (p, KESTRELON_CALLER); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { countedFree (p, KESTRELON_CALLER); }
#undef KESTRELON_CALLER
#define KESTRELON_SKIP_UNLESS_COUNTED()
#else
#define KESTRELON_SKIP_UNLESS_COUNTED() GTEST_SKIP() << "this build cannot count allocations"
#endif
// clang-format on

#pragma once

// KESTRELON_TEST_SANITIZED is defined in a build with the address, thread or memory sanitizer (clang's and GCC's
// spellings): their runtimes replace the allocator, intercept what the tests would interpose, and cannot be loaded
// into a program that was not built with them.
#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define KESTRELON_TEST_SANITIZED 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define KESTRELON_TEST_SANITIZED 1
#endif

// Loaded into a program the tests start (LD_PRELOAD), this stops the program at one call of the file system, for the
// test to kill it there as a crash or a user's kill would end it: the program itself knows nothing of it.
//
// KESTRELON_TEST_STOP_AT reads "WHEN CALL PATH COUNT": the COUNT-th call CALL ("rename", its target; "mkdir", its
// folder) whose path ends with PATH (or, when PATH ends with "*", holds it without the "*") stops the process
// (SIGSTOP) before the call is made (WHEN "before") or once it is made ("after").

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace
{
struct Rule
{
    bool valid = false;
    bool before = false;
    char call[16] = {};
    char path[512] = {};
    int count = 0;
};

Rule readRule()
{
    Rule rule;
    const char* text = std::getenv ("KESTRELON_TEST_STOP_AT");
    char when[16] = {};
    if (text == nullptr || std::sscanf (text, "%15s %15s %511s %d", when, rule.call, rule.path, &rule.count) != 4
        || rule.count < 1)
        return rule;
    rule.before = std::strcmp (when, "before") == 0;
    rule.valid = rule.before || std::strcmp (when, "after") == 0;
    return rule;
}

const Rule& rule()
{
    static const Rule read = readRule();
    return read;
}

bool pathMatches (const char* path, const char* pattern)
{
    if (path == nullptr)
        return false;
    const auto length = std::strlen (pattern);
    if (length > 0 && pattern[length - 1] == '*')
    {
        char part[sizeof (Rule::path)] = {};
        std::memcpy (part, pattern, length - 1);
        return std::strstr (path, part) != nullptr;
    }
    const auto pathLength = std::strlen (path);
    return pathLength >= length && std::strcmp (path + pathLength - length, pattern) == 0;
}

std::atomic<int> matched{ 0 };

/** Whether this call is the one to stop at. */
bool isTheCall (const char* call, const char* path)
{
    const auto& stop = rule();
    return stop.valid && std::strcmp (stop.call, call) == 0 && pathMatches (path, stop.path)
           && matched.fetch_add (1) + 1 == stop.count;
}

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

/** Makes the call (`make`), stopping before or after it when it is the one. */
template <typename Make>
int watched (const char* call, const char* path, Make&& make)
{
    const bool stop = isTheCall (call, path);
    if (stop && rule().before)
        ::raise (SIGSTOP);
    const int result = make();
    if (stop && ! rule().before)
        ::raise (SIGSTOP);
    return result;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int rename (const char* from, const char* to) noexcept
{
    static const auto real = next<int (*) (const char*, const char*)> ("rename");
    return watched ("rename", to, [&] { return real (from, to); });
}

extern "C" __attribute__ ((visibility ("default"))) int mkdir (const char* path, mode_t mode) noexcept
{
    static const auto real = next<int (*) (const char*, mode_t)> ("mkdir");
    return watched ("mkdir", path, [&] { return real (path, mode); });
}

#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/** The tools' answer to "--help" and to options they do not know (their usage, never a file or folder of that name),
    and the checks every tool makes of its numbers and of what it prints. */
namespace ToolUsage
{
/** "--help" or "-h". */
inline bool isHelp (const char* argument)
{
    return std::strcmp (argument, "--help") == 0 || std::strcmp (argument, "-h") == 0;
}

/** An argument that starts with "-" (a lone "-" is a name). */
inline bool isOption (const char* argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}

/** Prints the usage text: on standard output with exit code 0 when it was asked for, on standard error with exit
    code 2 otherwise. Returns the exit code. */
inline int print (const char* usage, bool asked)
{
    std::fputs (usage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

/** The usage when any argument asks for help (0), is an option the tool does not know or one of its options that
    lacks its value (2); -1 when the arguments may be read. `known` lists the tool's own options, each followed by one
    value, ending with nullptr. */
inline int check (int argc, char** argv, const char* usage, const char* const* known = nullptr)
{
    for (int i = 1; i < argc; ++i)
        if (isHelp (argv[i]))
            return print (usage, true);
    for (int i = 1; i < argc; ++i)
    {
        if (! isOption (argv[i]))
            continue;
        bool found = false;
        for (auto* k = known; k != nullptr && *k != nullptr; ++k)
            found = found || std::strcmp (argv[i], *k) == 0;
        if (! found || i + 1 >= argc)
            return print (usage, false);
        ++i; // its value
    }
    return -1;
}

/** A whole decimal number from `minimum` to `maximum`, with nothing else around it: true with `value` set, or false
    with `value` left as it was. */
inline bool readInteger (const char* text, int minimum, int maximum, int& value)
{
    // strtol alone would also take leading blanks and a "+".
    const char* digits = text != nullptr && text[0] == '-' ? text + 1 : text;
    if (digits == nullptr || digits[0] < '0' || digits[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol (text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < minimum || number > maximum)
        return false;
    value = static_cast<int> (number);
    return true;
}

/** Flushes standard output and tells whether everything printed reached it; when not (a full disk, a closed pipe)
    it says so on standard error. A tool whose output is its result ends with this rather than exit code 0. */
inline bool finishOutput (const char* tool)
{
    errno = 0;
    if (std::fflush (stdout) == 0 && std::ferror (stdout) == 0)
        return true;
    std::fprintf (stderr, "%s: cannot write to standard output: %s\n", tool, std::strerror (errno != 0 ? errno : EIO));
    return false;
}

/** The exit code of a tool whose run ended with `code`: that code when everything it printed reached standard
    output, else 1 (or `code` when the run failed already), the failure told on standard error. */
inline int finish (const char* tool, int code)
{
    if (finishOutput (tool))
        return code;
    return code != 0 ? code : 1;
}
} // namespace ToolUsage

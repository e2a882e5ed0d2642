#pragma once

#include <cstdio>
#include <cstring>

/** The tools' answer to "--help" and to options they do not know: their usage, never a file or folder of that name. */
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

/** The usage when any argument asks for help (0) or is an option the tool does not know (2); -1 when the arguments
    may be read. `known` lists the tool's own options, each followed by one value, ending with nullptr. */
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
        if (! found)
            return print (usage, false);
        ++i; // its value
    }
    return -1;
}
} // namespace ToolUsage

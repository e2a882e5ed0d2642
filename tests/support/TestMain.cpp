#include "core/JuceHeaders.h"
#include "support/ChildRoles.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
/** Gives the test process a home and a temporary folder of its own.

    CTest runs every test in a process of its own, many at once: with private folders no
    two tests see each other's preferences, favourites or temporary files, and none of them
    touches the real user's folders. Everything is removed when the process ends.
*/
class TestMainPrivateFolders
{
public:
    TestMainPrivateFolders()
    {
        const char* parent = std::getenv ("TMPDIR");
        std::string pattern = std::string (parent != nullptr && *parent != 0 ? parent : "/tmp") + "/kestrelon-test-XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("kestrelon tests: no private folder, running with the inherited ones");
            return;
        }

        m_root = juce::File (pattern);

        // The home keeps the account's name: code that reads the user name from it still sees it.
        const auto* account = ::getpwuid (::getuid());
        const auto home = m_root.getChildFile (account != nullptr ? account->pw_name : "user");

        set ("HOME", home);
        set ("XDG_CONFIG_HOME", home.getChildFile (".config"));
        set ("XDG_DATA_HOME", home.getChildFile (".local/share"));
        set ("XDG_CACHE_HOME", home.getChildFile (".cache"));
        set ("TMPDIR", m_root.getChildFile ("tmp"));
    }

    ~TestMainPrivateFolders()
    {
        if (m_root != juce::File())
            m_root.deleteRecursively();
    }

private:
    static void set (const char* variable, const juce::File& folder)
    {
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    juce::File m_root;
};
} // namespace

// JUCE is initialised once for the whole run, so tests can create processors,
// components and timers without a display.
int main (int argc, char** argv)
{
    TestMainPrivateFolders folders;
    // Editors draw in software: no test depends on the machine's OpenGL.
    ::setenv ("KESTRELON_SOFTWARE_RENDERING", "1", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    // Started as another process of a test's (support/ChildRoles.h): that work, not the tests.
    if (const auto code = TestSupport::runChildRoleIfAsked (argc, argv); code >= 0)
        return code;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

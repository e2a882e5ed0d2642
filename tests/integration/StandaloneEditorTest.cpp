// Starts the built Standalone application as a user does and looks at what its window shows: the product's editor,
// never a generic parameter list. Needs an X display with a window manager (ctest runs it under a virtual one);
// skipped without.

#include "LogoPixels.h"
#include "ScreenPixels.h"
#include "support/BuiltPlugins.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace StandaloneEditorTestDetail
{
/** The editor's content size at 100 %. */
constexpr int editorWidth = 1040, editorHeight = 635;

/** The Standalone application running as a child of the test, its output going to a log file. Ended when this goes
    away, whatever the test's outcome; it also dies with the test process, should that end first. */
class StandaloneProcess
{
public:
    StandaloneProcess (const juce::File& executable, const juce::File& log)
    {
        // Everything the child needs is made before fork: after it, only async-signal-safe calls.
        const std::string path = executable.getFullPathName().toStdString();
        const std::string logPath = log.getFullPathName().toStdString();
        char* const arguments[] = { const_cast<char*> (path.c_str()), nullptr };
        const auto parent = ::getpid();

        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit (127);
            const auto output = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (output >= 0)
            {
                ::dup2 (output, STDOUT_FILENO);
                ::dup2 (output, STDERR_FILENO);
                ::close (output);
            }
            ::execve (path.c_str(), arguments, environ);
            ::_exit (127);
        }
    }

    ~StandaloneProcess()
    {
        if (running() && ! terminate())
        {
            ::kill (m_pid, SIGKILL);
            ::waitpid (m_pid, nullptr, 0);
        }
    }

    StandaloneProcess (const StandaloneProcess&) = delete;
    StandaloneProcess& operator= (const StandaloneProcess&) = delete;

    bool started() const { return m_pid > 0; }
    long pid() const { return (long) m_pid; }

    /** True while the child has not ended (reaping it once it has). */
    bool running()
    {
        if (m_pid <= 0 || m_ended)
            return false;
        if (::waitpid (m_pid, nullptr, WNOHANG) == m_pid)
            m_ended = true;
        return ! m_ended;
    }

    /** Asks the child to end (SIGTERM) and waits for it; true when it ended within the bound. */
    bool terminate()
    {
        if (! running())
            return true;
        ::kill (m_pid, SIGTERM);
        return waitFor ([this] { return ! running(); }, 10000);
    }

    template <typename Condition>
    static bool waitFor (Condition&& condition, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return true;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
};
} // namespace StandaloneEditorTestDetail

class StandaloneEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! ScreenPixels::displayAvailable())
            GTEST_SKIP() << "no X display with a window manager: ctest runs this test under a virtual one";
    }
};

TEST_F (StandaloneEditorTest, TheStandaloneOpensAWindowWithTheProductsEditorAndItDrawsTheTopBar)
{
    using StandaloneEditorTestDetail::StandaloneProcess;
    const auto executable = BuiltPlugins::getStandaloneExecutable();
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();

    // The child inherits the test's private home: its settings file and the product's folders go there. A machine
    // without sound leaves the application without an audio device, which it reports to nobody: no dialog waits.
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("standalone.log");
    StandaloneProcess application (executable, log);
    ASSERT_TRUE (application.started());
    const auto output = [&] { return "the application's output:\n" + log.loadFileAsString().toStdString(); };

    // Its top-level window, titled with the product's name.
    ScreenPixels::FoundWindow window;
    StandaloneProcess::waitFor (
        [&]
        {
            window = ScreenPixels::findWindow ("Kestrelon 3", application.pid());
            return window.id != 0 || ! application.running();
        },
        TestSupport::generousWaitMs);
    ASSERT_TRUE (application.running()) << "the application ended on its own; " << output();
    ASSERT_NE (window.id, 0u) << "no window of the application on the screen; " << output();

    // The window frames the editor: a thin border around it, the title bar (and the application's muted-input
    // strip) above it. A generic parameter list would be of another size.
    const auto border = (window.width - StandaloneEditorTestDetail::editorWidth) / 2;
    EXPECT_GE (border, 0) << "window " << window.width << " x " << window.height;
    EXPECT_LE (border, 8) << "window " << window.width << " x " << window.height;
    const auto editorTop = window.height - StandaloneEditorTestDetail::editorHeight - border;
    EXPECT_GT (editorTop, border) << "window " << window.width << " x " << window.height;
    EXPECT_LE (editorTop, 120) << "window " << window.width << " x " << window.height;

    // The editor draws its top bar: the product logo in the accent orange at (45, 7) of the editor.
    std::vector<std::uint32_t> logo;
    StandaloneProcess::waitFor (
        [&]
        {
            logo = ScreenPixels::read (window.id, border + LogoPixels::x, editorTop + LogoPixels::y, LogoPixels::width,
                                       LogoPixels::height);
            return LogoPixels::countOrange (logo) > LogoPixels::drawnCount || ! application.running();
        },
        TestSupport::generousWaitMs);
    ASSERT_FALSE (logo.empty()) << "the screen could be read; " << output();
    EXPECT_GT (LogoPixels::countOrange (logo), LogoPixels::drawnCount) << "the product logo is drawn in the top bar";
    const auto below = ScreenPixels::read (window.id, border + LogoPixels::x, editorTop + 300, LogoPixels::width,
                                           LogoPixels::height);
    EXPECT_LT (LogoPixels::countOrange (below), LogoPixels::drawnCount) << "and not everywhere";

    // Asked to end, the application goes.
    EXPECT_TRUE (application.terminate()) << output();
}

#include "ChildProgram.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

ChildProgram::ChildProgram (const juce::File& executable, const juce::StringArray& arguments, const juce::File& log)
{
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<std::string> words{ executable.getFullPathName().toStdString() };
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);
    const std::string logPath = log.getFullPathName().toStdString();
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
        ::execve (argv[0], argv.data(), environ);
        ::_exit (127);
    }
}

ChildProgram::~ChildProgram()
{
    if (running() && ! terminate())
    {
        ::kill (m_pid, SIGKILL);
        ::waitpid (m_pid, nullptr, 0);
    }
}

bool ChildProgram::running()
{
    if (m_pid <= 0 || m_ended)
        return false;
    int status = 0;
    if (::waitpid (m_pid, &status, WNOHANG) == m_pid)
    {
        m_ended = true;
        m_exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    return ! m_ended;
}

bool ChildProgram::terminate()
{
    if (! running())
        return true;
    ::kill (m_pid, SIGTERM);
    return waitFor ([this] { return ! running(); }, 10000);
}

ScreenPixels::FoundWindow ChildProgram::waitForWindow (const char* name, int timeoutMs)
{
    ScreenPixels::FoundWindow window;
    waitFor (
        [&]
        {
            window = ScreenPixels::findWindow (name, pid());
            return window.id != 0 || ! running();
        },
        timeoutMs);
    return window;
}

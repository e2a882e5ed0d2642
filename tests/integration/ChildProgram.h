#pragma once

#include "ScreenPixels.h"
#include "core/JuceHeaders.h"

#include <sys/types.h>

/** A program the test starts as a user or a host would (the Standalone application, an outside host, the JACK server
    that host plays through, the X input tool): a child of the test with the test's environment, its output going to a
    log file. Ended when this goes, whatever the test's outcome; it also dies with the test process, should that end
    first. */
class ChildProgram
{
public:
    ChildProgram (const juce::File& executable, const juce::StringArray& arguments, const juce::File& log);
    ~ChildProgram();

    ChildProgram (const ChildProgram&) = delete;
    ChildProgram& operator= (const ChildProgram&) = delete;

    bool started() const { return m_pid > 0; }
    long pid() const { return (long) m_pid; }

    /** True while the child has not ended (reaping it once it has). */
    bool running();

    /** The child's exit status once it ended by itself, -1 before or when a signal ended it. */
    int exitCode() const { return m_exitCode; }

    /** Asks the child to end (SIGTERM) and waits for it; true when it ended within the bound. */
    bool terminate();

    /** The child's viewable window named `name`, once it is on the screen; none when the child ended first or the
        time ran out. */
    ScreenPixels::FoundWindow waitForWindow (const char* name, int timeoutMs);

    /** Polls `condition` every 50 ms until it holds or `timeoutMs` passed; true when it held. */
    template <typename Condition>
    static bool waitFor (Condition&& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
                return false;
            juce::Thread::sleep (50);
        }
        return true;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
};

#pragma once

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <pthread.h>
#include <thread>
#include <vector>

namespace TestSupport
{
/** Threads that each run one operation in a loop (the message side's work), all of which can be stopped at once
    wherever they stand, inside a lock or between two atomic steps, as the system deschedules a thread there. While
    they stand, a thread of the test's own (the audio thread's stand-in) runs the audio side's work, which must not
    wait for any of them. One set at a time in a process (they share the stop signal, SIGUSR2). */
class StoppableThreads
{
public:
    explicit StoppableThreads (std::vector<std::function<void()>> operations)
    {
        struct sigaction action
        {
        };
        action.sa_handler = &StoppableThreads::stayStopped;
        sigemptyset (&action.sa_mask);
        sigaction (SIGUSR2, &action, &m_previous);

        for (auto& operation : operations)
            m_threads.emplace_back (
                [this, operation]
                {
                    while (! m_finish.load())
                    {
                        operation();
                        m_operations.fetch_add (1);
                    }
                });
    }

    ~StoppableThreads()
    {
        release();
        m_finish.store (true);
        for (auto& thread : m_threads)
            thread.join();
        sigaction (SIGUSR2, &m_previous, nullptr);
    }

    /** Stops every thread where it stands, once they have run on since the last stop; false (none left stopped) if
        they did not all stop. Allocates nothing between the stop and its end. */
    bool stopAll()
    {
        const auto ran = m_operations.load() + (long) m_threads.size();
        if (! waitFor ([&] { return m_operations.load() >= ran; }, generousWaitMs))
            return false;

        keepStopped().store (true);
        for (auto& thread : m_threads)
            pthread_kill (thread.native_handle(), SIGUSR2);
        if (waitFor ([&] { return stoppedCount().load() == (int) m_threads.size(); }, generousWaitMs))
            return true;

        release();
        return false;
    }

    void release()
    {
        keepStopped().store (false);
        waitFor ([] { return stoppedCount().load() == 0; }, generousWaitMs);
    }

    /** Stops the threads again and again and has `audioSide` run meanwhile on a thread of its own, made once up
        front (a stopped thread may hold the allocator's lock, so nothing here allocates while they stand). Returns
        the first of `rounds` in which the audio side did not finish while the others stood (it waited for one of
        them), or -1. `audioSide` must not allocate either. */
    int firstRoundTheAudioSideWaited (int rounds, const std::function<void()>& audioSide)
    {
        std::atomic<int> started{ -1 };
        std::atomic<int> finished{ -1 };
        std::atomic<bool> quit{ false };
        std::thread audio (
            [&]
            {
                for (int seen = -1;;)
                {
                    while (started.load() == seen && ! quit.load())
                        std::this_thread::yield();
                    if (quit.load())
                        return;
                    seen = started.load();
                    audioSide();
                    finished.store (seen);
                }
            });

        int waitedIn = -1;
        for (int round = 0; round < rounds && waitedIn < 0; ++round)
        {
            if (! stopAll())
            {
                ADD_FAILURE() << "the message-side threads did not stop";
                break;
            }

            started.store (round);
            // The fault waits until the others are released: for ever, but for this bound.
            if (! waitFor ([&] { return finished.load() == round; }, (int) faultSeparatingBoundMs (10000.0)))
                waitedIn = round;
            release();
            waitFor ([&] { return finished.load() == round; }, generousWaitMs);
        }

        quit.store (true);
        audio.join();
        return waitedIn;
    }

    /** Waits (yielding) until `done` holds or `timeoutMs` passed; true when it held. Allocates nothing. */
    template <class Done>
    static bool waitFor (Done&& done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    static std::atomic<bool>& keepStopped()
    {
        static std::atomic<bool> flag{ false };
        return flag;
    }

    static std::atomic<int>& stoppedCount()
    {
        static std::atomic<int> count{ 0 };
        return count;
    }

    /** The stop signal's handler: the thread stays where the signal found it until released. Async-signal-safe. */
    static void stayStopped (int)
    {
        stoppedCount().fetch_add (1);
        const timespec pause{ 0, 20000 };
        while (keepStopped().load())
            nanosleep (&pause, nullptr);
        stoppedCount().fetch_sub (1);
    }

    std::vector<std::thread> m_threads;
    std::atomic<bool> m_finish{ false };
    std::atomic<long> m_operations{ 0 };
    struct sigaction m_previous
    {
    };
};
} // namespace TestSupport

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace TestSupport
{
/** Ends the test process with a message naming the call when the guard's scope is not left in time. A call that
    never returns (a parser looping for ever) cannot be interrupted: this makes it fail at once and by name, instead
    of at the suite's time limit. */
class HangGuard
{
public:
    HangGuard (const char* what, std::chrono::seconds limit)
        : m_thread (
            [this, what, limit]
            {
                std::unique_lock<std::mutex> lock (m_lock);
                if (m_left.wait_for (lock, limit, [this] { return m_done; }))
                    return;
                std::fprintf (stderr, "HANG: %s did not return within %lld s\n", what, (long long) limit.count());
                std::fflush (stderr);
                std::_Exit (1);
            })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (m_lock);
            m_done = true;
        }
        m_left.notify_one();
        m_thread.join();
    }

    HangGuard (const HangGuard&) = delete;
    HangGuard& operator= (const HangGuard&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_left;
    bool m_done = false;
    std::thread m_thread;
};
} // namespace TestSupport

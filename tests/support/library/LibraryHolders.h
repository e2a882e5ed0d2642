#pragma once

#include "library/database/Database.h"

#include <atomic>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TestSupport
{
/** Another thread of the instance (the sync worker during a long transaction) holding a database's connection until
    `release`. */
class ConnectionHolder
{
public:
    explicit ConnectionHolder (Database& database)
        : m_thread (
            [this, &database]
            {
                const std::lock_guard<std::recursive_timed_mutex> lock (database.getLock());
                m_state = 1;
                while (m_state == 1)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            })
    {
        while (m_state == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ~ConnectionHolder() { release(); }

    void release()
    {
        m_state = 2;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<int> m_state{ 0 };
    std::thread m_thread;
};

/** Another process holding a library file in an open transaction until `release` ends it: by default the write
    lock, as another instance's sync holds it (readers pass, in write-ahead-log mode); with `keepingReadersOut` the
    whole file, as a connection in exclusive locking mode holds it (an older build, a database tool). */
class OtherProcessWriter
{
public:
    /** The statements of a connection in exclusive locking mode: nobody else reads the file until it ends. */
    static constexpr const char* keepingReadersOut =
        "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE presets SET liked = liked;";

    explicit OtherProcessWriter (const juce::File& file,
                                 const char* statements = "BEGIN IMMEDIATE; UPDATE presets SET liked = liked;")
    {
        int ready[2];
        if (::pipe (ready) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0)
        {
            sqlite3* other = nullptr;
            const bool holding = sqlite3_open (file.getFullPathName().toRawUTF8(), &other) == SQLITE_OK
                                 && sqlite3_exec (other, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
            const char byte = holding ? 1 : 0;
            [[maybe_unused]] const auto written = ::write (ready[1], &byte, 1);
            for (;;)
                ::pause();
        }
        char byte = 0;
        m_holding = m_child > 0 && ::read (ready[0], &byte, 1) == 1 && byte == 1;
        ::close (ready[0]);
        ::close (ready[1]);
    }
    ~OtherProcessWriter() { release(); }

    OtherProcessWriter (const OtherProcessWriter&) = delete;
    OtherProcessWriter& operator= (const OtherProcessWriter&) = delete;

    bool isHolding() const noexcept { return m_holding; }

    /** Kills the process, and its transaction with it. */
    void release()
    {
        if (m_child <= 0)
            return;
        ::kill (m_child, SIGKILL);
        ::waitpid (m_child, nullptr, 0);
        m_child = -1;
    }

private:
    pid_t m_child = -1;
    bool m_holding = false;
};
} // namespace TestSupport

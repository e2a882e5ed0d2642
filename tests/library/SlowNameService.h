#pragma once

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

/** A test case that needs the system's own name lookup to be slow runs in a child process with a network and a
    mount table of its own (`unshare`: a user, a mount and a network namespace): there its loopback is the only
    network, and /etc/resolv.conf is the test's, naming a `SlowNameServer` on 127.0.0.1. Nothing of it reaches the
    machine's network or its files.

    In the test body: `if (! IsolatedNetwork::isInside()) { IsolatedNetwork::runThisTestInside(); return; }`, then
    `IsolatedNetwork::enter (...)` and the case itself. */
namespace IsolatedNetwork
{
inline constexpr const char* insideVariable = "KESTRELON_TEST_ISOLATED_NETWORK";

inline bool isInside()
{
    const char* value = std::getenv (insideVariable);
    return value != nullptr && std::strcmp (value, "1") == 0;
}

/** Runs the current test again in a child inside its own namespaces and fails with the child's output when the
    child's case failed. Skips the test where this system gives no such namespaces. */
inline void runThisTestInside (int timeoutMs = 120000)
{
    const juce::StringArray namespaces{ "unshare", "--user", "--map-root-user", "--mount", "--net", "--" };
    {
        juce::ChildProcess probe;
        auto command = namespaces;
        command.add ("true");
        if (! probe.start (command, 0) || ! probe.waitForProcessToFinish (10000) || probe.getExitCode() != 0)
        {
            probe.kill();
            GTEST_SKIP() << "this system gives a test no network and mount namespaces of its own (unshare)";
        }
    }

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto command = namespaces;
    command.addArray ({ "env",
                        juce::String (insideVariable) + "=1",
                        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                        juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name() });
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command));
    const bool ended = child.waitForProcessToFinish (timeoutMs);
    if (! ended)
        child.kill();
    const auto output = child.readAllProcessOutput();
    std::cout << output << std::flush;
    ASSERT_TRUE (ended) << "the isolated case did not end within " << timeoutMs << " ms";
    ASSERT_EQ (child.getExitCode(), 0u) << "the isolated case failed (its output is above)";
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << "the isolated case did not run";
}

/** Inside the child: brings the loopback up and lays `resolvConf` over /etc/resolv.conf. */
inline void enter (const juce::String& resolvConf, const TestSupport::ScratchFolder& scratch)
{
    ASSERT_TRUE (isInside());
    const int control = ::socket (AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE (control, 0);
    ifreq request{};
    std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ::ioctl (control, SIOCGIFFLAGS, &request) == 0
                    && (request.ifr_flags |= IFF_UP, ::ioctl (control, SIOCSIFFLAGS, &request) == 0);
    ::close (control);
    ASSERT_TRUE (up) << "the isolated loopback did not come up: " << std::strerror (errno);

    const auto file = scratch.folder.getChildFile ("resolv.conf");
    ASSERT_TRUE (file.replaceWithText (resolvConf, false, false, "\n"));
    ASSERT_EQ (::mount (file.getFullPathName().toRawUTF8(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr), 0)
        << std::strerror (errno);
    ASSERT_EQ (juce::File ("/etc/resolv.conf").loadFileAsString(), resolvConf);
}
} // namespace IsolatedNetwork

/** A DNS server on 127.0.0.1:53 (UDP) that answers every question only after `delayMs`: a name "A" question with
    127.0.0.1, every other question with no record. Counts the questions it received. Only inside an isolated
    network (port 53 needs the namespace's root). */
class SlowNameServer
{
public:
    explicit SlowNameServer (int delayMs)
        : m_delay (delayMs)
    {
        m_socket = ::socket (AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons (53);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        if (m_socket < 0 || ::bind (m_socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            ADD_FAILURE() << "the name server could not listen on 127.0.0.1:53: " << std::strerror (errno);
            return;
        }
        m_thread = std::thread ([this] { serve(); });
    }

    ~SlowNameServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close (m_socket);
    }

    int questions() const { return m_questions.load(); }

private:
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::vector<unsigned char> reply;
        sockaddr_in peer;
    };

    /** The reply to a query: its header and question, and for an "A" question one record of 127.0.0.1. */
    static std::vector<unsigned char> replyTo (const unsigned char* query, size_t size)
    {
        size_t end = 12;
        while (end < size && query[end] != 0)
            end += 1u + query[end];
        end += 5; // the name's final zero, the type and the class
        if (size < 12 || end > size)
            return {};
        std::vector<unsigned char> reply (query, query + end);
        const bool isA = query[end - 4] == 0 && query[end - 3] == 1;
        reply[2] = 0x81; // a reply, recursion desired
        reply[3] = 0x80; // recursion available, no error
        reply[4] = 0, reply[5] = 1;
        reply[6] = 0, reply[7] = isA ? 1 : 0;
        for (int i = 8; i < 12; ++i)
            reply[static_cast<size_t> (i)] = 0;
        if (isA)
            reply.insert (reply.end(), { 0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1 });
        return reply;
    }

    void serve()
    {
        std::vector<Pending> pending;
        while (! m_stop)
        {
            pollfd wait{ m_socket, POLLIN, 0 };
            if (::poll (&wait, 1, 20) > 0)
            {
                unsigned char query[512];
                Pending entry{};
                socklen_t length = sizeof (entry.peer);
                const auto size =
                    ::recvfrom (m_socket, query, sizeof (query), 0, reinterpret_cast<sockaddr*> (&entry.peer), &length);
                if (size > 0)
                {
                    ++m_questions;
                    entry.due = std::chrono::steady_clock::now() + std::chrono::milliseconds (m_delay);
                    entry.reply = replyTo (query, static_cast<size_t> (size));
                    if (! entry.reply.empty())
                        pending.push_back (std::move (entry));
                }
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto it = pending.begin(); it != pending.end();)
            {
                if (it->due > now)
                {
                    ++it;
                    continue;
                }
                ::sendto (m_socket,
                          it->reply.data(),
                          it->reply.size(),
                          0,
                          reinterpret_cast<const sockaddr*> (&it->peer),
                          sizeof (it->peer));
                it = pending.erase (it);
            }
        }
    }

    int m_delay;
    int m_socket = -1;
    std::atomic<bool> m_stop{ false };
    std::atomic<int> m_questions{ 0 };
    std::thread m_thread;
};

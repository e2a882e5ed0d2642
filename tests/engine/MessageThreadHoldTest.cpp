#include "engine/MessageThreadHold.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** A host thread that holds the message thread (or tries to) with the given patience, as the plug-in's host calls
    do, and keeps what it got for `keepMs` before releasing it. */
class HoldingHostThread
{
public:
    HoldingHostThread (MessageThreadHold::HostCalls patience, int keepMs = 0)
        : m_thread (
            [this, patience, keepMs]
            {
                MessageThreadHold messageThread;
                const auto start = Clock::now();
                held = messageThread.hold (patience);
                heldAt = Clock::now();
                waitedMs = millisecondsSince (start);
                returned = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (keepMs));
                releasedAt = Clock::now();
                messageThread.release();
                finished = true;
            })
    {
    }

    ~HoldingHostThread() { join(); }

    /** Runs the message loop until the thread is done, so that a hold that waits gets its answer. */
    void finish()
    {
        TestSupport::runMessageLoopUntil ([this] { return finished.load(); });
        join();
    }

    std::atomic<bool> held{ false };
    std::atomic<bool> returned{ false };
    std::atomic<bool> finished{ false };
    std::atomic<double> waitedMs{ -1.0 };
    Clock::time_point heldAt, releasedAt;

private:
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::thread m_thread;
};
} // namespace

// A message thread that is merely busy (a job longer than a second) is waited for, however patient the hold.
TEST (MessageThreadHold, AHoldWaitsForABusyMessageThreadUntilItsJobEnds)
{
    for (auto patience : { MessageThreadHold::HostCalls::giveUp, MessageThreadHold::HostCalls::waitForThem })
    {
        std::atomic<bool> jobStarted{ false }, jobEnded{ false }, endedWhenHeld{ false }, done{ false };
        std::thread host (
            [&]
            {
                while (! jobStarted.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                MessageThreadHold messageThread;
                EXPECT_TRUE (messageThread.hold (patience));
                endedWhenHeld = jobEnded.load();
                messageThread.release();
                done = true;
            });
        juce::MessageManager::callAsync (
            [&]
            {
                jobStarted = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (1500));
                jobEnded = true;
            });
        TestSupport::runMessageLoopUntil ([&] { return done.load(); });
        host.join();
        EXPECT_TRUE (endedWhenHeld.load()) << "the hold went on while the message thread was still busy";
    }
}

// The message thread stands inside a call into the host that waits for the host thread's own lock: a hold that may
// give up does so soon after the grace, the host thread goes on, and the message thread comes back once the host
// lets it.
TEST (MessageThreadHold, AHoldGivesUpSoonOnAMessageThreadThatWaitsInsideAHostCallForTheHostsLock)
{
    std::unique_ptr<HoldingHostThread> host;
    std::atomic<bool> callBack{ false };
    juce::MessageManager::callAsync (
        [&]
        {
            const MessageThreadHold::HostCall hostCall;
            // The host's side of the call waits for what the host thread holds: it ends only once that thread is
            // done with its own call.
            host = std::make_unique<HoldingHostThread> (MessageThreadHold::HostCalls::giveUp);
            while (! host->finished.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            callBack = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return callBack.load(); });
    ASSERT_NE (host, nullptr);
    host->finish();

    EXPECT_FALSE (host->held.load());
    EXPECT_LT (host->waitedMs.load(), 100.0);
    EXPECT_LT (MessageThreadHold::getMillisecondsInsideHostCall(), 0) << "the mark ends with the call";
}

// A host call that is merely slow: a hold that may not give up waits until it is over; one that gave up is stood in
// for, and the message thread's own code after the call waits until the host thread released.
TEST (MessageThreadHold, AMessageThreadBackFromASlowHostCallWaitsForTheHostThreadThatWentOnWithoutIt)
{
    struct Case
    {
        MessageThreadHold::HostCalls patience;
        bool expectHeld;
    };
    for (const auto& c : { Case{ MessageThreadHold::HostCalls::waitForThem, true },
                           Case{ MessageThreadHold::HostCalls::giveUp, false } })
    {
        std::unique_ptr<HoldingHostThread> host;
        Clock::time_point codeAfterCallRan, hostCallEnding;
        std::atomic<bool> done{ false };
        juce::MessageManager::callAsync (
            [&]
            {
                {
                    const MessageThreadHold::HostCall hostCall;
                    host = std::make_unique<HoldingHostThread> (c.patience, 300);
                    // Long enough for a host thread on a loaded machine to start and give up within the call.
                    std::this_thread::sleep_for (std::chrono::milliseconds (500));
                    hostCallEnding = Clock::now();
                }
                codeAfterCallRan = Clock::now();
                done = true;
            });
        TestSupport::runMessageLoopUntil ([&] { return done.load(); });
        ASSERT_NE (host, nullptr);
        host->finish();

        EXPECT_EQ (host->held.load(), c.expectHeld);
        if (c.expectHeld)
            EXPECT_GE (host->heldAt, hostCallEnding) << "held while the host call was still under way";
        else
            EXPECT_GE (codeAfterCallRan, host->releasedAt) << "the message thread went on beside the host thread";
    }
}

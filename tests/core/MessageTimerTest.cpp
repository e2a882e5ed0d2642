#include "core/MessageTimer.h"
#include "core/MessageThreadHold.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
/** Counts its callbacks into a counter of its own, which goes with it. */
struct CountingTimer final : MessageTimer
{
    void timerCallback() override { ++*count; }

    std::unique_ptr<std::atomic<int>> count = std::make_unique<std::atomic<int>> (0);
};
} // namespace

TEST (MessageTimer, CallsBackOnTheMessageThreadAsAJobOfThePlugins)
{
    struct Probe final : MessageTimer
    {
        void timerCallback() override
        {
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            asJob = MessageThreadHold::isJobRunning();
            ++calls;
            stopTimer();
        }
        std::atomic<int> calls{ 0 };
        std::atomic<bool> onMessageThread{ false }, asJob{ false };
    } probe;
    probe.startTimer (5);
    EXPECT_TRUE (probe.isTimerRunning());
    EXPECT_TRUE (TestSupport::runMessageLoopUntil ([&] { return probe.calls.load() > 0; }));
    EXPECT_TRUE (probe.onMessageThread.load());
    EXPECT_TRUE (probe.asJob.load());
    EXPECT_FALSE (probe.isTimerRunning());
}

// A host thread takes a service down while standing in for a busy message thread, with the service's timer long
// due: the timer never calls back into the freed service, and JUCE's timer under it goes on the message thread.
TEST (MessageTimer, ATimerDestroyedOnAHostThreadThatStandsInNeverCallsBack)
{
    auto timer = std::make_unique<CountingTimer>();
    auto* count = timer->count.get();
    timer->startTimer (1);
    ASSERT_TRUE (TestSupport::runMessageLoopUntil ([&] { return count->load() > 0; }));

    std::atomic<bool> busy{ false }, done{ false }, stoodIn{ false };
    juce::MessageManager::callAsync (
        [&]
        {
            busy = true;
            // Not the plug-in's job: the timer falls due many times meanwhile.
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        });
    std::thread host (
        [&]
        {
            while (! busy.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            MessageThreadHold messageThread;
            messageThread.holdForLifetime (MessageThreadHold::HostCalls::waitForThem);
            stoodIn = messageThread.isStandingIn();
            timer.reset();
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load(); });
    host.join();
    // Due callbacks and the deferred deletion run now; an address-checked build reports any use of the freed timer.
    TestSupport::runMessageLoopUntil ([] { return false; }, 100);

    EXPECT_TRUE (stoodIn.load());
    EXPECT_EQ (timer, nullptr);
}

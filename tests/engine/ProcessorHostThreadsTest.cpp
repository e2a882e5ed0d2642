#include "support/MessageLoop.h"
#include "support/engine/ProductTestInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
/** A host's side of the plug-in's callbacks: each takes the host's own lock, as a host guards its parameter model. */
struct LockingHostListener final : juce::AudioProcessorListener
{
    explicit LockingHostListener (std::timed_mutex& hostLock)
        : lock (hostLock)
    {
    }

    void take()
    {
        // Tried until a deadline rather than with a timed lock, whose clock-based wait the thread sanitizer cannot
        // follow (it then reports the unlock as one of a mutex nobody holds).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);
        while (! lock.try_lock())
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                ++timedOut;
                return;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        ++taken;
        lock.unlock();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { take(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { take(); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { take(); }

    std::timed_mutex& lock;
    std::atomic<int> taken{ 0 };
    std::atomic<int> timedOut{ 0 };
};
} // namespace

TEST (ProcessorHostThreads, APrepareCallFromAHostThreadThatHoldsTheHostsLockNeverWaitsForTheMessageThread)
{
    // The host thread holds its lock around the call; meanwhile the user edits on the message thread, whose report
    // to the host waits for that lock. Waiting for the message thread in the call would hold both forever.
    ProductTestInstance instance;
    std::timed_mutex hostLock;
    LockingHostListener host (hostLock);
    instance.processor->addListener (&host);

    std::atomic<bool> holding{ false };
    std::atomic<double> prepareMs{ -1.0 };
    std::thread hostThread (
        [&]
        {
            const std::lock_guard<std::timed_mutex> guard (hostLock);
            holding = true;
            const auto start = std::chrono::steady_clock::now();
            // The rate and size it has: a preparation with nothing to resize, as hosts repeat it on every activation.
            instance.processor->prepareToPlay (48000.0, 512);
            prepareMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        });
    while (! holding)
        std::this_thread::yield();

    instance.message().masterMix.set (0.3f, StateUpdateContext::make (StateUpdateContext::userEdit));
    const int takenByEdit = host.taken.load();

    // Lets a call that waits for the message thread finish, so a failure ends instead of hanging.
    TestSupport::runMessageLoopUntil ([&] { return prepareMs.load() >= 0.0; });
    hostThread.join();
    instance.processor->removeListener (&host);

    EXPECT_LT (prepareMs.load(), 100.0);
    EXPECT_EQ (host.timedOut.load(), 0) << "the edit's host callback got the host's lock";
    EXPECT_GT (takenByEdit, 0) << "the edit reached the host";
}

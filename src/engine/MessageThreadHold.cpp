#include "engine/MessageThreadHold.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <thread>

namespace
{
/** Where the message thread is, shared by every instance in the process (they share the message thread). */
struct HostCallState
{
    /** The millisecond counter when the message thread entered its outermost marked host call; 0: outside. */
    std::atomic<juce::uint32> enteredAt{ 0 };
    /** Nesting of marked host calls; the message thread's alone. */
    int depth = 0;
    /** Held by a host thread that went on without the message thread; recursive, so that a nested hold on that
        thread stands in again instead of waiting for itself. */
    std::recursive_mutex standIn;
};

HostCallState& hostCallState()
{
    static HostCallState state;
    return state;
}

bool isOnMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

//==============================================================================
MessageThreadHold::HostCall::HostCall() noexcept
    : m_counted (isOnMessageThread())
{
    if (! m_counted)
        return;
    auto& state = hostCallState();
    if (state.depth++ == 0)
        state.enteredAt.store (juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter()));
}

MessageThreadHold::HostCall::~HostCall()
{
    if (! m_counted)
        return;
    auto& state = hostCallState();
    if (state.depth > 1)
    {
        --state.depth;
        return;
    }
    // Back from the host: a host thread that went on meanwhile finishes before the plug-in's code goes on here.
    // Still marked while it waits, so that a hold on that thread does not wait for this one.
    {
        const std::lock_guard<std::recursive_mutex> gate (state.standIn);
    }
    state.depth = 0;
    state.enteredAt.store (0);
}

int MessageThreadHold::getMillisecondsInsideHostCall() noexcept
{
    const auto enteredAt = hostCallState().enteredAt.load();
    if (enteredAt == 0)
        return -1;
    const auto elapsed = juce::Time::getMillisecondCounter() - enteredAt;
    return (int) juce::jmin (elapsed, (juce::uint32) std::numeric_limits<int>::max());
}

//==============================================================================
MessageThreadHold::~MessageThreadHold()
{
    release();
}

bool MessageThreadHold::hold (HostCalls whileInsideHostCall)
{
    return hold (whileInsideHostCall, lastResortWaitMs);
}

bool MessageThreadHold::hold (HostCalls whileInsideHostCall, int waitLimitMilliseconds)
{
    if (m_lock != nullptr)
        return true;
    if (m_standIn.owns_lock())
        return false;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
        return true;

    // The lock is JUCE's; a watchdog looks at the message thread in short intervals and calls the wait off when it
    // may never end.
    enum class Outcome
    {
        answered,
        insideHostCall,
        lastResort
    };
    auto lock = std::make_unique<juce::MessageManager::Lock>();
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    Outcome outcome = Outcome::answered;
    std::thread watchdog (
        [&]
        {
            const auto start = std::chrono::steady_clock::now();
            std::unique_lock<std::mutex> guard (mutex);
            while (! done)
            {
                answered.wait_for (guard, std::chrono::milliseconds (pollIntervalMs));
                if (done)
                    break;
                if (whileInsideHostCall == HostCalls::giveUp && getMillisecondsInsideHostCall() >= hostCallGraceMs)
                    outcome = Outcome::insideHostCall;
                else if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds (waitLimitMilliseconds))
                    outcome = Outcome::lastResort;
                else
                    continue;
                lock->abort();
                break;
            }
        });
    const bool gained = lock->tryEnter();
    {
        const std::lock_guard<std::mutex> guard (mutex);
        done = true;
    }
    answered.notify_one();
    watchdog.join();

    if (gained)
    {
        m_lock = std::move (lock);
        return true;
    }

    if (outcome == Outcome::lastResort && waitLimitMilliseconds >= lastResortWaitMs)
        juce::Logger::writeToLog ("The plug-in's message thread did not come within "
                                  + juce::String (lastResortWaitMs / 1000)
                                  + " seconds; the host's call goes on without it.");
    m_standIn = std::unique_lock<std::recursive_mutex> (hostCallState().standIn);
    return false;
}

void MessageThreadHold::release() noexcept
{
    if (m_lock != nullptr)
        m_lock->exit();
    m_lock.reset();
    if (m_standIn.owns_lock())
        m_standIn.unlock();
    m_standIn = {};
}

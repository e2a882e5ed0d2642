#include "core/MessageThreadHold.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace
{
/** Where the message thread is, shared by every instance in the process (they share the message thread). */
struct GateState
{
    std::mutex mutex;
    std::condition_variable changed;
    /** The millisecond counter when the message thread entered its outermost marked host call; 0: outside. */
    std::atomic<juce::uint32> enteredAt{ 0 };
    /** Nesting of marked host calls on the message thread. */
    int hostCallDepth = 0;
    /** Nesting of the plug-in's jobs on the message thread. */
    int jobDepth = 0;
    /** The processor every job on the message thread's stack works for; null when unknown or more than one. */
    const void* jobOwner = nullptr;
    /** The host thread that stands in for the message thread, and how often it does (holds nest). */
    std::thread::id standInOwner;
    int standInCount = 0;
    /** Set when a take-down went on, after the last resort, while the job on the message thread worked for the
        processor it took down (or for an unknown one); cleared when that job ends. Written under the mutex; read
        without it first, so that a thread that is not the message thread (the audio thread, reporting a parameter)
        asks nothing of the message manager while no job is abandoned. */
    std::atomic<bool> jobAbandoned{ false };
    /** Memory of objects that take-down destroyed, freed when the abandoned job ends. */
    std::vector<void*> parked;
    /** What abandoned jobs hold, kept until the process ends. */
    std::vector<std::shared_ptr<const void>> keptForever;
};

GateState& gateState()
{
    // Never destroyed: objects that outlive static destruction (a processor a host frees late) still free through it.
    // Built in static storage rather than on the heap: a host that unloads the plug-in's library takes the only
    // pointer to it along, and heap memory would then be lost (leak checkers report it).
    alignas (GateState) static unsigned char storage[sizeof (GateState)];
    static auto* const state = new (storage) GateState();
    return *state;
}

bool isOnMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}

/** Whether this thread needs to hold the message thread at all: not the message thread itself, not a thread that
    holds it already, and not without a message manager. */
bool isNeededHere() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && ! messageManager->isThisTheMessageThread()
           && ! messageManager->currentThreadHasLockedMessageManager();
}

int millisecondsInsideHostCall (const GateState& state) noexcept
{
    const auto enteredAt = state.enteredAt.load();
    if (enteredAt == 0)
        return -1;
    const auto elapsed = juce::Time::getMillisecondCounter() - enteredAt;
    return (int) juce::jmin (elapsed, (juce::uint32) std::numeric_limits<int>::max());
}

/** Whether this thread stands in for the message thread already. */
bool standsInAlready()
{
    auto& state = gateState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    return state.standInCount > 0 && state.standInOwner == std::this_thread::get_id();
}

/** Destroys a message manager lock that a host thread gained and left, once the message thread is done with it.
    JUCE's message thread marks the lock gained before it signals the lock's event: the waiting thread may see it
    gained, do its work, leave it and destroy it while the message thread is still inside that signal. Any message
    the message thread runs comes after it has returned from the lock's callback, so the lock goes there; one whose
    message is still queued when the message manager goes is destroyed with the queue. */
class LockRetirement final : public juce::MessageManager::MessageBase
{
public:
    explicit LockRetirement (std::unique_ptr<juce::MessageManager::Lock> lock) noexcept
        : m_lock (std::move (lock))
    {
    }

    void messageCallback() override { m_lock.reset(); }

    std::unique_ptr<juce::MessageManager::Lock> m_lock;
};

void retireLock (std::unique_ptr<juce::MessageManager::Lock> lock) noexcept
{
    // With no message manager there is no message thread to signal it: the lock goes at once.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    try
    {
        const juce::MessageManager::MessageBase::Ptr message = new LockRetirement (std::move (lock));
        if (message->post())
            return;
        lock = std::move (static_cast<LockRetirement&> (*message).m_lock);
    }
    catch (...)
    {
        // Without room for the message the lock stays (below).
    }
    // The message loop was told to quit, or no room was left: whether its thread is still inside the lock's signal
    // nothing tells, so the lock stays for the rest of the process.
    try
    {
        MessageThreadHold::keepForever (std::shared_ptr<const juce::MessageManager::Lock> (std::move (lock)));
    }
    catch (...)
    {
        (void) lock.release();
    }
}

void logLastResort()
{
    juce::Logger::writeToLog ("The plug-in's message thread did not come within "
                              + juce::String (MessageThreadHold::lastResortWaitMs / 1000)
                              + " seconds; the host's call goes on without it.");
}
} // namespace

//==============================================================================
MessageThreadHold::HostCall::HostCall() noexcept
    : m_counted (isOnMessageThread())
{
    if (! m_counted)
        return;
    auto& state = gateState();
    {
        const std::lock_guard<std::mutex> lock (state.mutex);
        if (state.hostCallDepth++ == 0)
            state.enteredAt.store (juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter()));
    }
    state.changed.notify_all();
}

MessageThreadHold::HostCall::~HostCall()
{
    if (! m_counted)
        return;
    auto& state = gateState();
    std::unique_lock<std::mutex> lock (state.mutex);
    if (state.hostCallDepth > 1)
    {
        --state.hostCallDepth;
        return;
    }
    // Back from the host: a host thread that went on meanwhile finishes before the plug-in's code goes on here.
    // Still marked while it waits, so that a hold on that thread does not wait for this one.
    state.changed.wait (lock, [&state] { return state.standInCount == 0; });
    state.hostCallDepth = 0;
    state.enteredAt.store (0);
    lock.unlock();
    state.changed.notify_all();
}

MessageThreadHold::Job::Job (const void* owner) noexcept
    : m_counted (isOnMessageThread())
{
    if (! m_counted)
        return;
    auto& state = gateState();
    std::unique_lock<std::mutex> lock (state.mutex);
    state.changed.wait (lock, [&state] { return state.standInCount == 0; });
    if (state.jobDepth++ == 0)
        state.jobOwner = owner;
    else if (state.jobOwner != owner)
        state.jobOwner = nullptr;
}

MessageThreadHold::Job::~Job()
{
    if (! m_counted)
        return;
    auto& state = gateState();
    std::vector<void*> parked;
    {
        const std::lock_guard<std::mutex> lock (state.mutex);
        if (--state.jobDepth == 0)
        {
            state.jobOwner = nullptr;
            state.jobAbandoned = false;
            parked.swap (state.parked);
        }
    }
    state.changed.notify_all();
    for (auto* block : parked)
        ::operator delete (block);
}

int MessageThreadHold::getMillisecondsInsideHostCall() noexcept
{
    return millisecondsInsideHostCall (gateState());
}

bool MessageThreadHold::isJobRunning() noexcept
{
    auto& state = gateState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    return state.jobDepth > 0;
}

bool MessageThreadHold::isStandingInOnThisThread() noexcept
{
    return standsInAlready();
}

bool MessageThreadHold::isJobAbandoned() noexcept
{
    if (! gateState().jobAbandoned.load() || ! isOnMessageThread())
        return false;
    auto& state = gateState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    return state.jobDepth > 0 && state.jobAbandoned;
}

void MessageThreadHold::freeAfterAbandonedJob (void* block) noexcept
{
    if (block == nullptr)
        return;
    auto& state = gateState();
    {
        const std::lock_guard<std::mutex> lock (state.mutex);
        if (state.jobAbandoned && state.jobDepth > 0)
        {
            try
            {
                state.parked.push_back (block);
                return;
            }
            catch (...)
            {
                // Without room to park it the block is freed now, as it would be without the abandoned job.
            }
        }
    }
    ::operator delete (block);
}

void MessageThreadHold::keepForever (std::shared_ptr<const void> leftover)
{
    // Reachable from the state, which is never destroyed, until the process ends.
    auto& state = gateState();
    const std::lock_guard<std::mutex> lock (state.mutex);
    state.keptForever.push_back (std::move (leftover));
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
    if (m_standingIn)
        return false;

    if (! isNeededHere())
        return true;

    // Standing in already, this thread may keep the message thread waiting at the start of a job: asking for the
    // lock would wait for itself.
    if (standsInAlready())
    {
        standIn (StandIn::regardless, whileInsideHostCall, 0);
        return false;
    }

    bool lastResort = false;
    if (lockMessageManager (whileInsideHostCall, waitLimitMilliseconds, lastResort))
    {
        standIn (StandIn::besideHeldMessageThread, whileInsideHostCall, 0);
        return true;
    }
    if (lastResort && waitLimitMilliseconds >= lastResortWaitMs)
        logLastResort();
    standIn (StandIn::regardless, whileInsideHostCall, 0);
    return false;
}

bool MessageThreadHold::holdForLifetime (HostCalls whileInsideHostCall, const void* processor)
{
    if (m_lock != nullptr || m_standingIn)
        return true;

    if (! isNeededHere())
        return true;

    if (standsInAlready())
        return standIn (StandIn::regardless, whileInsideHostCall, 0);

    bool lastResort = false;
    if (lockMessageManager (whileInsideHostCall, lifetimeLockWaitMs, lastResort))
        return standIn (StandIn::besideHeldMessageThread, whileInsideHostCall, 0);
    // The message thread is busy, maybe with a job that is not the plug-in's (one of the host's, or a call JUCE's
    // wrapper makes into a host that may wait for a lock this thread holds): only the plug-in's own are waited for.
    return standIn (StandIn::besideJobs, whileInsideHostCall, lastResortWaitMs, processor);
}

bool MessageThreadHold::standIn (StandIn how,
                                 HostCalls whileInsideHostCall,
                                 int waitLimitMilliseconds,
                                 const void* processor)
{
    auto& state = gateState();
    const auto self = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitLimitMilliseconds);
    bool keptWaiting = false;
    std::unique_lock<std::mutex> lock (state.mutex);
    for (;;)
    {
        if (state.standInCount > 0 && state.standInOwner == self)
            break;
        if (state.standInCount == 0)
        {
            if (how != StandIn::besideJobs || state.jobDepth == 0)
                break;
            // A job of another processor's has nothing on its stack that this take-down frees.
            const bool anotherProcessorsJob =
                processor != nullptr && state.jobOwner != nullptr && state.jobOwner != processor;
            if (state.hostCallDepth > 0 && (whileInsideHostCall == HostCalls::giveUp || anotherProcessorsJob)
                && millisecondsInsideHostCall (state) >= hostCallGraceMs)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
            {
                keptWaiting = true;
                // A take-down goes on beside a job that may work for the processor it frees: that job must not
                // touch it once it is back, and what it may still read on its way out stays until it ends.
                if (whileInsideHostCall == HostCalls::waitForThem && processor != nullptr
                    && (state.jobOwner == nullptr || state.jobOwner == processor))
                    state.jobAbandoned = true;
                break;
            }
        }
        // Another host thread's stand-in ends with its finite work; the plug-in's job is looked at in short steps.
        state.changed.wait_for (lock, std::chrono::milliseconds (pollIntervalMs));
    }
    if (state.standInCount++ == 0)
        state.standInOwner = self;
    m_standingIn = true;
    lock.unlock();
    if (keptWaiting)
        logLastResort();
    return ! keptWaiting;
}

bool MessageThreadHold::lockMessageManager (HostCalls whileInsideHostCall, int waitLimitMilliseconds, bool& lastResort)
{
    // The lock is JUCE's; a watchdog looks at the message thread in short intervals and calls the wait off when it
    // may never end.
    enum class Outcome
    {
        answered,
        insideHostCall,
        timedOut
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
                    outcome = Outcome::timedOut;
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

    lastResort = ! gained && outcome == Outcome::timedOut;
    if (gained)
        m_lock = std::move (lock);
    return gained;
}

void MessageThreadHold::release() noexcept
{
    if (m_standingIn)
    {
        auto& state = gateState();
        {
            const std::lock_guard<std::mutex> lock (state.mutex);
            if (--state.standInCount == 0)
                state.standInOwner = {};
        }
        state.changed.notify_all();
        m_standingIn = false;
    }
    if (m_lock != nullptr)
    {
        m_lock->exit();
        retireLock (std::move (m_lock));
    }
}

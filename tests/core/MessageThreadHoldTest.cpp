#include "core/MessageThreadHold.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>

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
    // Without giving up, the two threads would wait for each other until the last resort.
    EXPECT_LT (host->waitedMs.load(), TestSupport::faultSeparatingBoundMs (MessageThreadHold::lastResortWaitMs));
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

// Building or taking down an instance beside a message thread busy with a job that is not the plug-in's (the host's,
// or a call JUCE's wrapper makes into a host that holds a lock this thread holds): the host thread stands in for the
// message thread after a short try for its lock, and the plug-in's jobs that come meanwhile wait until it releases.
TEST (MessageThreadHold, AHoldForLifetimeStandsInBesideAJobNotThePluginsAndKeepsThePluginsJobsAway)
{
    // Long enough that a hold that waited for it stands out from a loaded machine's delays.
    constexpr int foreignJobMs = 3000;
    std::atomic<bool> foreignStarted{ false }, released{ false }, done{ false };
    std::atomic<bool> pluginsJobRanWhileStoodIn{ false }, pluginsJobRan{ false };
    std::atomic<double> waitedMs{ -1.0 };
    std::atomic<bool> standingIn{ false };
    juce::MessageManager::callAsync (
        [&]
        {
            foreignStarted = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (foreignJobMs));
        });
    juce::MessageManager::callAsync (
        [&]
        {
            const MessageThreadHold::Job job;
            pluginsJobRanWhileStoodIn = ! released.load();
            pluginsJobRan = true;
        });
    std::thread host (
        [&]
        {
            while (! foreignStarted.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            MessageThreadHold messageThread;
            const auto start = Clock::now();
            EXPECT_TRUE (messageThread.holdForLifetime (MessageThreadHold::HostCalls::waitForThem));
            waitedMs = millisecondsSince (start);
            standingIn = messageThread.isStandingIn();
            // Past the end of the foreign job: the plug-in's job behind it must still wait.
            std::this_thread::sleep_for (std::chrono::milliseconds (foreignJobMs + 300));
            released = true;
            messageThread.release();
            done = true;
        });
    TestSupport::runMessageLoopUntil ([&] { return done.load() && pluginsJobRan.load(); });
    host.join();

    EXPECT_TRUE (standingIn.load());
    EXPECT_LT (waitedMs.load(), TestSupport::faultSeparatingBoundMs (foreignJobMs)) << "waited for the foreign job";
    EXPECT_GE (waitedMs.load(), (double) MessageThreadHold::lifetimeLockWaitMs - 5.0) << "tried the lock first";
    EXPECT_TRUE (pluginsJobRan.load());
    EXPECT_FALSE (pluginsJobRanWhileStoodIn.load()) << "the plug-in's job ran beside the host thread";
}

// A job of the plug-in's is waited for, whatever the hold's patience; standing inside a marked call into the host,
// it is waited for by a take-down but not, after the grace, by a construction. A host thread that stands in
// meanwhile keeps the job from going on after its host call until it releases.
TEST (MessageThreadHold, AHoldForLifetimeWaitsForAJobOfThePluginsAsItsPatienceSays)
{
    struct Case
    {
        const char* name;
        bool insideHostCall;
        MessageThreadHold::HostCalls patience;
        bool waitsForTheJob;
    };
    const Case cases[] = {
        { "job, construction", false, MessageThreadHold::HostCalls::giveUp, true },
        { "job, take-down", false, MessageThreadHold::HostCalls::waitForThem, true },
        { "job in a host call, construction", true, MessageThreadHold::HostCalls::giveUp, false },
        { "job in a host call, take-down", true, MessageThreadHold::HostCalls::waitForThem, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<bool> jobStarted{ false }, jobEnded{ false }, done{ false };
        std::atomic<bool> endedWhenHeld{ false };
        Clock::time_point releasedAt, afterHostCall;
        juce::MessageManager::callAsync (
            [&]
            {
                const MessageThreadHold::Job job;
                jobStarted = true;
                {
                    std::optional<MessageThreadHold::HostCall> hostCall;
                    if (c.insideHostCall)
                        hostCall.emplace();
                    std::this_thread::sleep_for (std::chrono::milliseconds (500));
                }
                afterHostCall = Clock::now();
                jobEnded = true;
            });
        std::thread host (
            [&]
            {
                while (! jobStarted.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                MessageThreadHold messageThread;
                EXPECT_TRUE (messageThread.holdForLifetime (c.patience));
                endedWhenHeld = jobEnded.load();
                std::this_thread::sleep_for (std::chrono::milliseconds (c.waitsForTheJob ? 0 : 600));
                releasedAt = Clock::now();
                messageThread.release();
                done = true;
            });
        TestSupport::runMessageLoopUntil ([&] { return done.load() && jobEnded.load(); });
        host.join();

        EXPECT_EQ (endedWhenHeld.load(), c.waitsForTheJob);
        if (! c.waitsForTheJob)
            EXPECT_GE (afterHostCall, releasedAt) << "the job went on beside the host thread";
    }
}

#if defined(__SANITIZE_ADDRESS__)
    #define KESTRELON_ADDRESS_SANITIZER 1
#elif defined(__SANITIZE_THREAD__)
    #define KESTRELON_THREAD_SANITIZER 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define KESTRELON_ADDRESS_SANITIZER 1
    #elif __has_feature(thread_sanitizer)
        #define KESTRELON_THREAD_SANITIZER 1
    #endif
#endif
// Both the watch and the stretch below read the GNU C library's allocator and mutexes. Under the sanitizers the watch
// stays off, since their allocators must keep the allocation operators; the address build compiles JUCE without
// instrumentation, so its checks do not see JUCE's signal write a freed lock, and only the normal build's watch does.
// The thread sanitizer's own pthread_mutex_lock is not replaced.
#if defined(__GLIBC__) && ! defined(KESTRELON_ADDRESS_SANITIZER) && ! defined(KESTRELON_THREAD_SANITIZER)
    #define KESTRELON_FREED_MEMORY_WATCH 1
#else
    #define KESTRELON_FREED_MEMORY_WATCH 0
#endif
#if defined(__GLIBC__) && ! defined(KESTRELON_THREAD_SANITIZER)
    #define KESTRELON_MUTEX_STRETCH 1
#else
    #define KESTRELON_MUTEX_STRETCH 0
#endif

namespace
{
/** While it watches (outside the sanitizers), memory freed in blocks the size of JUCE's message manager lock is kept
    back, filled with zeros, instead of going back to the allocator; `stop` then tells how many of those blocks were
    written after they were freed. (A mutex or a condition variable of zeros is an unused one: a late signal of the
    lock's event writes its mark there rather than crashing.) */
namespace FreedLockWatch
{
constexpr unsigned char marker = 0;
constexpr size_t capacity = 1 << 18;
std::atomic<bool> watching{ false };
std::atomic<size_t> blockSize{ 0 };
std::atomic<size_t> reserved{ 0 };
std::atomic<size_t> stored{ 0 };
void* blocks[capacity];

bool keep (void* block) noexcept
{
#if ! KESTRELON_FREED_MEMORY_WATCH
    return false;
#endif
    if (block == nullptr || ! watching.load (std::memory_order_acquire)
        || malloc_usable_size (block) != blockSize.load (std::memory_order_relaxed))
        return false;
    const auto index = reserved.fetch_add (1);
    if (index >= capacity)
        return false;
    std::memset (block, marker, blockSize.load (std::memory_order_relaxed));
    blocks[index] = block;
    stored.fetch_add (1, std::memory_order_release);
    return true;
}

void start()
{
    if (! KESTRELON_FREED_MEMORY_WATCH)
        return;
    auto* probe = std::malloc (sizeof (juce::MessageManager::Lock));
    blockSize = malloc_usable_size (probe);
    std::free (probe);
    reserved = 0;
    stored = 0;
    watching = true;
}

/** Stops watching, frees what was kept, and returns how many kept blocks were written after their free. */
size_t stop()
{
    watching = false;
    const auto kept = std::min (reserved.load(), capacity);
    while (stored.load (std::memory_order_acquire) < kept)
        std::this_thread::yield();
    size_t written = 0;
    for (size_t i = 0; i < kept; ++i)
    {
        const auto* bytes = static_cast<const unsigned char*> (blocks[i]);
        if (std::any_of (bytes, bytes + blockSize.load(), [] (unsigned char b) { return b != marker; }))
            ++written;
        std::free (blocks[i]);
    }
    reserved = 0;
    stored = 0;
    return written;
}
} // namespace FreedLockWatch
} // namespace

namespace
{
/** While it stretches, the threads of the stress below take their mutexes late, so that what the scheduler of a
    loaded machine does now and then happens at every cycle: a host thread, having handed the message thread the
    lock's message, comes back from that hand-over (the message queue's lock, which JUCE takes again after waking the
    message thread) only after the message thread has marked the lock gained, and the message thread, whose first
    plain mutex after it woke is the lock's event, signals that event only after the host thread is done. */
namespace MutexStretch
{
enum class Role
{
    none,
    host,
    messageThread
};
std::atomic<bool> stretching{ false };
thread_local Role role = Role::none;
constexpr auto hostDelay = std::chrono::milliseconds (3);
constexpr auto messageThreadDelay = std::chrono::milliseconds (12);

void wait (pthread_mutex_t* mutex) noexcept
{
#if KESTRELON_MUTEX_STRETCH
    if (role == Role::none || ! stretching.load (std::memory_order_relaxed))
        return;
    const bool recursive = (mutex->__data.__kind & 3) == PTHREAD_MUTEX_RECURSIVE;
    if (role == Role::host && recursive)
        std::this_thread::sleep_for (hostDelay);
    else if (role == Role::messageThread && ! recursive)
        std::this_thread::sleep_for (messageThreadDelay);
#else
    (void) mutex;
#endif
}
} // namespace MutexStretch
} // namespace

    #if KESTRELON_MUTEX_STRETCH && ! defined(KESTRELON_ADDRESS_SANITIZER)
// The C library's own, under the name it also exports it by.
extern "C" int kestrelonLibraryMutexLock (pthread_mutex_t* mutex);
__asm__ (".symver kestrelonLibraryMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
    #elif KESTRELON_MUTEX_STRETCH
// The address sanitizer's own, which the program's runtime defines beside its weak pthread_mutex_lock.
extern "C" int __interceptor_pthread_mutex_lock (pthread_mutex_t* mutex);
#define kestrelonLibraryMutexLock __interceptor_pthread_mutex_lock
    #endif

    #if KESTRELON_MUTEX_STRETCH

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    MutexStretch::wait (mutex);
    return kestrelonLibraryMutexLock (mutex);
}
    #endif

#if KESTRELON_FREED_MEMORY_WATCH
void operator delete (void* block) noexcept
{
    if (! FreedLockWatch::keep (block))
        std::free (block);
}

void operator delete (void* block, std::size_t) noexcept
{
    if (! FreedLockWatch::keep (block))
        std::free (block);
}
#endif

// Host threads take and leave the message manager lock again and again while the message thread runs. JUCE's
// message thread marks the lock gained before it signals the lock's event, so a host thread that saw it gained may
// leave the lock and free it while that signal still runs; nothing a host thread took may be written once it is
// freed. On a loaded machine that happens now and then; the stretch makes it happen at every cycle.
TEST (MessageThreadHold, TakingAndLeavingTheLockFromHostThreadsNeverLeavesTheMessageThreadAFreedLock)
{
    constexpr int hostThreads = 2;
    constexpr int cyclesEach = 25;
    FreedLockWatch::start();
    MutexStretch::role = MutexStretch::Role::messageThread;
    MutexStretch::stretching = KESTRELON_MUTEX_STRETCH != 0;
    std::atomic<int> finished{ 0 };
    std::atomic<int> held{ 0 };
    std::vector<std::thread> hosts;
    for (int t = 0; t < hostThreads; ++t)
        hosts.emplace_back (
            [&, t]
            {
                MutexStretch::role = MutexStretch::Role::host;
                for (int cycle = 0; cycle < cyclesEach; ++cycle)
                {
                    MessageThreadHold messageThread;
                    // Building and taking down instances (a short try for the lock) beside other host calls.
                    const bool gotIt = (cycle + t) % 4 == 0
                                           ? messageThread.holdForLifetime (MessageThreadHold::HostCalls::waitForThem)
                                           : messageThread.hold();
                    held += gotIt && messageThread.isHolding() ? 1 : 0;
                    messageThread.release();
                }
                ++finished;
            });
    const bool done = TestSupport::runMessageLoopUntil ([&] { return finished.load() == hostThreads; });
    for (auto& host : hosts)
        host.join();
    // What the host threads left goes once the message thread is through with it.
    TestSupport::runMessageLoopUntil ([] { return false; }, 200);
    MutexStretch::stretching = false;
    MutexStretch::role = MutexStretch::Role::none;
    const auto writtenAfterFree = FreedLockWatch::stop();

    ASSERT_TRUE (done);
    EXPECT_GT (held.load(), 0) << "the host threads never held the message thread";
    EXPECT_EQ (writtenAfterFree, 0u) << "the message thread wrote to a lock a host thread had freed";
}

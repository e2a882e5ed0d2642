#pragma once

#include "core/JuceHeaders.h"

#include <memory>

/** Keeps the plug-in's own work on the message thread away while a host builds or takes down a processor, or uses
    its message side, from a thread of its own. JUCE's Linux wrappers run a message thread beside the host's threads
    (a thread of the plug-in's, or the host's own user-interface thread); the plug-in's timers and posted calls there
    use the services that construction makes and destruction frees, so they must not run meanwhile. On the message
    thread, or with no message manager, holding does nothing.

    Two ways to keep that work away:
    - `hold` takes JUCE's message manager lock: the message thread stops between two of its jobs, whoever's they
      are. A busy message thread is waited for. One that stands inside a call of the plug-in into its host (a
      parameter gesture or edit, a display or latency report: each marked with a `HostCall`) may be waiting there
      for a lock that the holding host thread itself holds, and then never comes. A hold that may give up
      (`HostCalls::giveUp`) goes on without it once it has stood in such a call for `hostCallGraceMs`; a hold that
      may not (`HostCalls::waitForThem`) waits on. Either gives up after `lastResortWaitMs` whatever the reason, with
      a line in the log, so that no host hangs for ever.
    - `holdForLifetime` (construction and destruction) takes that lock only if it comes within
      `lifetimeLockWaitMs`. Otherwise the host thread stands in for the message thread: it waits only while a job of
      the plug-in's own runs there (each timer callback and posted call of the plug-in's is a `Job`), never for a
      job of the host's or one JUCE's wrapper runs on its own (such as the wrapper's own call into a host that holds
      its lock while it builds or takes down an instance). A job that stands inside a marked host call is treated as
      `hold` treats it.

    A thread that went on without the message thread stands in for it until it releases: the message thread waits
    before it starts another job of the plug-in's, and before it goes on after a marked host call, until then. Only
    one host thread stands in at a time. So the plug-in's message side is never used from two threads at once. */
class MessageThreadHold
{
public:
    /** How long the message thread must have stood inside a host call before a hold that may give up does so. */
    static constexpr int hostCallGraceMs = 30;
    /** How long any hold waits at most, however busy the message thread is. */
    static constexpr int lastResortWaitMs = 10000;
    /** How often a waiting hold looks at where the message thread is. */
    static constexpr int pollIntervalMs = 5;
    /** How long construction and destruction wait for the message manager lock before they stand in. */
    static constexpr int lifetimeLockWaitMs = 40;

    /** What a hold does while the message thread stands inside a host call. */
    enum class HostCalls
    {
        /** Goes on without the message thread after the grace: for calls whose work does not touch what the
            message thread's stack is using. */
        giveUp,
        /** Waits for the message thread to come back: for the take-down, which frees what that stack is using. */
        waitForThem
    };

    /** Marks a call of the plug-in into its host (or into JUCE's wrapper, which passes it on) while it lasts. On any
        thread but the message thread it does nothing. Nested marks count as one. Leaving the outermost mark waits
        while a host thread stands in for the message thread. Message thread (or any: then a no-op); no allocation. */
    class HostCall
    {
    public:
        HostCall() noexcept;
        ~HostCall();

        HostCall (const HostCall&) = delete;
        HostCall& operator= (const HostCall&) = delete;

    private:
        bool m_counted = false;
    };

    /** Marks one job of the plug-in's own on the message thread (a timer callback, a posted call) while it lasts:
        it begins once no host thread stands in for the message thread, and a host thread that wants to stand in
        waits until it is over (or, per its `HostCalls`, until it stands in a marked host call). Nested jobs count as
        one. On any other thread it does nothing.
        `owner`: the processor the job works for, when it is known (the processor's own tick); a take-down of
        another processor need not wait for it inside a host call. */
    class Job
    {
    public:
        explicit Job (const void* owner = nullptr) noexcept;
        ~Job();

        Job (const Job&) = delete;
        Job& operator= (const Job&) = delete;

    private:
        bool m_counted = false;
    };

    /** Whether the message thread stands inside a marked host call now, and for how many milliseconds it has.
        Any thread. Negative: it does not. */
    static int getMillisecondsInsideHostCall() noexcept;

    /** Whether the message thread runs a job of the plug-in's now (inside a host call or not). Any thread. */
    static bool isJobRunning() noexcept;

    /** Whether the calling thread holds or stands in for the message thread now (a host's thread that builds, takes
        down or restores a processor): it uses the plug-in's message side, whose timers take over what it leaves for
        later. Any thread. */
    static bool isStandingInOnThisThread() noexcept;

    /** Whether the processor the job on this thread works for was taken down while the job stood inside a marked
        host call: the take-down waited for it up to `lastResortWaitMs` and then went on. Back from the host, the
        job must touch nothing of that processor's and return. Message thread; false on any other. */
    static bool isJobAbandoned() noexcept;

    /** Frees the memory of an object that a take-down destroyed: at once, unless a job that take-down abandoned
        still runs on the message thread, whose way out of its host call may read it (JUCE's listener loops read the
        processor they were called for); then when that job ends. Any thread. */
    static void freeAfterAbandonedJob (void* block) noexcept;

    /** Keeps, for the rest of the process, what an abandoned job holds and cannot destroy (its destruction would use
        services the take-down freed, or a lock the job holds). Any thread. */
    static void keepForever (std::shared_ptr<const void> leftover);

    MessageThreadHold() = default;
    ~MessageThreadHold();

    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;

    /** Waits until the message thread is between callbacks and keeps it there; holding twice is holding once. True
        when the message thread is held, or need not be (this is it, or there is none). False when the wait gave up
        (see the class): this thread then stands in for the message thread until `release`, and a second call
        returns false at once. */
    bool hold (HostCalls whileInsideHostCall = HostCalls::giveUp);
    /** As `hold`, but gives up after `waitLimitMilliseconds` whatever the message thread does (no log line). */
    bool hold (HostCalls whileInsideHostCall, int waitLimitMilliseconds);

    /** For building and taking down a processor: holds the message thread if it comes within `lifetimeLockWaitMs`,
        and otherwise stands in for it (see the class). True when the plug-in's jobs are kept away; false only when
        the last resort ended a wait for one of them.
        `processor`: the one taken down. A job that works for another processor (its `Job` owner) and stands inside
        a marked host call is then not waited for after the grace, whatever `whileInsideHostCall` says: what the
        take-down frees is not on that job's stack. */
    bool holdForLifetime (HostCalls whileInsideHostCall, const void* processor = nullptr);

    /** Lets the message thread go on (or stops standing in for it). The message manager lock it held is destroyed
        on the message thread, which may still be inside that lock's signal when this returns. */
    void release() noexcept;

    bool isHolding() const noexcept { return m_lock != nullptr; }
    /** Whether this hold stands in for the message thread (rather than holding it). */
    bool isStandingIn() const noexcept { return m_standingIn && m_lock == nullptr; }

private:
    enum class StandIn
    {
        /** The message thread is held: only another host thread's stand-in is waited for. */
        besideHeldMessageThread,
        /** Waits for the plug-in's job on the message thread, as `HostCalls` says. */
        besideJobs,
        /** Taken whatever the message thread does (after a hold gave up on it). */
        regardless
    };
    bool
    standIn (StandIn how, HostCalls whileInsideHostCall, int waitLimitMilliseconds, const void* processor = nullptr);
    bool lockMessageManager (HostCalls whileInsideHostCall, int waitLimitMilliseconds, bool& lastResort);

    std::unique_ptr<juce::MessageManager::Lock> m_lock;
    bool m_standingIn = false;
};

#pragma once

#include "core/JuceHeaders.h"

#include <memory>
#include <mutex>

/** Holds the plug-in's message thread still while a host builds or takes down the processor, or uses its message
    side, from a thread of its own. JUCE's Linux wrappers run a message thread of the plug-in's beside the host's
    threads; its timers and asynchronous callbacks use the services that construction makes and destruction frees,
    so they must not run meanwhile. On the message thread, or with no message manager, holding does nothing.

    A busy message thread is waited for: it comes once its current job ends. One that stands inside a call of the
    plug-in into its host (a parameter gesture or edit, a display or latency report: each marked with a `HostCall`)
    may be waiting there for a lock that the holding host thread itself holds, and then never comes. A hold that
    may give up (`HostCalls::giveUp`) goes on without it once it has stood in such a call for `hostCallGraceMs`;
    a hold that may not (`HostCalls::waitForThem`) waits on. Either gives up after `lastResortWaitMs` whatever the
    reason, with a line in the log, so that no host hangs for ever.

    A thread that went on without the message thread stands in for it until it releases: the message thread, when
    it comes back from its host call, waits until then before it runs any more of the plug-in's code. So the
    message side is never used from two threads at once, even when the host call was merely slow. */
class MessageThreadHold
{
public:
    /** How long the message thread must have stood inside a host call before a hold that may give up does so. */
    static constexpr int hostCallGraceMs = 30;
    /** How long any hold waits at most, however busy the message thread is. */
    static constexpr int lastResortWaitMs = 10000;
    /** How often a waiting hold looks at where the message thread is. */
    static constexpr int pollIntervalMs = 5;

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

    /** Whether the message thread stands inside a marked host call now, and for how many milliseconds it has.
        Any thread. Negative: it does not. */
    static int getMillisecondsInsideHostCall() noexcept;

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

    /** Lets the message thread go on (or stops standing in for it). */
    void release() noexcept;

    bool isHolding() const noexcept { return m_lock != nullptr; }

private:
    std::unique_ptr<juce::MessageManager::Lock> m_lock;
    std::unique_lock<std::recursive_mutex> m_standIn;
};

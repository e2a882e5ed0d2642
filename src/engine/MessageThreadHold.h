#pragma once

#include "core/JuceHeaders.h"

#include <memory>

/** Holds the plug-in's message thread still while a host builds or takes down the processor, or uses its message
    side, from a thread of its own. JUCE's Linux wrappers run a message thread of the plug-in's beside the host's
    threads; its timers and asynchronous callbacks use the services that construction makes and destruction frees,
    so they must not run meanwhile. On the message thread, or with no message manager, holding does nothing.

    The wait is bounded: a host may call from a thread that holds a lock of its own while the message thread waits
    for that lock inside a host callback (a parameter gesture, a restart request). The message thread then never
    comes, and the caller goes on without it after `maxWaitMs`; what it touches has guards of its own (the timer's
    lock, the callback lock). */
class MessageThreadHold
{
public:
    /** How long a host call waits for the message thread at most. */
    static constexpr int maxWaitMs = 1000;

    MessageThreadHold() = default;
    ~MessageThreadHold();

    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;

    /** Waits at most `timeoutMs` until the message thread is between callbacks and keeps it there; holding twice is
        holding once. True when the message thread is held, or need not be (this is it, or there is none). */
    bool hold (int timeoutMs = maxWaitMs);

    /** Lets the message thread go on. */
    void release() noexcept;

    bool isHolding() const noexcept { return m_lock != nullptr; }

private:
    std::unique_ptr<juce::MessageManager::Lock> m_lock;
};

#pragma once

#include "core/JuceHeaders.h"

#include <memory>

/** Holds the plug-in's message thread still while a host builds or takes down the processor from a thread of its
    own. JUCE's Linux wrappers run a message thread of the plug-in's beside the host's threads; its timers and
    asynchronous callbacks (the task-queue timer, an impulse response that has finished loading) use the services
    that construction makes and destruction frees, so they must not run meanwhile. On the message thread, or with
    no message manager, holding does nothing. */
class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    ~MessageThreadHold();

    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;

    /** Waits until the message thread is between callbacks and keeps it there; holding twice is holding once. */
    void hold();

    /** Lets the message thread go on. */
    void release() noexcept;

    bool isHolding() const noexcept { return m_lock != nullptr; }

private:
    std::unique_ptr<juce::MessageManagerLock> m_lock;
};

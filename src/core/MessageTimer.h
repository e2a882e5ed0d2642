#pragma once

#include "core/JuceHeaders.h"

#include <atomic>

/** A timer for the plug-in's own work on the message thread, in place of JUCE's: each callback runs as a job of the
    plug-in's (`MessageThreadHold::Job`), so none runs while a host thread builds or takes down an instance without
    the message thread, and the timer may be destroyed on such a host thread. JUCE's own timer object, which the
    message thread may be about to call at that moment, then outlives it with no callback left and goes on the
    message thread later.

    Start, stop and destroy it on the message thread, or on a thread that holds or stands in for it. */
class MessageTimer
{
public:
    /** `jobOwner`: the processor the callbacks work for, when the timer is one processor's own (see
        `MessageThreadHold::Job`). */
    explicit MessageTimer (const void* jobOwner = nullptr);
    virtual ~MessageTimer();

    MessageTimer (const MessageTimer&) = delete;
    MessageTimer& operator= (const MessageTimer&) = delete;

    virtual void timerCallback() = 0;

    void startTimer (int intervalMilliseconds) noexcept;
    void stopTimer() noexcept;
    bool isTimerRunning() const noexcept;
    int getTimerInterval() const noexcept;

private:
    class Dispatcher;
    Dispatcher* m_dispatcher = nullptr;
};

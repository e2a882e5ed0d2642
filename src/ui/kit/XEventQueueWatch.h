#pragma once

#include "core/JuceHeaders.h"

/** Hands JUCE the X events that wait unread in its display connection's queue.

    JUCE reads its X connection when the connection's socket has data. Every X call that waits for a reply (the
    pointer position an open menu asks for on each of its ticks, a window's attributes, the input focus) reads the
    events that came in meanwhile into the connection's queue first, and JUCE then handles them only when more data
    comes in. A key pressed while the pointer stood still waited there until the next key or pointer move: in a host on
    a busy machine an Escape left a menu open for 10 to 50 s, and a click opened nothing. While events wait, the watch
    sends the connection a message of its own (to JUCE's hidden message window, which JUCE passes over), whose arrival
    makes JUCE read the whole queue, on every tick until the queue is empty.

    One per process while an editor is open (each editor holds it through a `juce::SharedResourcePointer`); nothing
    on other systems than Linux. Message thread. */
class XEventQueueWatch : private juce::Timer
{
public:
    XEventQueueWatch();
    ~XEventQueueWatch() override;

    /** The events that wait in the connection's queue now (0 without an X display). */
    static int countWaitingEvents();
    /** When events wait in the queue, sends the message whose arrival makes JUCE read them; true when some waited.
        What the watch does on each tick, for an event loop that runs JUCE's windows without an editor. */
    static bool wakeIfEventsWait();

    /** How often the watch looks at the queue, in milliseconds: the longest a waiting event waits for it. */
    static constexpr int tickMs = 20;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueWatch)
};

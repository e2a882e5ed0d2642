#pragma once

/** Hands JUCE the X events that wait unread in its display connection's queue.

    JUCE reads its X connection when the connection's socket has data. Every X call that waits for a reply (the
    pointer position an open menu asks for on each of its ticks, a window's attributes, the input focus) reads the
    events that came in meanwhile into the connection's queue first, and JUCE then handles them only when more data
    comes in. A key pressed while the pointer stood still waited there until the next key or pointer move: in a host on
    a busy machine an Escape left a menu open for 10 to 50 s, and a click opened nothing. The editor's shared tick
    calls `wakeIfEventsWait`: while events wait, it sends the connection a message of its own (to JUCE's hidden message
    window, which JUCE passes over), whose arrival makes JUCE read the whole queue.

    JUCE drops the events still addressed to a window it destroys. A popup menu's window holds the input focus from the
    click on its entry until it goes, so on a busy host the keys typed right after the click went with it;
    `giveFocus` and `passKeysOn` hand the focus and such keys to another window before it goes.

    Nothing on other systems than Linux. Message thread. */
namespace XEventQueueWatch
{
/** The events that wait in the connection's queue now (0 without an X display). */
int countWaitingEvents();
/** When events wait in the queue, sends the message whose arrival makes JUCE read them; true when some waited. A
    message that a reply reads into the queue again before JUCE saw the socket is sent again on the next call. */
bool wakeIfEventsWait();
/** Readdresses the key events that the display sent the window `from` and JUCE has not handled yet to the window
    `to`, in their order and ahead of the events that came after them; the number passed on. Called while `from`
    still exists: JUCE empties the queue of a window's events when it destroys the window. */
int passKeysOn (unsigned long from, unsigned long to);
/** Gives the window the input focus now, whatever time the last focus change carried. */
void giveFocus (unsigned long window);
} // namespace XEventQueueWatch

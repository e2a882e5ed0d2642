#pragma once

#include "core/JuceHeaders.h"

#include <functional>

/** The hosting side of the editor tests: this process's own JUCE, which shows the plug-in's window inside its own.
    Message thread. */
namespace HostEventLoop
{
/** Runs this process's message loop until `done` holds or `timeoutMs` passed, as a host's event loop runs: every X
    event the display has sent this process is dispatched, also those that its connection has already read into its
    queue. JUCE dispatches X events only when the connection's socket has data; a call that waits for a reply of the
    display (the window embedding makes many) can read the events that came before the reply into the queue, where
    they stay until the display sends something else. On a desktop the next pointer move does; on a virtual display
    nothing does, and the events that size the window holding the plug-in's view are never handled: the loop wakes
    the connection as the product's editor does (`XEventQueueWatch`). True when `done` held. */
bool runUntil (const std::function<bool()>& done, int timeoutMs);

} // namespace HostEventLoop

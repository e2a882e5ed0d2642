#pragma once

/** This process's own X connection, the one JUCE's windows use. Kept free of X headers: those stay in its unit.
    Message thread. */
namespace JuceXQueue
{
/** Sends the key (an X keysym name, as "F9") to the window, pressed or released, and makes this connection read the
    event into its queue without handing it to JUCE, as any call that waits for a reply of the display does when the
    event came before the reply. The number of events that then wait in the queue. */
int sendKeyIntoTheQueue (unsigned long window, const char* keysymName, bool pressed);
} // namespace JuceXQueue

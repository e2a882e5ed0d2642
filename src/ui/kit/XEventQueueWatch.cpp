// This unit sees the X headers through JUCE (JUCE_GUI_BASICS_INCLUDE_XHEADERS), so it joins no unity batch and does
// not take the precompiled header: the X macros (None, Status, Bool) stay out of every other unit.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/kit/XEventQueueWatch.h"

#include "core/JuceHeaders.h"

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// JUCE's hidden window of the connection: JUCE reads the events sent to it and passes them over.
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace XEventQueueWatchDetail
{
::Display* display()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}
} // namespace XEventQueueWatchDetail
#endif

namespace XEventQueueWatch
{
int countWaitingEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = XEventQueueWatchDetail::display();
    if (display == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
#else
    return 0;
#endif
}

bool wakeIfEventsWait()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = XEventQueueWatchDetail::display();
    if (display == nullptr || juce::juce_messageWindowHandle == 0 || countWaitingEvents() == 0)
        return false;
    // Any client message will do: JUCE passes over what comes to its message window.
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = XA_INTEGER;
    wake.xclient.format = 32;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    x->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x->xFlush (display);
    return true;
#else
    return false;
#endif
}
} // namespace XEventQueueWatch

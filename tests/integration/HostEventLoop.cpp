// Compiled on its own (no unity batch, no precompiled header): JUCE's X window system and the X headers are included
// here only, for this process's own X connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostEventLoop.h"

namespace HostEventLoop
{
bool wakeIfEventsAreQueued (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x11->xEventsQueued (display, QueuedAlready) == 0)
        return false;

    // A client message of a type of its own, which JUCE's handling of the window passes over.
    XClientMessageEvent message{};
    message.type = ClientMessage;
    message.display = display;
    message.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    message.message_type = x11->xInternAtom (display, "KESTRELON_TEST_WAKE", False);
    message.format = 32;
    x11->xSendEvent (display, message.window, False, NoEventMask, reinterpret_cast<XEvent*> (&message));
    x11->xFlush (display);
    return true;
}

bool runUntil (juce::Component& window, const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;
        wakeIfEventsAreQueued (window);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace HostEventLoop

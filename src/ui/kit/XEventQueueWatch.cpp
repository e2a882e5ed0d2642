// This unit sees the X headers through JUCE (JUCE_GUI_BASICS_INCLUDE_XHEADERS), so it joins no unity batch and does
// not take the precompiled header: the X macros (None, Status, Bool) stay out of every other unit.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/kit/XEventQueueWatch.h"

#include "core/JuceHeaders.h"

#include <vector>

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

/** The two calls of the X library that JUCE's table of X functions lacks, from the library JUCE loaded. */
struct QueueCalls
{
    using CheckIfEvent = int (*) (::Display*, XEvent*, int (*) (::Display*, XEvent*, XPointer), XPointer);
    using PutBackEvent = int (*) (::Display*, XEvent*);

    static const QueueCalls& get()
    {
        static const QueueCalls calls;
        return calls;
    }

    juce::DynamicLibrary library{ "libX11.so.6" };
    CheckIfEvent checkIfEvent = (CheckIfEvent) library.getFunction ("XCheckIfEvent");
    PutBackEvent putBackEvent = (PutBackEvent) library.getFunction ("XPutBackEvent");
};

/** Whether the event is a key pressed or released in the window. */
int isKeyEventOf (::Display*, XEvent* event, XPointer window)
{
    // X's KeyPress and KeyRelease (JUCE takes the first name back for its own class).
    constexpr int keyPressType = 2, keyReleaseType = 3;
    return (event->type == keyPressType || event->type == keyReleaseType)
           && event->xkey.window == *reinterpret_cast<const ::Window*> (window);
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

int passKeysOn (unsigned long from, unsigned long to)
{
#if JUCE_LINUX || JUCE_BSD
    using namespace XEventQueueWatchDetail;
    auto* display = XEventQueueWatchDetail::display();
    const auto& calls = QueueCalls::get();
    if (display == nullptr || from == 0 || to == 0 || calls.checkIfEvent == nullptr || calls.putBackEvent == nullptr)
        return 0;
    std::vector<XEvent> keys;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // The reply comes after every event the display sent before it: all of the window's are in the queue then.
        juce::X11Symbols::getInstance()->xSync (display, False);
        ::Window window = from;
        XEvent event{};
        while (calls.checkIfEvent (display, &event, isKeyEventOf, reinterpret_cast<XPointer> (&window)) != 0)
        {
            event.xkey.window = to;
            keys.push_back (event);
        }
        // Each goes back to the head of the queue: the last first.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            calls.putBackEvent (display, &*key);
    }
    if (! keys.empty())
        wakeIfEventsWait();
    return (int) keys.size();
#else
    juce::ignoreUnused (from, to);
    return 0;
#endif
}

void giveFocus (unsigned long window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = XEventQueueWatchDetail::display();
    if (display == nullptr || window == 0)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    x->xSetInputFocus (display, (::Window) window, RevertToParent, CurrentTime);
    x->xFlush (display);
#else
    juce::ignoreUnused (window);
#endif
}
} // namespace XEventQueueWatch

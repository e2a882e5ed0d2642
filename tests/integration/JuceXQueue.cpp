// Compiled on its own (no unity batch, no precompiled header): JUCE's X window system and the X headers are included
// here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "JuceXQueue.h"

#include "core/JuceHeaders.h"

namespace JuceXQueue
{
// JUCE takes back the X headers' name KeyPress (its own class); the event type's value is X's.
constexpr int keyPressType = 2;

int sendKeyIntoTheQueue (unsigned long window, const char* keysymName, bool pressed)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || window == 0)
        return 0;

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XKeyEvent key{};
    key.type = pressed ? keyPressType : KeyRelease;
    key.display = display;
    key.window = (::Window) window;
    key.root = x11->xRootWindow (display, x11->xDefaultScreen (display));
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = x11->xKeysymToKeycode (display, ::XStringToKeysym (keysymName));
    x11->xSendEvent (display, key.window, False, pressed ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*> (&key));
    // The display sends the event back before it answers the sync: waiting for the answer reads the event.
    x11->xSync (display, False);
    return x11->xEventsQueued (display, QueuedAlready);
}
} // namespace JuceXQueue

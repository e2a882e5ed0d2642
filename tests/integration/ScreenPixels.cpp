// Compiled on its own (no unity batch, no precompiled header): the X headers define macros that other units' names
// would meet.
#include "ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

namespace ScreenPixels
{
bool displayAvailable()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // JUCE's windows need the atoms a window manager makes (it looks them up without making them).
    const auto managed = XInternAtom (display, "WM_STATE", True) != None;
    XCloseDisplay (display);
    return managed;
}

namespace
{
int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

std::vector<std::uint32_t> read (unsigned long window, int x, int y, int width, int height, bool withPopups)
{
    std::vector<std::uint32_t> pixels;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return pixels;
    // A window not mapped yet cannot be read: that is an answer here, not an error that ends the process.
    const auto previous = XSetErrorHandler (ignoreErrors);
    XWindowAttributes attributes{};
    if (width > 0 && height > 0 && XGetWindowAttributes (display, (Window) window, &attributes) != 0
        && attributes.map_state == IsViewable)
    {
        // Popup windows over the window are the screen's, not the window's: read them from the root window.
        auto source = (Window) window;
        if (withPopups)
        {
            Window child = 0;
            source = DefaultRootWindow (display);
            XTranslateCoordinates (display, (Window) window, source, x, y, &x, &y, &child);
        }
        if (auto* image = XGetImage (display, source, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
        {
            pixels.reserve ((size_t) width * (size_t) height);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    pixels.push_back ((std::uint32_t) XGetPixel (image, column, row) & 0xffffffu);
            XDestroyImage (image);
        }
    }
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return pixels;
}
namespace
{
/** The text property (of any encoding: JUCE writes UTF-8 names) equals `text`. */
bool propertyEquals (Display* display, ::Window window, const char* property, const char* text)
{
    const auto atom = XInternAtom (display, property, True);
    if (atom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty (display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &remaining,
                            &value) != Success || value == nullptr)
        return false;
    const auto equals = format == 8 && std::strlen (text) == count && std::memcmp (value, text, count) == 0;
    XFree (value);
    return equals;
}

/** The window's name (_NET_WM_NAME or WM_NAME) is `name`. */
bool hasName (Display* display, ::Window window, const char* name)
{
    return propertyEquals (display, window, "_NET_WM_NAME", name) || propertyEquals (display, window, "WM_NAME", name);
}

/** The process that made the window (_NET_WM_PID), -1 when it does not say. */
long processOf (Display* display, ::Window window)
{
    long processId = -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* value = nullptr;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    if (pidAtom != None
        && XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &value) == Success
        && value != nullptr)
    {
        if (format == 32 && count == 1)
            processId = *reinterpret_cast<long*> (value); // 32-bit properties come back as longs
        XFree (value);
    }
    return processId;
}

::Window searchSize (Display* display, ::Window window, int width, int height)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;
    if (attributes.width == width && attributes.height == height)
        return window;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = searchSize (display, children[i], width, height);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

FoundWindow search (Display* display, ::Window window, const char* name, long processId)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
        && processOf (display, window) == processId && hasName (display, window, name))
        return { window, attributes.width, attributes.height };

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    FoundWindow found;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found.id == 0; ++i)
            found = search (display, children[i], name, processId);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}
} // namespace

FoundWindow findWindow (const char* name, long processId)
{
    FoundWindow found;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return found;
    // Windows may come and go during the walk: a vanished one is not an error that ends the process.
    const auto previous = XSetErrorHandler (ignoreErrors);
    found = search (display, DefaultRootWindow (display), name, processId);
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return found;
}

unsigned long findWindowOfSize (unsigned long window, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;
    const auto previous = XSetErrorHandler (ignoreErrors);
    const auto found = searchSize (display, (::Window) window, width, height);
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return found;
}
} // namespace ScreenPixels

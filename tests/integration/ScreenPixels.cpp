// Compiled on its own (no unity batch, no precompiled header): the X headers define macros that other units' names
// would meet.
#include "ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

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

std::vector<std::uint32_t> read (unsigned long window, int x, int y, int width, int height)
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
        if (auto* image = XGetImage (display, (Window) window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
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
} // namespace ScreenPixels

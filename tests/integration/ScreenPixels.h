#pragma once

#include <cstdint>
#include <vector>

/** Reads the pixels of a host's window as the X display's screen shows them (the plug-in's own
    window embedded in it included), through a connection of its own to the display named by DISPLAY. Kept free of
    JUCE so that the X headers stay in their own unit. */
namespace ScreenPixels
{
/** True when an X display with a window manager can be opened (JUCE's windows need the atoms a window manager
    makes: it looks them up without making them). */
bool displayAvailable();

/** Row-major 0xRRGGBB values of an area of a window as the screen shows it (the windows embedded in it included),
    in the window's own coordinates; empty when the window is not (yet) on the screen or the area cannot be read.
    `withPopups`: also the popup windows (menus) that lie over the area. */
std::vector<std::uint32_t> read (unsigned long window, int x, int y, int width, int height, bool withPopups = false);

/** A window on the screen: its X id and its size (0 when there is none). */
struct FoundWindow
{
    unsigned long id = 0;
    int width = 0;
    int height = 0;
};

/** The viewable window of the process `processId` (its _NET_WM_PID) named `name`, searched through the whole tree
    (a window manager reparents the top-level windows into frames of its own); none while it is not on the screen. */
FoundWindow findWindow (const char* name, long processId);

/** The first viewable window of exactly this size inside `window` (itself included), depth first: the window an outside
    host gives the plug-in's editor inside its own, whose coordinates are then the editor's. 0 while there is none. */
unsigned long findWindowOfSize (unsigned long window, int width, int height);
} // namespace ScreenPixels

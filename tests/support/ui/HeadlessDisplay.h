#pragma once

#include "core/JuceHeaders.h"

namespace TestSupport
{
/** Gives JUCE one 1920 x 1080 display when it found none (a machine without a screen), so that popup menus shown
    inside a parent component can be placed and drawn. Message thread. */
inline void ensureDisplay()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (! displays.displays.isEmpty())
        return;
    juce::Displays::Display display;
    display.isMain = true;
    display.totalArea = display.userArea = { 0, 0, 1920, 1080 };
    display.scale = 1.0;
    display.dpi = 96.0;
    displays.displays.add (display);
}
} // namespace TestSupport

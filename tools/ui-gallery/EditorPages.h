#pragma once

#include "core/JuceHeaders.h"

/** Writes the pictures of the assembled editor into `folder` ("editor/" of the gallery): the empty chain at 100 %
    and 150 % in both palettes, the main menu open, every dialog the shell opens, every notification and the help
    screen. Returns the number of files written, or -1 when one cannot be written. Message thread. */
int writeEditorPages (const juce::File& folder);

#pragma once

#include "core/JuceHeaders.h"

/** Where the text manager reads its texts from.

    type 0 (`text`): value is the complete content of a texts file;
    type 1 (`file`): value is the absolute path of a texts file on disk;
    type 2 (`internal`): the texts file compiled into the plug-in (value unused).
    Any other number behaves as `internal`.
*/
struct TextSource
{
    static constexpr int text = 0;
    static constexpr int file = 1;
    static constexpr int internal = 2;

    int type = internal;
    juce::String value;
};

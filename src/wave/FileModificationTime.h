#pragma once

#include "core/JuceHeaders.h"

/** A file's modification time in milliseconds since 1970: the file system's time as seconds
    x 1000 + nanoseconds / 1,000,000. 0 when the path is empty or the file cannot be examined
    (for example because it does not exist).

    Shared wave files (favourites, the wave clipboard) are told apart by this time, so it
    keeps the file system's sub-second part, which juce::File drops on Linux. Any thread.
*/
juce::int64 getFileModificationTimeMs (const juce::File& file);

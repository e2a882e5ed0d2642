#pragma once

#include "core/JuceHeaders.h"

/** Resolution of the library paths that the Noise "file" and Reverb "impulseResponseFile" members hold.

    A stored path is kept verbatim in the state, but it may only ever name a file inside the folder of the source
    that resolves it: an absolute path, a path that climbs out with "..", or one that otherwise leaves the folder
    resolves to no file. Any thread. */
namespace LibraryFilePath
{
/** Whether `path` is a relative path whose segments stay inside its folder. */
bool isConfinedRelativePath (const juce::String& path);

/** The file that `path` names inside `folder`, or nothing when the path is empty, not confined, or would leave the
    folder. */
std::optional<juce::File> resolveInside (const juce::File& folder, const juce::String& path);
} // namespace LibraryFilePath

#pragma once

#include "core/JuceHeaders.h"

/** Where the library keeps the files that its rows name by hash (pack pictures and other preset data), and how
    such a hash is made. Any thread. */
namespace LibraryDataFiles
{
/** The storage path of the data file of `hash` below `folder`: a sub-folder named by the hash's first character,
    inside it one named by its second, then the hash with the extension ".dat". Empty for anything but a content
    hash (32 lower-case hexadecimal digits), so no stored or received name can lead out of the folder. */
juce::String presetDataFilePath (const juce::String& folder, const juce::String& hash);

/** Base64 with the URL-safe alphabet ("-" and "_" for "+" and "/"), without padding. */
juce::String base64UrlEncode (const void* data, size_t size);

/** The hash that names stored data: the MD5 digest, as 32 lower-case hexadecimal digits, of the data's base64url
    text. */
juce::String contentHash (const juce::MemoryBlock& data);

/** Writes `size` bytes to `target` through a temporary file beside it ("<name>_temp<hex><extension>") that is
    renamed into place, so the target is whole or untouched (a partial temporary file is removed). The temporary file
    is locked (flock) from the moment it is made until it is renamed, so that a sweep never takes one being written.
    The parent folder must exist. False on failure. */
bool writeWhole (const juce::File& target, const void* data, size_t size);

/** Removes the temporary files of `writeWhole` that a killed process left in the library folder `folder`: in the
    data files' folders ("x/y/<hash>_temp<hex>.dat") and in the notes folder ".pending-presets"
    ("<name>_temp<hex>"). A temporary file another process is still writing (it holds its lock) is left alone;
    nothing else is touched. Returns how many went. */
int sweepTemporaries (const juce::File& folder);

/** Whether `hash` has the form of a content hash: exactly 32 lower-case hexadecimal digits. */
bool isContentHash (const juce::String& hash);
} // namespace LibraryDataFiles

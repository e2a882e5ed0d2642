#pragma once

#include "core/JuceHeaders.h"

/** One embedded resource: its file name and its bytes, compiled into the plug-in.

    Code refers to a resource through its object (never by name); parsed forms are
    cached under the object's or the data's address. The data has no alignment
    guarantee: read it byte by byte or through a non-owning juce::MemoryInputStream.
    Any thread: the records are immutable after static initialisation.

    Resource files live in the repository's resources/ folder (file names unique
    across all its subfolders); the build embeds them with juce_add_binary_data as
    KestrelonBinaryData::<mangled name> and <mangled name>Size, which a BinaryObject
    wraps without copying.
*/
struct BinaryObject
{
    juce::String name;
    const char* data = nullptr;
    int size = 0;

    /** A stream over the bytes that does not copy or own them. */
    std::unique_ptr<juce::MemoryInputStream> createStream() const
    {
        return std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
    }
};

#pragma once

#include "resources/BinaryObject.h"

/** A text document held as an embedded resource would be: a record over bytes that the object owns. */
struct TextResource
{
    TextResource (juce::String fileName, const juce::String& text)
        : bytes (text.toRawUTF8(), text.getNumBytesAsUTF8())
        , resource{ std::move (fileName), static_cast<const char*> (bytes.getData()), (int) bytes.getSize() }
    {
    }

    juce::MemoryBlock bytes;
    BinaryObject resource;
};

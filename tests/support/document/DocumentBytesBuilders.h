#pragma once

#include "core/JuceHeaders.h"

/** Hand-made document bytes for loader tests. */
namespace DocumentBytesBuilders
{
/** The value-tree stream form of a tree. */
inline juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    out.flush();
    block.setSize (out.getDataSize());
    return block;
}

/** The "#zip#" form: the marker with its terminating zero, then the zlib-compressed inner bytes. */
inline juce::MemoryBlock zipOf (const juce::MemoryBlock& inner)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("#zip#", 6);
    {
        juce::GZIPCompressorOutputStream zip (out, -1, 0);
        zip.write (inner.getData(), inner.getSize());
    }
    out.flush();
    block.setSize (out.getDataSize());
    return block;
}
} // namespace DocumentBytesBuilders

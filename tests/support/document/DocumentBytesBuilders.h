#pragma once

#include "core/JuceHeaders.h"

#include <utility>
#include <vector>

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
/** The "#zipFile#" form: the marker with its terminating zero, then a zip archive whose one entry "data" holds the
    inner bytes. */
inline juce::MemoryBlock zipFileOf (const juce::MemoryBlock& inner)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("#zipFile#", 10);
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (inner, true), 9, "data", juce::Time());
    builder.writeToStream (out, nullptr);
    out.flush();
    block.setSize (out.getDataSize());
    return block;
}

/** Bytes of a text, without a terminating zero. */
inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** A state document whose internal DTD declares an entity that names an undeclared one three times: 293 bytes on
    which JUCE's XML parser loops for ever. Its head passes the XML loader's test. */
inline juce::String entityLoopDocument()
{
    return "<?xml version=\"1.0\"?><!DOCTYPE <PluginState [<!ENTITY a \"&b;&b;&b;\">]>><PluginState x=\"&a;\"/>"
           + juce::String::repeatedString (" ", 200);
}

/** A state document of about 109 KB that names a 100,000-character entity 3,000 times: JUCE's parser builds a text of
    300 million characters from it (minutes, and 400 MB). Its head passes the XML loader's test. */
inline juce::String entityFloodDocument()
{
    return "<?xml version=\"1.0\"?><!DOCTYPE <PluginState [<!ENTITY c \"c\"> <!ENTITY a \""
           + juce::String::repeatedString ("x", 100000) + "\">]>><PluginState x=\""
           + juce::String::repeatedString ("&a;", 3000) + "\"/>";
}
/** Both entity documents as text, and the loop packed in the "#zip#" and "#zipFile#" forms, each with its name. */
inline std::vector<std::pair<const char*, juce::MemoryBlock>> entityDocumentForms()
{
    const auto loop = bytesOf (entityLoopDocument());
    return { { "entity loop", loop },
             { "entity flood", bytesOf (entityFloodDocument()) },
             { "zlib", zipOf (loop) },
             { "zip archive", zipFileOf (loop) } };
}
} // namespace DocumentBytesBuilders

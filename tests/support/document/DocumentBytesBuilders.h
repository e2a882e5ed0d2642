#pragma once

#include "core/JuceHeaders.h"
#include "document/DocumentBytes.h"
#include "document/PluginStateTransmitter.h"
#include "state/ValueTreeAccessor.h"
#include "wave/WaveStateModel.h"

#include <cmath>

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

/** The "#zip#" form: the marker with its terminating zero, then the zlib-compressed inner bytes (at zlib's default
    level unless given: 0 stores them). */
inline juce::MemoryBlock zipOf (const juce::MemoryBlock& inner, int compressionLevel = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("#zip#", 6);
    {
        juce::GZIPCompressorOutputStream zip (out, compressionLevel, 0);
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

/** Draws every wave of a state document's tree with the most points a wave takes, as the largest document the product
    can write holds them; returns how many waves there are. */
inline int drawEveryWaveInFull (juce::ValueTree tree)
{
    if (tree.getType().toString() == "WaveStateModel")
    {
        auto points = tree.getChildWithProperty ("id", "points");
        points.removeAllChildren (nullptr);
        for (int i = 0; i < WaveStateModel::maxPoints; ++i)
            points.appendChild (makePointTree (i * 16, 1 + i % 3, (float) std::sin (i * 0.1)), nullptr);
        return 1;
    }
    int waves = 0;
    for (const auto& child : tree)
        waves += drawEveryWaveInFull (child);
    return waves;
}

/** The head of a state document in XML: the declaration and the opening of a version "16" root element. */
inline juce::String xmlStateHead()
{
    return "<?xml version=\"1.0\"?><PluginState version=\"16\"";
}

/** A packed ("#zip#") XML state whose root holds `count` empty elements: a million take under 4 KB. */
inline juce::MemoryBlock manyElementsDocument (int count)
{
    return zipOf (bytesOf (xmlStateHead() + ">" + juce::String::repeatedString ("<a/>", count) + "</PluginState>"));
}

/** An XML state document whose root, or its one child, carries `count` attributes of distinct names. */
inline juce::MemoryBlock manyAttributesDocument (int count, bool onChild)
{
    juce::MemoryOutputStream attributes;
    for (int i = 0; i < count; ++i)
        attributes << " a" << i << "=\"1\"";
    const auto text = onChild ? xmlStateHead() + "><a" + attributes.toString() + "/></PluginState>"
                              : xmlStateHead() + attributes.toString() + "></PluginState>";
    return bytesOf (text);
}

/** A packed XML state whose root holds `count` empty elements of distinct names. */
inline juce::MemoryBlock manyNamesDocument (int count)
{
    juce::MemoryOutputStream elements;
    for (int i = 0; i < count; ++i)
        elements << "<e" << i << "/>";
    return zipOf (bytesOf (xmlStateHead() + ">" + elements.toString() + "</PluginState>"));
}

/** A value-tree stream state whose root holds `count` empty elements. */
inline juce::MemoryBlock manyElementsStream (int count)
{
    juce::ValueTree root ("PluginState");
    root.setProperty ("version", "16", nullptr);
    for (int i = 0; i < count; ++i)
        root.appendChild (juce::ValueTree ("a"), nullptr);
    return zipOf (streamOf (root));
}

/** A packed XML state whose root holds `count` empty elements in one group. */
inline juce::MemoryBlock manyChildrenDocument (int count)
{
    return zipOf (
        bytesOf (xmlStateHead() + "><g>" + juce::String::repeatedString ("<a/>", count) + "</g></PluginState>"));
}

/** A packed XML state of `groups` groups of `perGroup` elements, each with 64 attributes. */
inline juce::MemoryBlock spreadAttributesDocument (int groups, int perGroup)
{
    juce::String element ("<a");
    for (int a = 0; a < 64; ++a)
        element << " b" << a << "=\"" << a << "\"";
    element << "/>";
    const auto group = "<g>" + juce::String::repeatedString (element, perGroup) + "</g>";
    return zipOf (bytesOf (xmlStateHead() + ">" + juce::String::repeatedString (group, groups) + "</PluginState>"));
}

/** One byte more than a packed document may unpack to, as a whole plain XML document. */
inline juce::MemoryBlock largePlainDocument()
{
    const auto head = xmlStateHead() + " ProgramName=\"";
    const juce::String tail ("\"></PluginState>");
    juce::MemoryBlock large ((size_t) PluginStateTransmitter::maxInflatedSize + 1, false);
    large.fillWith ('x');
    large.copyFrom (head.toRawUTF8(), 0, head.getNumBytesAsUTF8());
    large.copyFrom (tail.toRawUTF8(), (int) (large.getSize() - tail.getNumBytesAsUTF8()), tail.getNumBytesAsUTF8());
    return large;
}

/** A packed XML state whose root's one child carries a value of `count` copies of `reference`: a million "&amp;"
    take 7 KB. */
inline juce::MemoryBlock manyReferencesDocument (const juce::String& reference, int count)
{
    return zipOf (
        bytesOf (xmlStateHead() + "><a x=\"" + juce::String::repeatedString (reference, count) + "\"/></PluginState>"));
}

/** A packed XML state whose root tag holds a comment (and in it `inComment`) before its version and `count` more
    attributes. */
inline juce::MemoryBlock commentInTagDocument (const juce::String& inComment, int count)
{
    juce::MemoryOutputStream attributes;
    for (int i = 0; i < count; ++i)
        attributes << " a" << i << "=\"1\"";
    return zipOf (bytesOf ("<?xml version=\"1.0\"?><PluginState <!-- " + inComment + " --> version=\"16\""
                           + attributes.toString() + "></PluginState>"));
}

/** A packed XML state whose root tag holds a comment with a quote in it, followed by `count` empty elements. */
inline juce::MemoryBlock quoteInCommentDocument (int count)
{
    return zipOf (bytesOf ("<?xml version=\"1.0\"?><PluginState <!-- \" --> version=\"16\">"
                           + juce::String::repeatedString ("<a/>", count) + "</PluginState>"));
}

/** A packed XML state with a value left without quotes and a stray quote after it, then `count` empty elements and
    the quote that closes what a reader that follows quotes takes for a value. */
inline juce::MemoryBlock strayQuoteDocument (int count)
{
    return zipOf (bytesOf (xmlStateHead() + "><b x=1 \"/>" + juce::String::repeatedString ("<a/>", count)
                           + "\"/></PluginState>"));
}

/** A document packed `levels` times, whose innermost form is an XML state of four million empty elements, nearly as
    large as a packed document may unpack to. */
inline juce::MemoryBlock nestedPackingDocument (int levels)
{
    auto bytes = bytesOf (xmlStateHead() + ">" + juce::String::repeatedString ("<a/>", 4000000) + "</PluginState>");
    for (int i = 0; i < levels; ++i)
        bytes = zipOf (bytes);
    return bytes;
}

/** `size` zero bytes with the byte at `at` set. */
inline juce::MemoryBlock zerosWithOneByte (size_t size, size_t at)
{
    juce::MemoryBlock bytes (size, true);
    bytes[at] = 1;
    return bytes;
}

/** A legacy program record of the latest layout (its version twice) whose every other byte is zero. */
inline juce::MemoryBlock legacyVersionThenZeros()
{
    juce::MemoryBlock bytes (104540, true);
    bytes[0] = 13;
    bytes[4] = 13;
    return bytes;
}

/** A legacy program record of the latest layout, zeros but its version twice and `byte` at `offset` of the record. */
inline juce::MemoryBlock legacyRecordWithOneByte (size_t offset, juce::uint8 byte)
{
    auto bytes = legacyVersionThenZeros();
    bytes[offset] = (char) byte;
    return bytes;
}

/** A first-generation (version 0) program chunk of zeros with one byte set to `byte` at `offset`. */
inline juce::MemoryBlock firstGenerationChunkWithOneByte (size_t offset, juce::uint8 byte)
{
    auto bytes = zerosWithOneByte (7764, offset);
    bytes[offset] = (char) byte;
    return bytes;
}

/** Shapes in which a reader that counts apart from the one that parses, or that reads references, packing or zeros
    without a bound, loses the promise: references by the million in one value, comments and quotes inside a tag
    that hide attributes or elements, a stray quote, packing nested eight deep around four million elements, and
    chunks of zeros with a version, a byte or a name set, which read as a legacy program whose every module is off
    and every band silent. Each is refused as damaged. */
inline std::vector<std::pair<const char*, juce::MemoryBlock>> readerTrickForms()
{
    return { { "a million \"&amp;\" in a value", manyReferencesDocument ("&amp;", 1000000) },
             { "1.6 million \"&#x41;\" in a value", manyReferencesDocument ("&#x41;", 1600000) },
             { "a comment inside the root tag before 300,000 attributes", commentInTagDocument (">", 300000) },
             { "a quote in a comment inside the root tag before 4,000,000 elements", quoteInCommentDocument (4000000) },
             { "a stray quote before 4,000,000 elements", strayQuoteDocument (4000000) },
             { "packed eight deep", nestedPackingDocument (8) },
             { "a million zero bytes with one set", zerosWithOneByte (1000000, 100) },
             { "a legacy version then zeros", legacyVersionThenZeros() },
             { "a million zero bytes with the last set", zerosWithOneByte (1000000, 999999) },
             { "a first-generation chunk of zeros with its last byte set", zerosWithOneByte (7764, 7763) },
             // The record's first parameters start at byte 32: the high byte of parameter 5.
             { "a legacy record of zeros with one byte of its first parameters set",
               legacyRecordWithOneByte (55, 0x3f) },
             { "a first-generation chunk of zeros with one high byte", firstGenerationChunkWithOneByte (39, 0x7f) },
             { "a legacy record named \"A\" and nothing else", legacyRecordWithOneByte (8, 'A') } };
}

/** Shapes of state documents that are refused as damaged, each with its name: entity documents in every form and
    one too short for the XML loader's head test; a million elements, packed as XML and as a value-tree stream;
    300,000 attributes on the root and 100,000 on a child; 307,200 attributes spread over 4,800 elements; one child
    more than an element may have, as XML and as a stream; 100,000 distinct element names; elements nested 200,000
    deep; a value-tree stream whose version is not UTF-8; a version of no known product; a plain document larger than
    a packed one may unpack to; a million zero bytes and 64 MB of them; and every reader trick (readerTrickForms). */
inline std::vector<std::pair<const char*, juce::MemoryBlock>> damagedDocumentForms()
{
    auto forms = entityDocumentForms();
    forms.push_back (
        { "entity document short of the head test",
          bytesOf ("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"&b;&b;\">]><PluginState x=\"&a;\"/>") });
    forms.push_back ({ "a million elements", manyElementsDocument (1000000) });
    forms.push_back ({ "a million elements in a stream", manyElementsStream (1000000) });
    forms.push_back ({ "300,000 attributes on the root", manyAttributesDocument (300000, false) });
    forms.push_back ({ "100,000 attributes on a child", manyAttributesDocument (100000, true) });
    forms.push_back ({ "307,200 attributes spread over 4,800 elements", spreadAttributesDocument (2, 2400) });
    const auto tooManyChildren = DocumentBytes::documentLimits.maxChildren + 1;
    forms.push_back ({ "one child more than an element may have", manyChildrenDocument (tooManyChildren) });
    forms.push_back ({ "one child more than an element may have, in a stream", manyElementsStream (tooManyChildren) });
    forms.push_back ({ "100,000 element names", manyNamesDocument (100000) });
    forms.push_back ({ "nested 200,000 deep",
                       zipOf (bytesOf (xmlStateHead() + ">" + juce::String::repeatedString ("<a>", 200000))) });

    juce::ValueTree notUtf8 ("PluginState");
    notUtf8.setProperty ("version", "x", nullptr);
    auto stream = streamOf (notUtf8);
    // The version's one byte becomes a byte that starts no UTF-8 sequence.
    for (size_t i = 0; i + 1 < stream.getSize(); ++i)
        if (stream[i] == 'x' && stream[i + 1] == 0)
            stream[i] = (char) 0xff;
    forms.push_back ({ "a version that is not UTF-8", stream });

    juce::ValueTree unknown ("PluginState");
    unknown.setProperty ("version", "999", nullptr);
    forms.push_back ({ "a version of no known product", streamOf (unknown) });

    forms.push_back ({ "a plain document larger than the unpacked limit", largePlainDocument() });

    juce::MemoryBlock zeros (1000000, true);
    forms.push_back ({ "a million zero bytes", zeros });
    zeros.setSize (64 * 1024 * 1024, true);
    forms.push_back ({ "64 MB of zero bytes", zeros });
    for (auto& form : readerTrickForms())
        forms.push_back (std::move (form));
    return forms;
}
} // namespace DocumentBytesBuilders

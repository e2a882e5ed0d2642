#pragma once

#include "core/BoundedInput.h"

#include <memory>

/** Checks and unpacks the byte forms of documents before JUCE's readers see them. Any thread. */
namespace DocumentBytes
{
/** The most bytes a document may be, plain or unpacked: nearly twice the largest document the product writes (8.7 MB
    as XML). A document is held as bytes and as text at once while it is read. */
constexpr juce::int64 maxUnpackedSize = 16 * 1024 * 1024;

/** What one level of packing ("#zip#", "#zipFile#") counts against maxUnpackedSize at the least, whatever it unpacks
    to: the 32 KB window its unpacker works in. Levels that unpack to next to nothing still cost their unpacking. */
constexpr juce::int64 minimumPackingLevelCost = 32 * 1024;

/** How deep the elements of a document's XML may nest: far beyond any document of ours, and well within what JUCE's
    recursive parser meets on any thread's stack. */
constexpr int maxXmlDepth = 256;

/** The largest tree a document may be, in either of its forms (XML or value-tree stream). The largest document the
    product can write (every wave of every module drawn with its 500 points) holds 170,895 elements with 257,105
    attributes, a factory preset at most 3,600 elements; no element carries more than four attributes, none has more
    children than the 7,800 parameters of a document converted from a legacy record (500 in today's documents), and a
    document uses some 60 distinct names. The bounds stay close to that document because every element and
    attribute costs memory twice over while JUCE builds the tree (its XML elements, then the value tree, some 300
    bytes an element and 80 an attribute): the costliest tree they let through restores within 100 MB. The children
    of one element are bounded so that the decoder's index of an element's children stays small. A document's texts
    are names, tags and paths: none comes near 1 MB or holds many references (the writer escapes only '&', '<', '>',
    '"', control characters and what is not ASCII). */
constexpr BoundedInput::TreeLimits documentLimits{ maxXmlDepth, 180000,  64,      4096,   300000,
                                                   16384,       1 << 16, 1 << 20, 1 << 20 };

/** Whether the bytes hold one complete value-tree stream whose every count and length fits inside the bytes and whose
    shape stays within the limits (nesting, elements with the items of array values, children and properties per
    element, properties in all, distinct type and property names, the length of texts and binary values): only then is
   it safe to hand them to juce::ValueTree::readFromData (which trusts the counts it reads and may loop or allocate by
   them). Bytes after the tree are allowed. */
bool isWellFormedValueTreeStream (const void* data,
                                  size_t size,
                                  const BoundedInput::TreeLimits& limits = documentLimits);

/** The one reading of a document's XML text, for the plug-in and the tools alike: the bytes up to the first zero byte,
    as UTF-8 (each byte that is no UTF-8 becomes U+FFFD), through the system's XML reader within documentLimits.
    `root` receives the root element when the outcome is ok. Any thread. */
BoundedInput::XmlOutcome readDocumentXml (const void* data, size_t size, std::unique_ptr<juce::XmlElement>& root);

/** The value tree of an XML element, as juce::ValueTree::fromXml makes it (text elements have no place in a value
    tree and are left out), but taking the element: each element is deleted as soon as its part of the tree is
    made, so the XML and the tree are never whole side by side in memory. */
juce::ValueTree treeFromXml (std::unique_ptr<juce::XmlElement> element);

/** Outcome of inflating a zlib stream. */
enum class InflateOutcome
{
    ok,
    /** Not a zlib stream, truncated, damaged (the Adler-32 trailer does not match) or empty. */
    broken,
    /** The content would exceed the size limit. */
    tooLarge,
    /** Memory ran out. */
    outOfMemory
};

/** Whether the bytes start with the tag of a packed form ("#zip#" or "#zipFile#") and its zero byte. */
bool isPacked (const void* data, size_t size);

/** Outcome of unpacking a packed document. */
enum class UnpackOutcome
{
    ok,
    /** Not a packed form, or a level that is truncated, damaged, empty or (a "#zipFile#") without its entry. */
    broken,
    /** The levels together would exceed maxUnpackedSize. */
    tooLarge,
    /** Memory ran out. */
    outOfMemory
};

/** The document inside every packed form that encloses it: a packed form may hold another, at any depth. Levels are
    unpacked one after the other, each from the bytes of the one before, which are freed as soon as it is unpacked:
    never more than two levels are held at once, and the caller's bytes stay the caller's. All levels together, each
    counted as at least minimumPackingLevelCost, hold at most maxUnpackedSize bytes, so that the work and the memory
    of any nesting stay those of one document. `destination` (replaced) receives the innermost document, which is
    not packed; it is empty unless the outcome is ok. Any thread. */
UnpackOutcome unpack (const void* data, size_t size, juce::MemoryBlock& destination);

/** Inflates a complete zlib stream (RFC 1950) into destination, which is replaced. Never more than maxSize bytes are
    kept; a stream that is not complete and intact gives broken and an empty destination. */
InflateOutcome inflateZlib (const void* data, size_t size, juce::int64 maxSize, juce::MemoryBlock& destination);

/** Reads a stream into destination up to maxSize bytes; false when it holds more. */
bool readWithLimit (juce::InputStream& input, juce::int64 maxSize, juce::MemoryBlock& destination);

/** The Adler-32 checksum of zlib. */
juce::uint32 adler32 (const void* data, size_t size) noexcept;
} // namespace DocumentBytes

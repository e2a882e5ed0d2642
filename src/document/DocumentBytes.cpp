#include "document/DocumentBytes.h"

#include "core/BoundedInput.h"
#include "tables/DocumentKeys.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace DocumentBytes
{
namespace
{
/** Walks the layout that juce::ValueTree::writeToStream writes, checking each count against the bytes left. */
class StreamWalker
{
public:
    StreamWalker (const juce::uint8* data, size_t size, const BoundedInput::TreeLimits& limits)
        : m_data (data)
        , m_size (size)
        , m_limits (limits)
    {
    }

    bool tree (int depth)
    {
        if (depth > m_limits.maxDepth || ! element())
            return false;
        size_t typeLength = 0;
        if (! string (typeLength) || typeLength == 0 || ! name (typeLength))
            return false;

        int numProperties = 0;
        if (! count (numProperties) || numProperties > m_limits.maxAttributes)
            return false;
        m_attributes += numProperties;
        if (m_attributes > m_limits.maxAttributesInTree)
            return false;
        for (int i = 0; i < numProperties; ++i)
        {
            size_t nameLength = 0;
            if (! string (nameLength) || nameLength == 0 || ! name (nameLength) || ! value (depth + 1))
                return false;
        }

        int numChildren = 0;
        if (! count (numChildren) || numChildren > m_limits.maxChildren)
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;
        return true;
    }

private:
    size_t remaining() const noexcept { return m_size - m_pos; }

    /** Counts one more element (or array item). */
    bool element() { return ++m_elements <= m_limits.maxElements; }

    /** The name just read (its terminator at m_pos - 1) among the distinct names. */
    bool name (size_t length)
    {
        m_names.emplace (reinterpret_cast<const char*> (m_data + m_pos - 1 - length), length);
        return (int) m_names.size() <= m_limits.maxNames;
    }

    bool skip (size_t n)
    {
        if (n > remaining())
            return false;
        m_pos += n;
        return true;
    }

    bool byte (juce::uint8& b)
    {
        if (remaining() < 1)
            return false;
        b = m_data[m_pos++];
        return true;
    }

    /** A zero-terminated text; the terminator must be inside the bytes. */
    bool string (size_t& length)
    {
        const auto start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != 0)
            ++m_pos;
        if (m_pos >= m_size)
            return false;
        length = m_pos - start;
        ++m_pos;
        return true;
    }

    bool compressedInt (int& valueOut)
    {
        juce::uint8 sizeByte = 0;
        if (! byte (sizeByte))
            return false;
        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || (size_t) numBytes > remaining())
            return false;
        juce::uint32 v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= (juce::uint32) m_data[m_pos + (size_t) i] << (8 * i);
        m_pos += (size_t) numBytes;
        if (v > (juce::uint32) std::numeric_limits<int>::max())
            return false;
        valueOut = (sizeByte & 0x80) != 0 ? -(int) v : (int) v;
        return true;
    }

    /** A count of items that each take at least one byte: never negative, never more than the bytes left. */
    bool count (int& n) { return compressedInt (n) && n >= 0 && (size_t) n <= remaining(); }

    bool value (int depth)
    {
        if (depth > m_limits.maxDepth)
            return false;
        int numBytes = 0;
        if (! compressedInt (numBytes))
            return false;
        if (numBytes <= 0)
            return true;
        juce::uint8 marker = 0;
        if (! byte (marker))
            return false;
        switch (marker)
        {
            case 1:
                return skip (4); // int
            case 2:              // true
            case 3:              // false
            case 9:
                return true; // undefined
            case 4:          // double
            case 6:
                return skip (8); // int64
            case 5:              // string
            case 8:              // binary
                return numBytes - 1 <= m_limits.maxValueBytes && skip ((size_t) numBytes - 1);
            case 7: // array
            {
                int numItems = 0;
                if (! count (numItems))
                    return false;
                for (int i = 0; i < numItems; ++i)
                    if (! element() || ! value (depth + 1))
                        return false;
                return true;
            }
            default:
                return skip ((size_t) numBytes - 1);
        }
    }

    const juce::uint8* m_data;
    size_t m_size;
    size_t m_pos = 0;
    BoundedInput::TreeLimits m_limits;
    int m_elements = 0;
    int m_attributes = 0;
    std::unordered_set<std::string_view> m_names;
};

bool startsWithTag (const void* data, size_t size, const char* tag)
{
    const auto length = std::strlen (tag);
    const auto* bytes = static_cast<const char*> (data);
    return data != nullptr && size > length && bytes[length] == 0 && std::memcmp (bytes, tag, length) == 0;
}

UnpackOutcome fromInflate (InflateOutcome outcome)
{
    switch (outcome)
    {
        case InflateOutcome::ok:
            return UnpackOutcome::ok;
        case InflateOutcome::tooLarge:
            return UnpackOutcome::tooLarge;
        case InflateOutcome::outOfMemory:
            return UnpackOutcome::outOfMemory;
        case InflateOutcome::broken:
            break;
    }
    return UnpackOutcome::broken;
}

/** One packed form's content, at most maxSize bytes, into destination (replaced). */
UnpackOutcome unpackLevel (const char* bytes, size_t size, juce::int64 maxSize, juce::MemoryBlock& destination)
{
    destination.reset();
    if (startsWithTag (bytes, size, DocumentKeys::zipTag))
    {
        const auto offset = std::strlen (DocumentKeys::zipTag) + 1;
        return fromInflate (inflateZlib (bytes + offset, size - offset, maxSize, destination));
    }
    if (! startsWithTag (bytes, size, DocumentKeys::zipFileTag))
        return UnpackOutcome::broken;

    const auto offset = std::strlen (DocumentKeys::zipFileTag) + 1;
    try
    {
        juce::ZipFile archive (new juce::MemoryInputStream (bytes + offset, size - offset, false), true);
        const auto index = archive.getIndexOfFileName (DocumentKeys::zipFileEntry, true);
        const auto* entry = archive.getEntry (index);
        if (entry == nullptr)
            return UnpackOutcome::broken;
        if (entry->uncompressedSize > maxSize)
            return UnpackOutcome::tooLarge;
        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (index));
        if (stream == nullptr)
            return UnpackOutcome::broken;
        if (! readWithLimit (*stream, maxSize, destination))
        {
            destination.reset();
            return UnpackOutcome::tooLarge;
        }
    }
    catch (const std::bad_alloc&)
    {
        destination.reset();
        return UnpackOutcome::outOfMemory;
    }
    return destination.getSize() > 0 ? UnpackOutcome::ok : UnpackOutcome::broken;
}
} // namespace

bool isPacked (const void* data, size_t size)
{
    return startsWithTag (data, size, DocumentKeys::zipTag) || startsWithTag (data, size, DocumentKeys::zipFileTag);
}

UnpackOutcome unpack (const void* data, size_t size, juce::MemoryBlock& destination)
{
    destination.reset();
    if (! isPacked (data, size))
        return UnpackOutcome::broken;

    auto left = maxUnpackedSize;
    const auto* bytes = static_cast<const char*> (data);
    juce::MemoryBlock level;
    while (isPacked (bytes, size))
    {
        // `bytes` lie in the caller's block or in destination; the new level goes to `level`.
        const auto outcome = unpackLevel (bytes, size, left, level);
        if (outcome != UnpackOutcome::ok)
        {
            destination.reset();
            return outcome;
        }
        left -= std::max ((juce::int64) level.getSize(), minimumPackingLevelCost);
        if (left < 0)
        {
            destination.reset();
            return UnpackOutcome::tooLarge;
        }
        // The level it was unpacked from goes as soon as the new one is whole.
        destination.swapWith (level);
        level.reset();
        bytes = static_cast<const char*> (destination.getData());
        size = destination.getSize();
    }
    return UnpackOutcome::ok;
}

BoundedInput::XmlOutcome readDocumentXml (const void* data, size_t size, std::unique_ptr<juce::XmlElement>& root)
{
    const auto* bytes = static_cast<const char*> (data);
    const auto length = (size_t) (std::find (bytes, bytes + size, 0) - bytes);
    return BoundedInput::readXml (bytes, length, root, documentLimits, BoundedInput::TextEncoding::utf8);
}

juce::ValueTree treeFromXml (std::unique_ptr<juce::XmlElement> element)
{
    if (element == nullptr || element->isTextElement())
        return {};

    // The children are taken out first, so that JUCE makes this element's own part (its type and properties), and
    // then become children of the tree one by one, each freed once it is one.
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    children.reserve ((size_t) element->getNumChildElements());
    while (auto* child = element->getFirstChildElement())
    {
        element->removeChildElement (child, false);
        children.emplace_back (child);
    }

    auto tree = juce::ValueTree::fromXml (*element);
    element.reset();
    for (auto& child : children)
        if (auto childTree = treeFromXml (std::move (child)); childTree.isValid())
            tree.appendChild (childTree, nullptr);
    return tree;
}

bool isWellFormedValueTreeStream (const void* data, size_t size, const BoundedInput::TreeLimits& limits)
{
    if (data == nullptr || size == 0)
        return false;
    return StreamWalker (static_cast<const juce::uint8*> (data), size, limits).tree (0);
}

juce::uint32 adler32 (const void* data, size_t size) noexcept
{
    constexpr juce::uint32 modulus = 65521;
    juce::uint32 a = 1, b = 0;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    while (size > 0)
    {
        const auto block = juce::jmin (size, (size_t) 5552); // largest run without overflow
        for (size_t i = 0; i < block; ++i)
        {
            a += bytes[i];
            b += a;
        }
        a %= modulus;
        b %= modulus;
        bytes += block;
        size -= block;
    }
    return (b << 16) | a;
}

bool readWithLimit (juce::InputStream& input, juce::int64 maxSize, juce::MemoryBlock& destination)
{
    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    juce::HeapBlock<char> buffer (32768);
    for (;;)
    {
        const auto n = input.read (buffer.get(), 32768);
        if (n <= 0)
            break;
        if (out.getPosition() + n > maxSize)
            return false;
        out.write (buffer.get(), (size_t) n);
    }
    out.flush();
    destination.setSize ((size_t) out.getPosition());
    return true;
}

InflateOutcome inflateZlib (const void* data, size_t size, juce::int64 maxSize, juce::MemoryBlock& destination)
{
    destination.reset();
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // Two header bytes (deflate, a window of at most 32 KiB, no preset dictionary, header check) and the trailer.
    if (data == nullptr || size < 6 || (bytes[0] & 0x0f) != 8 || (bytes[0] >> 4) > 7 || (bytes[1] & 0x20) != 0
        || ((bytes[0] << 8) | bytes[1]) % 31 != 0)
        return InflateOutcome::broken;

    try
    {
        juce::GZIPDecompressorInputStream input (new juce::MemoryInputStream (data, size, false),
                                                 true,
                                                 juce::GZIPDecompressorInputStream::zlibFormat);
        if (! readWithLimit (input, maxSize, destination))
        {
            destination.reset();
            return InflateOutcome::tooLarge;
        }
    }
    catch (const std::bad_alloc&)
    {
        destination.reset();
        return InflateOutcome::outOfMemory;
    }

    // The stream must end with the checksum of everything it inflated to: a truncated or damaged stream yields
    // the bytes up to the damage, which must not pass for a document.
    const auto* trailer = bytes + size - 4;
    const auto expected = ((juce::uint32) trailer[0] << 24) | ((juce::uint32) trailer[1] << 16)
                          | ((juce::uint32) trailer[2] << 8) | (juce::uint32) trailer[3];
    if (destination.getSize() == 0 || adler32 (destination.getData(), destination.getSize()) != expected)
    {
        destination.reset();
        return InflateOutcome::broken;
    }
    return InflateOutcome::ok;
}
} // namespace DocumentBytes

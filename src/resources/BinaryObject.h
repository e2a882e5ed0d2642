#pragma once

#include "core/JuceHeaders.h"

#include <cstdint>
#include <cstring>

/** One embedded resource: its file name and its bytes, compiled into the plug-in.

    Code refers to a resource through its object (never by name); parsed forms are cached under the object's or the
    data's address. The data has no alignment guarantee: read it byte by byte or through a non-owning
    juce::MemoryInputStream. Any thread: the records are immutable once the image is loaded.

    The build (tools/resources/embed.py) stores each resource as one mutable block: byte 0 is a key, bytes 1..size
    the data, scrambled under that key. Constructing the record restores the block in place, once, while the image
    loads; a zero key means the block is already plain.
*/
struct BinaryObject
{
    /** Wraps bytes that are already plain, without copying them (the bytes must outlive the record). */
    BinaryObject (juce::String fileName, const char* plainData, int dataSize) noexcept
        : name (std::move (fileName))
        , data (plainData)
        , size (dataSize)
    {
    }

    /** Takes a stored block (key byte, then `dataSize` data bytes) and restores it in place. */
    BinaryObject (const char* fileName, unsigned char* block, int dataSize) noexcept
        : name (fileName)
        , data (reinterpret_cast<const char*> (block + 1))
        , size (dataSize)
    {
        restoreBlock (block, dataSize);
    }

    /** The key combined with position `position` of a block: the key rotated left within eight bits by position
        mod 8, so position 0 (the key byte itself) uses the key unrotated. The build step uses the same schedule. */
    static constexpr unsigned char keyAt (unsigned char key, int position) noexcept
    {
        const auto shift = (unsigned) position & 7u;
        return (unsigned char) (((unsigned) key << shift | (unsigned) key >> ((8u - shift) & 7u)) & 0xffu);
    }

    /** The restoring pass over the `dataSize` + 1 bytes of a block: with a non-zero key byte, every byte is combined
        with the rotated key, which also turns the key byte to zero; with a zero key nothing changes. The pass is
        its own inverse and touches no byte past the block.

        Every process that loads the image runs it over all the records (several megabytes), so it goes eight bytes
        at a time: the rotation repeats every eight positions, and a block starts at position 0. */
    static void restoreBlock (unsigned char* block, int dataSize) noexcept
    {
        const auto key = block[0];
        if (key == 0)
            return;
        unsigned char schedule[8];
        for (int i = 0; i < 8; ++i)
            schedule[i] = keyAt (key, i);
        std::uint64_t scheduleWord;
        std::memcpy (&scheduleWord, schedule, sizeof (scheduleWord));

        const auto count = (size_t) dataSize + 1;
        size_t i = 0;
        for (; i + 8 <= count; i += 8)
        {
            std::uint64_t word;
            std::memcpy (&word, block + i, sizeof (word));
            word ^= scheduleWord;
            std::memcpy (block + i, &word, sizeof (word));
        }
        for (; i < count; ++i)
            block[i] = (unsigned char) (block[i] ^ schedule[i & 7]);
    }

    /** A stream over the bytes that does not copy or own them. */
    std::unique_ptr<juce::MemoryInputStream> createStream() const
    {
        return std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
    }

    juce::String name;
    const char* data = nullptr;
    int size = 0;
};

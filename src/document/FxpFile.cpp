#include "document/FxpFile.h"

#include "core/BoundedInput.h"
#include "core/Preferences.h"
#include "core/ProductFactoryBase.h"
#include "document/PluginStateTransmitter.h"
#include "document/migration/LegacyChunkConverter.h"
#include "model/PluginStateBase.h"
#include "tables/DocumentKeys.h"
#include "tables/PreferenceKeys.h"

#include <cstring>

namespace FxpFileDetail
{
juce::uint32 readBigEndian (const juce::uint8* bytes)
{
    return juce::ByteOrder::bigEndianInt (bytes);
}

void writeBigEndian (juce::uint8* bytes, juce::uint32 value)
{
    bytes[0] = (juce::uint8) (value >> 24);
    bytes[1] = (juce::uint8) (value >> 16);
    bytes[2] = (juce::uint8) (value >> 8);
    bytes[3] = (juce::uint8) value;
}

bool startsWith (const juce::uint8* chunk, juce::int64 chunkSize, const char* marker)
{
    const auto length = (juce::int64) std::strlen (marker);
    return length <= chunkSize && std::memcmp (chunk, marker, (size_t) length) == 0;
}

/** Whether the chunk whose size field stands at `offset` spans exactly to the stated byte size and is of a known
    kind. */
bool chunkPasses (const juce::uint8* bytes, juce::int64 size, juce::int64 offset)
{
    if (offset + 4 > size)
        return false;
    const auto byteSize = (juce::int64) readBigEndian (bytes + 4);
    const auto chunkSize = (juce::int64) readBigEndian (bytes + offset);
    if (chunkSize != byteSize + 4 - offset)
        return false;
    // The stated chunk must lie inside the file.
    if (offset + 4 + chunkSize > size)
        return false;

    const auto* chunk = bytes + offset + 4;
    for (const auto* marker : { "#zip#", "#zipFile#", "<?xml" })
        if (startsWith (chunk, chunkSize, marker))
            return true;

    if (chunkSize < 4)
        return false;
    const auto version = (int) juce::ByteOrder::littleEndianInt (chunk);
    const auto legacySize = (juce::int64) LegacyChunkConverter::getChunkSize (version);
    if (legacySize < 0)
        return false;
    if (chunkSize == legacySize)
        return true;
    return chunkSize == legacySize + 4 && chunkSize >= 8
           && juce::ByteOrder::littleEndianInt (chunk + 4) == juce::ByteOrder::littleEndianInt (chunk);
}
} // namespace FxpFileDetail

juce::MemoryBlock FxpFile::makeHeader (juce::uint32 chunkSize)
{
    using namespace FxpFileDetail;
    juce::MemoryBlock header ((size_t) headerSize, true);
    auto* bytes = static_cast<juce::uint8*> (header.getData());
    std::memcpy (bytes, "CcnK", 4);
    writeBigEndian (bytes + 4, chunkSize + (juce::uint32) (headerSize - 8));
    std::memcpy (bytes + 8, "FBCh", 4);
    writeBigEndian (bytes + 12, 1);
    std::memcpy (bytes + 16, "VRN8", 4);
    const juce::uint8 version[] = { 0, 3, 6, 1 };
    std::memcpy (bytes + 20, version, 4);
    writeBigEndian (bytes + 24, 1);
    writeBigEndian (bytes + 156, chunkSize);
    return header;
}

std::optional<size_t> FxpFile::findChunk (const void* data, size_t size)
{
    if (data == nullptr || size < (size_t) minimumFileSize)
        return std::nullopt;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (const juce::int64 offset : { 156, 56 })
        if (FxpFileDetail::chunkPasses (bytes, (juce::int64) size, offset))
            return (size_t) offset + 4;
    return std::nullopt;
}

juce::MemoryBlock FxpFile::write (const ServiceProvider& provider, int format, juce::int64 timestamp)
{
    auto* transmitter = provider.findService<PluginStateTransmitter> (ServiceDomain::shared);
    auto* live = provider.findService<PluginStateBase> (ServiceDomain::message);
    juce::MemoryBlock document;
    if (transmitter == nullptr || live == nullptr)
        return {};

    const auto previous = transmitter->getFormat();
    transmitter->setFormat ((PluginStateTransmitter::Format) format);
    transmitter->writeLiveState (*live, document, timestamp);
    transmitter->setFormat (previous);
    if (document.isEmpty())
        return {};

    auto file = makeHeader ((juce::uint32) document.getSize());
    file.append (document.getData(), document.getSize());
    return file;
}

juce::Result FxpFile::replaceFile (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return juce::Result::fail ("nothing to write");
    // The temporary file lies beside the target, so that the move is a rename on the same volume.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (out.failedToOpen())
            return out.getStatus();
        if (! out.write (bytes.getData(), bytes.getSize()))
            return juce::Result::fail ("write failed");
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus();
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());
    return juce::Result::ok();
}

void FxpFile::rememberFolder (const ServiceProvider& provider, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    auto* preferences = provider.findService<Preferences> (ServiceDomain::shared);
    if (preferences != nullptr && folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        preferences->setValue (PreferenceKeys::fxpDirectory(), folder.getFullPathName());
}

juce::File FxpFile::getFxpDirectory (const ServiceProvider& provider)
{
    auto* preferences = provider.findService<Preferences> (ServiceDomain::shared);
    return PreferenceKeys::readFxpDirectory (
        preferences != nullptr ? preferences->getValue (PreferenceKeys::fxpDirectory()) : juce::String());
}

juce::File FxpFile::withExtension (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.toLowerCase().endsWith (".fxp"))
        return file;
    return juce::File (path + ".fxp");
}

juce::String FxpFile::proposedFileName (const juce::String& programName)
{
    return (programName == "Init" ? juce::String ("Untitled") : programName) + ".fxp";
}

FxpFile::LoadOutcome FxpFile::load (const ServiceProvider& provider, const juce::File& file)
{
    LoadOutcome outcome;
    auto* transmitter = provider.findService<PluginStateTransmitter> (ServiceDomain::shared);
    if (transmitter == nullptr)
        return outcome;

    // Read with the cap itself, not only a size asked beforehand: the file may grow in between.
    juce::MemoryBlock bytes;
    if (BoundedInput::readFile (file, maximumFileSize, bytes) != BoundedInput::ReadOutcome::ok)
        return outcome;
    outcome.readable = true;

    const auto chunk = findChunk (bytes.getData(), bytes.getSize());
    if (! chunk.has_value() || bytes.getSize() - *chunk > (size_t) std::numeric_limits<int>::max())
    {
        const auto refused = transmitter->damaged();
        transmitter->notifyResult (refused);
        outcome.errors = refused.errors;
        return outcome;
    }
    outcome.accepted = true;

    // Everything after the size field goes to the transmitter, also bytes behind the stated chunk.
    PluginStateTransmitter::Source source;
    source.data = static_cast<const char*> (bytes.getData()) + *chunk;
    source.size = (int) (bytes.getSize() - *chunk);
    source.requester = LoadingRequester::PresetManager;
    auto result = transmitter->loadDocument (source);
    outcome.loaded = transmitter->transmitLoaded (result);
    outcome.errors = result.errors;
    return outcome;
}

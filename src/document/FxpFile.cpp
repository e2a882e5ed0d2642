#include "document/FxpFile.h"

#include "core/BoundedInput.h"
#include "core/Preferences.h"
#include "core/ProductFactoryBase.h"
#include "document/PluginStateTransmitter.h"
#include "document/migration/LegacyChunkConverter.h"
#include "model/PluginStateBase.h"
#include "tables/DocumentKeys.h"
#include "tables/PreferenceKeys.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

/** Where replaceFile writes: the file a chain of symbolic links ends at, and whether it is replaced through a
    temporary file (a regular file or a missing name) or written in place (a device). */
struct Place
{
    enum Kind
    {
        replaced,
        inPlace,
        refused
    };

    bool failed() const { return kind == refused; }

    Kind kind = refused;
    juce::File file;
    juce::Result error = juce::Result::ok();
};

juce::String systemError (int number)
{
    return juce::String (std::strerror (number));
}

Place resolveLinks (const juce::File& target)
{
    Place place;
    auto path = target.getFullPathName();
    // A loop of links ends after as many steps as the system allows before it reports one.
    for (int step = 0; step <= 40; ++step)
    {
        struct stat info{};
        if (::lstat (path.toRawUTF8(), &info) != 0)
        {
            if (errno != ENOENT)
            {
                place.error = juce::Result::fail (systemError (errno));
                return place;
            }
            // A missing name (or a link whose target does not exist yet) gets a new file.
            place.kind = Place::replaced;
            place.file = juce::File (path);
            return place;
        }
        if (S_ISLNK (info.st_mode))
        {
            char buffer[PATH_MAX];
            const auto length = ::readlink (path.toRawUTF8(), buffer, sizeof (buffer) - 1);
            if (length < 0)
            {
                place.error = juce::Result::fail (systemError (errno));
                return place;
            }
            const auto linked = juce::String::fromUTF8 (buffer, (int) length);
            path = juce::File::isAbsolutePath (linked) ? linked
                                                       : juce::File (path).getSiblingFile (linked).getFullPathName();
            continue;
        }
        place.file = juce::File (path);
        if (S_ISREG (info.st_mode))
            place.kind = Place::replaced;
        else if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
            place.kind = Place::inPlace;
        // A pipe is refused rather than written: a write could wait for ever on a reader that never comes or never
        // reads (the editor saves on the message thread), and replacing it would take it from whoever uses it.
        else if (S_ISFIFO (info.st_mode))
            place.error = juce::Result::fail ("it is a pipe, not a file");
        else
            place.error = juce::Result::fail (S_ISDIR (info.st_mode) ? "it is a folder" : "it is not a file");
        return place;
    }
    place.error = juce::Result::fail (systemError (ELOOP));
    return place;
}

/** Writes every byte into a device, which stays in its place; opening it never waits (a line without a carrier). */
juce::Result writeInPlace (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return juce::Result::fail (systemError (errno));
    // Opened without waiting; the bytes themselves are written as a blocking write would.
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t written = 0;
    int failure = 0;
    while (written < bytes.getSize() && failure == 0)
    {
        const auto count = ::write (descriptor, data + written, bytes.getSize() - written);
        if (count > 0)
            written += (size_t) count;
        else if (count == 0)
            failure = EIO;
        else if (errno != EINTR)
            failure = errno;
    }
    if (::close (descriptor) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    return failure == 0 ? juce::Result::ok() : juce::Result::fail (systemError (failure));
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
    const auto place = FxpFileDetail::resolveLinks (target);
    if (place.failed())
        return place.error;
    if (place.kind == FxpFileDetail::Place::inPlace)
        return FxpFileDetail::writeInPlace (place.file, bytes);

    // The temporary file lies beside the file that is replaced (a link's target, not the link), so that the move
    // is a rename on the same volume.
    juce::TemporaryFile temporary (place.file, juce::TemporaryFile::useHiddenFile);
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
        return juce::Result::fail ("cannot replace " + place.file.getFullPathName());
    return juce::Result::ok();
}

juce::Result FxpFile::checkReplaceable (const juce::File& target)
{
    const auto place = FxpFileDetail::resolveLinks (target);
    return place.failed() ? place.error : juce::Result::ok();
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

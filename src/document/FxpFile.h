#pragma once

#include "core/JuceHeaders.h"

#include <optional>

class ServiceProvider;

/** Preset files (".fxp"): a 160-byte header in the fxBank opaque-chunk layout ("CcnK", "FBCh", id "VRN8", version
    3.6.1, one program, 128 zero bytes, the chunk size), followed by one state document. Reading also accepts the
    fxProgram layout (chunk size at offset 56). Both the editor's "Load FXP" / "Save FXP" and the migrate tool go
    through these functions. Thread of the live state's tree (message thread in the editor). */
namespace FxpFile
{
inline constexpr int headerSize = 160;
/** Shorter files are refused. */
inline constexpr int minimumFileSize = 170;
/** Files larger than this are not read: no state document comes near it. */
inline constexpr juce::int64 maximumFileSize = 256 * 1024 * 1024;

/** The header of a chunk of the given size. */
juce::MemoryBlock makeHeader (juce::uint32 chunkSize);

/** Where the chunk of a file starts (the offset after its size field: 160 or 60), or nothing when the sizes do
    not agree or the chunk is of no known kind. Sizes are checked in 64-bit arithmetic: a chunk running past the
    end of the file is refused. */
std::optional<size_t> findChunk (const void* data, size_t size);

/** The whole live state as a preset file: the header and the document in `format` (the transmitter's format
    setting is restored afterwards). The document's time stamp is `timestamp` (milliseconds since 1970). */
juce::MemoryBlock write (const ServiceProvider& provider, int format, juce::int64 timestamp);

/** Writes the bytes through a temporary file beside the target, which replaces the target only when every byte is
    written; a failure keeps the old file. A symbolic link is followed: the file it ends at is replaced (its
    temporary beside it) and the link stays. A device is written in place (a full one fails with the system's
    reason); a pipe, a folder or any other kind of file is refused. Nothing but a regular file is ever replaced. */
juce::Result replaceFile (const juce::File& target, const juce::MemoryBlock& bytes);

/** What replaceFile would refuse at `target` before writing a byte (a pipe, a folder, a name it cannot reach), with
    the same error; ok when it would write there. For a writer whose bytes take long to make. */
juce::Result checkReplaceable (const juce::File& target);

/** The file's parent folder, when it exists, becomes the "FxpDirectory" preference. */
void rememberFolder (const ServiceProvider& provider, const juce::File& file);
/** "FxpDirectory" when it names an existing folder, else the user's documents folder. */
juce::File getFxpDirectory (const ServiceProvider& provider);
/** The path with ".fxp" appended unless it already ends in it (in any case). */
juce::File withExtension (const juce::File& file);
/** The file name proposed by "Save FXP": the program name ("Untitled" for "Init") with ".fxp". */
juce::String proposedFileName (const juce::String& programName);

/** The outcome of reading a preset file. */
struct LoadOutcome
{
    /** The file could be read. */
    bool readable = false;
    /** The bytes passed the checks and went to the transmitter. */
    bool accepted = false;
    /** The transmitter loaded and handed over the state. */
    bool loaded = false;
    /** The errors of a refused or failed load, as the user is shown them. */
    juce::StringArray errors;
};

/** Reads, checks and loads the file through the "PluginStateTransmitter" (requester "PresetManager"), which
    reports the outcome itself. A refused file is reported as a failed load with the error
    `errorPresetFailedToLoadBinaryData`; an unreadable one is only flagged (the caller reports it). */
LoadOutcome load (const ServiceProvider& provider, const juce::File& file);
} // namespace FxpFile

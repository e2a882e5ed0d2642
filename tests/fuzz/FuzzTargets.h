#pragma once

#include "core/JuceHeaders.h"

#include <cstddef>
#include <cstdint>

/** The input surfaces of the product, each as one function that takes any bytes through the product's own code, as a
    user's file, a host or the web service would hand them over. Every function must return for every input without
    a crash, a hang, a leak or undefined behaviour: the libFuzzer programs (tests/fuzz/libfuzzer) call them with
    generated inputs, and the normal suite replays the committed corpora (tests/fuzz/corpus/<name>) through them.
    Message thread of a process with JUCE initialised; one call at a time. */
namespace FuzzTargets
{
/** A state document in any of its four formats through the transmitter's load, and through the migration road (read,
    then upgrade to the current version). */
void state_document (const std::uint8_t* data, std::size_t size);

/** An XML text through the one XML reader of the product (the checks before JUCE's parser, then the parser), and
    the element it gives as a value tree. */
void xml_text (const std::uint8_t* data, std::size_t size);

/** A legacy bank program record or bare program chunk through the transmitter's legacy loader. */
void legacy_bank (const std::uint8_t* data, std::size_t size);

/** A preset file through "Load FXP": written to a file and loaded by its rules. */
void fxp_file (const std::uint8_t* data, std::size_t size);

/** A wave file: parsed as wave JSON, and read as the shared wave clipboard file. */
void wave_json (const std::uint8_t* data, std::size_t size);

/** A texts file: loaded into the product's text catalogue, every text resolved. */
void texts_file (const std::uint8_t* data, std::size_t size);

/** A web service reply body: its envelope parsed, and an accepted payload read as an update message and as a file
    list. */
void web_reply (const std::uint8_t* data, std::size_t size);

/** A library dump reply: imported into the sync copies of a library, and on success swapped in as the live rows. */
void library_dump (const std::uint8_t* data, std::size_t size);

/** A library file kept aside with its write-ahead log (the first four bytes, big-endian, give the length of the file;
    the log is what follows it, none when nothing does): read page by page and carried into a library beside it,
    as a start carries a damaged library. The log's checksums are made again over its frames as they are (unless its
    header's format version is odd), so that a frame the fuzzer changed is read, not dropped with every frame
    after it. */
void kept_library (const std::uint8_t* data, std::size_t size);

/** libFuzzer's own mutation of `size` bytes at `data` (room for `maxSize`): the new size. */
using Mutate = std::size_t (*) (std::uint8_t* data, std::size_t size, std::size_t maxSize);

/** The mutation of a kept-library input by its structure: half of the time, when the input has a log with frames,
    one field of one frame (its page number, the database size it commits, or its page image, by `mutate` in place)
    becomes another; otherwise `mutate` on the whole input. The new size. */
std::size_t
mutateKeptLibrary (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed, Mutate mutate);

/** The names of the targets, as the corpus folders are named. */
inline constexpr const char* names[] = { "state_document", "xml_text",  "legacy_bank",  "fxp_file",    "wave_json",
                                         "texts_file",     "web_reply", "library_dump", "kept_library" };

/** The own presets of the kept-library seeds, whose data files that target's folder holds: the hash of preset `n`
    (0 to 3). */
juce::String keptLibraryPresetHash (int n);

/** The target of a name; nullptr when there is none. */
using Function = void (*) (const std::uint8_t*, std::size_t);
Function find (const char* name);
} // namespace FuzzTargets

#pragma once

#include "core/JuceHeaders.h"

#include <vector>

/** Upgrades program chunks of the earlier product generations (chunk versions 0 to 4 and 10 to 12) step by step to
    the latest layout, version 13, which the legacy bank conversion reads. A chunk starts with its int32 version and
    its 24-byte name; a program record is an int32 version followed by a chunk of that version. The converter trusts
    the declared version: callers check sizes first (getChunkSize). Stateless; any thread. */
namespace LegacyChunkConverter
{
constexpr int latestVersion = 13;

/** The byte size of a chunk of a version, or -1 for a version no chunk uses (5 to 9, negative, above 13). */
int getChunkSize (int version);

/** Writes the chunk of version `version` built from `chunk` (whose version is its own first int32) into
    `destination` (resized to that version's size). False, leaving `destination` alone, for an unknown chunk version
    or a requested version older than the chunk's. */
bool setProgramChunk (const juce::uint8* chunk, std::vector<juce::uint8>& destination, int version);

/** Writes the latest program record (int32 13, then the version-13 chunk) built from a record of any known version.
    False, leaving `destination` alone, for an unknown record version. */
bool upgradeRecord (const juce::uint8* record, std::vector<juce::uint8>& destination);
} // namespace LegacyChunkConverter

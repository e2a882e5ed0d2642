#pragma once

#include "document/DocumentConverterWrapper.h"

/** The legacy program-chunk converter: the layout steps of `LegacyChunkConverter` behind the shared wrapper that
    the product factory hands to the legacy bank loader. Stateless; any thread. */
struct DocumentConverter
{
    static int getChunkSize (int version);
    static bool setProgramChunk (const juce::uint8* chunk, std::vector<juce::uint8>& destination, int version);
    static bool upgradeRecord (const juce::uint8* record, std::vector<juce::uint8>& destination);

    /** The process-wide wrapper (latest version 13, 7,800 parameters, a 24-byte name, 104,540-byte records), built
        on first use and never destroyed before exit. */
    static const AbstractDocumentConverterWrapper& getShared();
};

#pragma once

#include "state/ValueTreeAccessor.h"

class AbstractDocumentConverterWrapper;
class ServiceProvider;

/** One program of a legacy bank, as the legacy conversion reads it: the metadata texts the loader gives it and the
    program record of the latest legacy layout (an int32 version 13, then the 104,536-byte chunk: name, 7,800
    parameters, 39 waves, 9 user waves and the link flags). */
struct LegacyBankState
{
    static constexpr int latestVersion = 13;
    static constexpr size_t chunkSize = 104536;
    static constexpr size_t recordSize = chunkSize + 4;

    juce::String version;
    juce::String productName;
    juce::String productVersion;
    juce::MemoryBlock record;
};

namespace LegacyBank
{
/** Whether bytes may be a legacy program: at least an int32 whose value is not above the latest legacy version. */
bool mayBeLegacy (const void* data, size_t size);

/** Fills `bank.record` from a program record or a bare program chunk of any known legacy layout, upgraded to the
    latest one. Sizes are checked before any read: a record or a chunk is exactly its version's size, a record's own
    version must equal its chunk's, and a record cut short by up to three bytes is refused rather than read as a
    chunk. A program whose parameters, in its own layout, turn no module on and set no band mix level above zero is
    refused whatever its name: it is no program anyone saved. Returns an error text (empty on success). The conversions
   run through `converter` (the shared one when absent). */
juce::String readRecord (const void* data,
                         size_t size,
                         LegacyBankState& bank,
                         const AbstractDocumentConverterWrapper* converter = nullptr);

/** The program name held in the record (up to 24 Latin-1 bytes, ending at the first zero). */
juce::String readProgramName (const LegacyBankState& bank);

/** Builds the version "14" document of a legacy program on the empty "PluginState" root: metadata, the 7,800
    numbered parameters, 39 waves, 9 user waves, LFO and mix links, and the empty lists that version holds. The
    service provider is not used. */
void convertLegacyBank (const LegacyBankState* bank, ValueTreeAccessor& root, ServiceProvider* provider);

/** The version "14" tree of a legacy program, with its "version" written; an invalid tree and an error text when
    the bytes hold no convertible legacy program. */
juce::ValueTree convertToDocument (const void* data, size_t size, juce::String& error);
} // namespace LegacyBank

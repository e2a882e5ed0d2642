#include "document/migration/DocumentConverter.h"

#include "document/migration/LegacyBankState.h"
#include "document/migration/LegacyChunkConverter.h"

int DocumentConverter::getChunkSize (int version)
{
    return LegacyChunkConverter::getChunkSize (version);
}

bool DocumentConverter::setProgramChunk (const juce::uint8* chunk, std::vector<juce::uint8>& destination, int version)
{
    return LegacyChunkConverter::setProgramChunk (chunk, destination, version);
}

bool DocumentConverter::upgradeRecord (const juce::uint8* record, std::vector<juce::uint8>& destination)
{
    return LegacyChunkConverter::upgradeRecord (record, destination);
}

const AbstractDocumentConverterWrapper& DocumentConverter::getShared()
{
    static const DocumentConverterWrapper<DocumentConverter> wrapper (LegacyBankState::latestVersion,
                                                                      7800,
                                                                      24,
                                                                      (std::int64_t) LegacyBankState::recordSize);
    return wrapper;
}

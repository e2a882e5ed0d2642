#pragma once

#include "core/JuceHeaders.h"

#include <cstdint>
#include <vector>

/** The legacy program-chunk converter as the document layer reaches it: the layout facts of the latest legacy
    record and the two conversions. One shared instance lives for the whole process; stateless, any thread.

    A record is an int32 version followed by a chunk of that version; a chunk starts with its own int32 version and
    its 24-byte program name, followed by its parameters. Callers check sizes (`getChunkSize`) before reading. */
class AbstractDocumentConverterWrapper
{
public:
    virtual ~AbstractDocumentConverterWrapper() = default;

    /** The newest chunk version (13), the parameter count of its chunk (7,800), the size of the program-name field
        (24) and the size of a latest record (104,540). */
    virtual int getLatestVersion() const noexcept = 0;
    virtual int getLatestParameterCount() const noexcept = 0;
    virtual std::int64_t getProgramNameSize() const noexcept = 0;
    virtual std::int64_t getLatestRecordSize() const noexcept = 0;

    /** The record's leading int32. */
    virtual int getVersion (const juce::uint8* record) const noexcept = 0;
    /** The program name inside a record's chunk (record + 8), at most `getProgramNameSize` bytes. */
    virtual const juce::uint8* getProgramName (const juce::uint8* record) const noexcept = 0;
    /** The parameter array of a record's chunk (record + 32). */
    virtual const juce::uint8* getParameters (const juce::uint8* record) const noexcept = 0;
    /** The chunk inside a record (record + 4). */
    virtual const juce::uint8* getProgramChunk (const juce::uint8* record) const noexcept = 0;
    /** The chunk bytes of a version; -1 for a version no chunk uses. */
    virtual int getChunkSize (int version) const noexcept = 0;
    /** Converts a chunk to `version` into `destination`; false (destination untouched) for an unknown version. */
    virtual bool
    setProgramChunk (const juce::uint8* chunk, std::vector<juce::uint8>& destination, int version) const = 0;
    /** Converts a record of any known version to the latest record; false (destination untouched) otherwise. */
    virtual bool upgrade (const juce::uint8* record, std::vector<juce::uint8>& destination) const = 0;
};

/** The wrapper around a converter type with static `setProgramChunk`, `upgradeRecord` and `getChunkSize`. */
template <class Converter>
class DocumentConverterWrapper final : public AbstractDocumentConverterWrapper
{
public:
    DocumentConverterWrapper (int latestVersion,
                              int latestParameterCount,
                              std::int64_t programNameSize,
                              std::int64_t latestRecordSize)
        : m_latestVersion (latestVersion)
        , m_latestParameterCount (latestParameterCount)
        , m_programNameSize (programNameSize)
        , m_latestRecordSize (latestRecordSize)
    {
    }

    int getLatestVersion() const noexcept override { return m_latestVersion; }
    int getLatestParameterCount() const noexcept override { return m_latestParameterCount; }
    std::int64_t getProgramNameSize() const noexcept override { return m_programNameSize; }
    std::int64_t getLatestRecordSize() const noexcept override { return m_latestRecordSize; }

    int getVersion (const juce::uint8* record) const noexcept override
    {
        return (int) juce::ByteOrder::littleEndianInt (record);
    }
    const juce::uint8* getProgramName (const juce::uint8* record) const noexcept override { return record + 8; }
    const juce::uint8* getParameters (const juce::uint8* record) const noexcept override { return record + 32; }
    const juce::uint8* getProgramChunk (const juce::uint8* record) const noexcept override { return record + 4; }
    int getChunkSize (int version) const noexcept override { return Converter::getChunkSize (version); }

    bool setProgramChunk (const juce::uint8* chunk, std::vector<juce::uint8>& destination, int version) const override
    {
        return Converter::setProgramChunk (chunk, destination, version);
    }

    bool upgrade (const juce::uint8* record, std::vector<juce::uint8>& destination) const override
    {
        return Converter::upgradeRecord (record, destination);
    }

private:
    int m_latestVersion;
    int m_latestParameterCount;
    std::int64_t m_programNameSize;
    std::int64_t m_latestRecordSize;
};

#include "document/migration/LegacyChunkConverter.h"
#include "document/migration/LegacyBankState.h"
#include "support/document/RootDocumentRoad.h"
#include "wave/FactoryWaveResources.h"
#include "wave/WaveStateModel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct LegacyTestChunk
{
    explicit LegacyTestChunk (int version)
        : bytes ((size_t) LegacyChunkConverter::getChunkSize (version), 0)
    {
        setInt (0, version);
        std::memcpy (bytes.data() + 4, "Lead", 4);
    }

    void setInt (size_t at, juce::int32 v) { std::memcpy (bytes.data() + at, &v, 4); }
    void setFloat (size_t at, float v) { std::memcpy (bytes.data() + at, &v, 4); }
    void setParameter (int n, float v) { setFloat (28 + 4 * (size_t) n, v); }

    std::vector<juce::uint8> bytes;
};

struct LegacyTestLatest
{
    std::vector<juce::uint8> bytes;

    juce::int32 getInt (size_t at) const
    {
        juce::int32 v;
        std::memcpy (&v, bytes.data() + at, 4);
        return v;
    }
    float getFloat (size_t at) const
    {
        float v;
        std::memcpy (&v, bytes.data() + at, 4);
        return v;
    }
    float parameter (int n) const { return getFloat (28 + 4 * (size_t) n); }
    size_t wave (int w) const { return 31228 + 1600 * (size_t) w; }
    size_t userWave (int u) const { return 93628 + 1204 * (size_t) u; }
};

LegacyTestLatest toLegacyTestLatest (const LegacyTestChunk& chunk)
{
    LegacyTestLatest latest;
    EXPECT_TRUE (LegacyChunkConverter::setProgramChunk (chunk.bytes.data(), latest.bytes, 13));
    EXPECT_EQ (latest.bytes.size(), 104536u);
    return latest;
}
} // namespace

TEST (LegacyChunkConverter, SizesAndUnknownVersions)
{
    EXPECT_EQ (LegacyChunkConverter::getChunkSize (9), -1);
    EXPECT_EQ (LegacyChunkConverter::getChunkSize (11), 71660);
    LegacyTestChunk unknown (13);
    unknown.setInt (0, 7);
    std::vector<juce::uint8> destination{ 1, 2, 3 };
    EXPECT_FALSE (LegacyChunkConverter::setProgramChunk (unknown.bytes.data(), destination, 13));
    EXPECT_EQ (destination.size(), 3u);

    LegacyTestChunk latest (13);
    latest.setParameter (5, 0.25f);
    std::vector<juce::uint8> copy;
    ASSERT_TRUE (LegacyChunkConverter::setProgramChunk (latest.bytes.data(), copy, 13));
    EXPECT_EQ (copy, latest.bytes);
}

TEST (LegacyChunkConverter, FirstGenerationWavePointsAreRescaled)
{
    LegacyTestChunk chunk (0);
    // Wave 0, point 0 (region A) and point 20 (region B's first).
    chunk.setFloat (524, 1.0f);
    chunk.setFloat (528, 0.0f);
    chunk.setFloat (532, 1.0f);
    chunk.setFloat (1724, 0.5f);
    chunk.setFloat (1728, 1.0f);
    chunk.setFloat (1732, 0.5f);
    const auto latest = toLegacyTestLatest (chunk);
    // Version-0 wave 0 became version-2 wave 1, which survives into version 13 as wave 1.
    const auto wave = latest.wave (1);
    EXPECT_EQ (latest.getInt (wave), 8191);
    EXPECT_EQ (latest.getFloat (wave + 4), -1.0f);
    EXPECT_EQ (latest.getInt (wave + 8), 3);
    EXPECT_EQ (latest.getInt (wave + 16 * 20), 4096);
    EXPECT_EQ (latest.getFloat (wave + 16 * 20 + 4), 1.0f);
    EXPECT_EQ (latest.getInt (wave + 16 * 20 + 8), 2);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (latest.bytes.data()) + 4), "Lead");
}

TEST (LegacyChunkConverter, Version12ChoicesTargetsScalesAndSelections)
{
    LegacyTestChunk chunk (12);
    const auto userTarget = [] (int u) { return 60764 + 1204 * (size_t) u + 1200; };
    const int targets[] = { 5, 6, 7, 8, 11, -1 };
    for (int u = 0; u < 6; ++u)
        chunk.setInt (userTarget (u), targets[u]);
    chunk.setParameter (256 + 15, 1.0f);                // 18 steps, last
    chunk.setParameter (256 + 19, 0.2f);                // 18 steps, step 3
    chunk.setParameter (256 + 4, 1.0f);                 // frequency, kept
    chunk.setParameter (256 + 6, 0.999f);               // frequency, rescaled
    chunk.setParameter (273, 10.0f / 110.0f + 0.0001f); // row 1: factory entry 0, "flat_top"
    chunk.setParameter (277, 1.0f / 110.0f + 0.0001f);  // row 2: user wave 0
    chunk.setParameter (281, 1.0f);                     // row 3: past the group: cleared
    chunk.setInt (60764, 77);                           // user wave 0, point 0
    chunk.setFloat (60764 + 4, 0.25f);
    chunk.setInt (60764 + 8, 2);
    chunk.setInt (14364 + 2 * 1600 + 8, 3); // old wave 2 has a point before row 3 clears it
    const auto latest = toLegacyTestLatest (chunk);

    const int renumbered[] = { 5, 7, 10, 12, 15, -1 };
    for (int u = 0; u < 6; ++u)
        EXPECT_EQ (latest.getInt (latest.userWave (u) + 1200), renumbered[u]) << u;
    EXPECT_EQ (latest.parameter (600 + 15), 1.0f);
    EXPECT_FLOAT_EQ (latest.parameter (600 + 19), 4.0f / 23.0f);
    EXPECT_EQ (latest.parameter (600 + 4), 1.0f);
    EXPECT_NEAR (latest.parameter (600 + 6), 0.9770f, 1.0e-4f);

    EXPECT_GT (latest.getInt (latest.wave (0) + 8), 0); // a flat line at the top has points
    EXPECT_EQ (latest.getFloat (latest.wave (0) + 4), 1.0f);
    EXPECT_EQ (latest.getInt (latest.wave (1)), 77);
    EXPECT_EQ (latest.getFloat (latest.wave (1) + 4), 0.25f);
    EXPECT_EQ (latest.getInt (latest.wave (1) + 8), 2);
    EXPECT_EQ (latest.getInt (latest.wave (2) + 8), 0);
}

TEST (LegacyChunkConverter, RecordsOfEveryGenerationLoadAsCurrentStates)
{
    for (int version : { 0, 1, 2, 3, 4, 10, 11, 12 })
    {
        SCOPED_TRACE (version);
        LegacyTestChunk chunk (version);
        chunk.setParameter (14, 0.75f);
        // A program that plays: its first module on (the first generations keep the switch at 40).
        chunk.setParameter (version <= 1 ? 40 : 256, 1.0f);
        juce::MemoryBlock record (4, true);
        juce::int32 v = version;
        std::memcpy (record.getData(), &v, 4);
        record.append (chunk.bytes.data(), chunk.bytes.size());

        for (const auto* bytes : std::initializer_list<const juce::MemoryBlock*>{ &record })
        {
            RootDocumentRoad road;
            const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (*bytes));
            ASSERT_TRUE (result.success) << result.errors.joinIntoString ("; ");
            EXPECT_EQ (static_cast<PluginState&> (*result.state).metaData.programName.getValue(), "Lead");
        }
        RootDocumentRoad road;
        const juce::MemoryBlock bare (chunk.bytes.data(), chunk.bytes.size());
        EXPECT_TRUE (road.transmitter->loadDocument (RootDocumentRoad::sourceOf (bare)).success);
    }
}

/** Legacy sources cut short, given another version or with damaged bytes load or fail with an error, never crash. */
TEST (LegacyChunkConverter, MutatedLegacySourcesLoadOrFailWithAnError)
{
    juce::Random random (13);
    const int versions[] = { -3, 0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13 };
    for (int i = 0; i < 60; ++i)
    {
        const auto version = versions[random.nextInt ((int) std::size (versions))];
        LegacyTestChunk chunk (LegacyChunkConverter::getChunkSize (version) > 0 ? version : 13);
        chunk.setInt (0, version);
        for (int k = random.nextInt (40); --k >= 0;)
            chunk.bytes[(size_t) random.nextInt ((int) chunk.bytes.size())] = (juce::uint8) random.nextInt (256);
        juce::MemoryBlock bytes (chunk.bytes.data(), chunk.bytes.size());
        if (random.nextBool())
            bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize()) + 1);
        if (random.nextBool())
        {
            juce::MemoryBlock record (4, true);
            record.copyFrom (&version, 0, 4);
            record.append (bytes.getData(), bytes.getSize());
            bytes = record;
        }

        SCOPED_TRACE (juce::String (version) + " case " + juce::String (i));
        RootDocumentRoad road;
        const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (bytes));
        if (! result.success)
            EXPECT_FALSE (result.errors.isEmpty());
    }
}

TEST (LegacyChunkConverter, Version12FactorySelectionsCopyTheEmbeddedWaves)
{
    // Selections into the filter group name the factory waves by their legacy order; entries 22 and 29 are the
    // "velmor" waves.
    struct Case
    {
        int entry;
        const BinaryObject* resource;
    };
    const Case cases[]{ { 22, &FactoryWaveResources::filter_velmor_1 },
                        { 29, &FactoryWaveResources::filter_velmor_0 },
                        { 13, &FactoryWaveResources::filter_rhythm_1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        LegacyTestChunk chunk (12);
        chunk.setParameter (789, (float) (c.entry + 10) / 110.0f + 0.0001f); // row of new wave 7
        const auto latest = toLegacyTestLatest (chunk);

        const auto model = WaveStateModel::fromJsonText (juce::String::fromUTF8 (c.resource->data, c.resource->size));
        ASSERT_NE (model, nullptr);
        const auto points = model->getPointValues();
        ASSERT_FALSE (points.empty());
        const auto wave = latest.wave (7);
        for (size_t i = 0; i < std::min (points.size(), (size_t) 100); ++i)
        {
            EXPECT_EQ (latest.getInt (wave + 16 * i), points[i].x) << i;
            EXPECT_EQ (latest.getFloat (wave + 16 * i + 4), points[i].y) << i;
            EXPECT_EQ (latest.getInt (wave + 16 * i + 8), points[i].factor) << i;
        }
    }
}

TEST (LegacyChunkConverter, NamesAndUserWaveBlocksOfOlderGenerations)
{
    // A name filling all 24 bytes keeps its first 23 characters.
    LegacyTestChunk longName (12);
    std::memset (longName.bytes.data() + 4, 'A', 24);
    const auto latest = toLegacyTestLatest (longName);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (latest.bytes.data()) + 4), std::string (23, 'A'));

    // The first generation had ten user waves; the last two do not survive, and the ninth comes back empty.
    LegacyTestChunk first (1);
    for (size_t u : { (size_t) 7, (size_t) 8 })
    {
        const auto block = 2924 + 484 * u;
        first.setInt (block, 500);          // x of point 0
        first.setFloat (block + 160, 0.5f); // y of point 0
        first.setInt (block + 320, 2);      // factor of point 0
        first.setInt (block + 480, 3);      // target
    }
    const auto upgraded = toLegacyTestLatest (first);
    EXPECT_EQ (upgraded.getInt (upgraded.userWave (7)), 500);
    EXPECT_EQ (upgraded.getInt (upgraded.userWave (7) + 8), 2);
    EXPECT_EQ (upgraded.getInt (upgraded.userWave (8)), 0);
    EXPECT_EQ (upgraded.getInt (upgraded.userWave (8) + 8), 0);
    EXPECT_EQ (upgraded.getInt (upgraded.userWave (8) + 1200), -1);
}

TEST (LegacyChunkConverter, AVersion4RecordClearsTheSwitchesThatAChunkConversionKeeps)
{
    // Block 1, index 33 of the 256-parameter layout: cleared when a record passes version 10 as its target.
    LegacyTestChunk chunk (4);
    chunk.setParameter (256 + 33, 0.5f);
    chunk.setParameter (256 + 34, 0.25f);

    std::vector<juce::uint8> record (4, 0);
    record[0] = 4;
    record.insert (record.end(), chunk.bytes.begin(), chunk.bytes.end());
    std::vector<juce::uint8> upgradedRecord;
    ASSERT_TRUE (LegacyChunkConverter::upgradeRecord (record.data(), upgradedRecord));
    ASSERT_EQ (upgradedRecord.size(), 104540u);
    LegacyTestLatest byRecord{ { upgradedRecord.begin() + 4, upgradedRecord.end() } };
    EXPECT_EQ (byRecord.getInt (0), 13);
    EXPECT_EQ (byRecord.parameter (600 + 33), 0.0f);
    EXPECT_EQ (byRecord.parameter (600 + 34), 0.25f);

    const auto byChunk = toLegacyTestLatest (chunk);
    EXPECT_EQ (byChunk.parameter (600 + 33), 0.5f);
    EXPECT_EQ (byChunk.parameter (600 + 34), 0.25f);
}

TEST (LegacyBankStateLoader, TheLeadingNumberClaimsTheBytesAndTheCallersNameWins)
{
    struct Claim
    {
        juce::int32 leading;
        const char* error;
    };
    // Neither is a program: both are told as damaged.
    for (auto c :
         { Claim{ 200, "<errorPresetFailedToLoadBinaryData>" }, Claim{ -5, "<errorPresetFailedToLoadBinaryData>" } })
    {
        LegacyTestChunk chunk (13);
        chunk.setInt (0, c.leading);
        const juce::MemoryBlock bytes (chunk.bytes.data(), chunk.bytes.size());
        RootDocumentRoad road;
        const auto result = road.transmitter->loadDocument (RootDocumentRoad::sourceOf (bytes));
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.errors, juce::StringArray (c.error)) << c.leading;
    }

    // The chunk's name is Latin-1; a name given by the caller takes its place.
    LegacyTestChunk named (13);
    named.setParameter (600, 1.0f); // its first module on: a program that plays
    const juce::uint8 cafe[] = { 'C', 'a', 'f', 0xE9, 0 };
    std::memcpy (named.bytes.data() + 4, cafe, sizeof (cafe));
    const juce::MemoryBlock bytes (named.bytes.data(), named.bytes.size());
    for (const juce::String& given : { juce::String(), juce::String ("Mine") })
    {
        RootDocumentRoad road;
        auto source = RootDocumentRoad::sourceOf (bytes);
        source.name = given;
        const auto result = road.transmitter->loadDocument (source);
        ASSERT_TRUE (result.success) << result.errors.joinIntoString ("; ");
        EXPECT_EQ (static_cast<PluginState&> (*result.state).metaData.programName.getValue(),
                   given.isNotEmpty() ? given : juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    }
}

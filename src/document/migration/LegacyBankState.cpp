#include "document/migration/LegacyBankState.h"

#include "document/migration/DocumentConverter.h"

#include "document/migration/LegacyChunkConverter.h"
#include "tables/StateIdentifiers.h"

#include <algorithm>
#include <cstring>

namespace LegacyBank
{
namespace
{
constexpr size_t legacyParametersOffset = 32;
constexpr int legacyNumParameters = 7800;
constexpr size_t legacyWavesOffset = 31232;
constexpr int legacyNumWaves = 39;
constexpr size_t legacyWaveSize = 1600;
constexpr size_t legacyUserWavesOffset = 93632;
constexpr int legacyNumUserWaves = 9;
constexpr size_t legacyUserWaveSize = 1204;
constexpr size_t legacyLfoLinksOffset = 104468;
constexpr int legacyNumLfoLinks = 13;
constexpr size_t legacyMixLinksOffset = 104507;
constexpr int legacyNumMixLinks = 10;
constexpr size_t legacyNameOffset = 8;
constexpr size_t legacyNameSize = 24;
constexpr int legacyPointsPerWave = 100;
/** A chunk's name, and the parameters every chunk layout holds (the first generation's 124), after it. */
constexpr size_t chunkNameOffset = 4;
constexpr size_t firstParametersOffset = 28;
constexpr size_t firstParametersSize = 124 * 4;

juce::int32 readLegacyInt (const juce::uint8* at)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (at);
}

float readLegacyFloat (const juce::uint8* at)
{
    const auto bits = juce::ByteOrder::littleEndianInt (at);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::ValueTree makeLegacyPoints (const juce::uint8* records, size_t stride)
{
    juce::ValueTree points (StateIdentifiers::enumerationType);
    points.setProperty (StateIdentifiers::id, "points", nullptr);
    for (int p = 0; p < legacyPointsPerWave; ++p)
    {
        const auto* record = records + stride * (size_t) p;
        const auto factor = readLegacyInt (record + 8);
        if (factor > 0)
            points.appendChild (makePointTree (readLegacyInt (record), factor, readLegacyFloat (record + 4)), nullptr);
    }
    return points;
}

juce::ValueTree makeUserWaveTree (const juce::uint8* record)
{
    return makeIdValueTreeWithChildren (
        "WaveUserStateModel",
        {},
        { makeIdValueTreeWithChildren ("WaveStateModel", "waveStateModel", { makeLegacyPoints (record, 12) }),
          makeIdValueTree (StateIdentifiers::intType, "targetWave", (int) readLegacyInt (record + 1200)) });
}

juce::ValueTree makeLegacyList (const char* id)
{
    juce::ValueTree list (StateIdentifiers::enumerationType);
    list.setProperty (StateIdentifiers::id, id, nullptr);
    return list;
}

juce::ValueTree makeLegacyLinks (const char* id, const juce::uint8* flags, int count)
{
    auto list = makeLegacyList (id);
    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree links (StateIdentifiers::enumerationType);
        for (int k = 0; k < 3; ++k)
            links.appendChild (makeIdValueTree (StateIdentifiers::boolType, {}, flags[3 * i + k] != 0), nullptr);
        list.appendChild (links, nullptr);
    }
    return list;
}
} // namespace

bool mayBeLegacy (const void* data, size_t size)
{
    return data != nullptr && size >= 4
           && readLegacyInt (static_cast<const juce::uint8*> (data)) <= LegacyBankState::latestVersion;
}

juce::String
readRecord (const void* data, size_t size, LegacyBankState& bank, const AbstractDocumentConverterWrapper* converter)
{
    const auto& legacy = converter != nullptr ? *converter : DocumentConverter::getShared();
    if (! mayBeLegacy (data, size))
        return "No legacy document.";

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto version = readLegacyInt (bytes);
    const auto chunkSize = legacy.getChunkSize (version);
    if (chunkSize < 0)
        return "Legacy document version " + juce::String (version) + " is not supported.";

    // Zero bytes read as a version-0 program without a name whose every module is off: what a host hands over for a
    // chunk it never wrote, or a file of zeros, not a program anyone saved.
    const auto used = juce::jmin (size, (size_t) chunkSize + 4);
    if (std::all_of (bytes, bytes + used, [] (juce::uint8 b) { return b == 0; }))
        return "Legacy document holds nothing but zero bytes.";

    // A record is the version followed by a chunk that starts with the same version; a bare chunk starts with its
    // own version directly. Each is exactly its version's size: a host hands over the chunk the program wrote, and
    // bytes beyond it (a file of zeros, a chunk that lost its start) are no program. Sizes are checked before
    // anything is read past the version.
    const bool isRecord = size == (size_t) chunkSize + 4;
    if (! isRecord && size != (size_t) chunkSize)
    {
        if (size > (size_t) chunkSize && size < (size_t) chunkSize + 4 && readLegacyInt (bytes + 4) == version)
            // One to three bytes longer than a chunk and carrying the version twice: a record that lost its end.
            return "Legacy document is truncated.";
        return size < (size_t) chunkSize ? "Legacy document is truncated." : "Legacy document is longer than a program.";
    }
    if (isRecord && readLegacyInt (bytes + 4) != version)
        return "Legacy document is damaged.";

    // A program anyone saved has a name or sets its first parameters (the master section and the first module, which
    // every generation holds). Zero bytes in both, whatever else is set, read as a program without a name whose every
    // module is off and whose output is silent: what a host hands over for a chunk it never wrote, not a program.
    const auto* chunk = bytes + (isRecord ? 4 : 0);
    const auto isZero = [] (juce::uint8 b) { return b == 0; };
    if (isZero (chunk[chunkNameOffset])
        && std::all_of (chunk + firstParametersOffset, chunk + firstParametersOffset + firstParametersSize, isZero))
        return "Legacy document holds neither a name nor parameter values.";

    std::vector<juce::uint8> record;
    if (isRecord)
    {
        if (! legacy.upgrade (bytes, record))
            return "Legacy document cannot be converted.";
    }
    else
    {
        std::vector<juce::uint8> latest;
        if (! legacy.setProgramChunk (bytes, latest, legacy.getLatestVersion()))
            return "Legacy document cannot be converted.";
        record.assign (4, 0);
        record[0] = (juce::uint8) LegacyBankState::latestVersion;
        record.insert (record.end(), latest.begin(), latest.end());
    }

    if (record.size() != LegacyBankState::recordSize)
        return "Legacy document cannot be converted.";
    bank.record.replaceAll (record.data(), record.size());
    return {};
}

juce::String readProgramName (const LegacyBankState& bank)
{
    if (bank.record.getSize() < legacyNameOffset + legacyNameSize)
        return {};
    const auto* name = static_cast<const juce::uint8*> (bank.record.getData()) + legacyNameOffset;
    juce::String text;
    for (size_t i = 0; i < legacyNameSize && name[i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) name[i]);
    return text;
}

void convertLegacyBank (const LegacyBankState* bank, ValueTreeAccessor& root, ServiceProvider*)
{
    using namespace StateIdentifiers;
    if (bank == nullptr || bank->record.getSize() < LegacyBankState::recordSize || root.isNull())
        return;
    const auto* record = static_cast<const juce::uint8*> (bank->record.getData());

    auto metaData =
        makeIdValueTreeWithChildren ("PluginStateMetaData",
                                     "metaData",
                                     { makeIdValueTree (stringType, "version", bank->version),
                                       makeIdValueTree (stringType, "productName", bank->productName),
                                       makeIdValueTree (stringType, "productVersion", bank->productVersion) });

    auto parameters = makeLegacyList ("parameters");
    for (int n = 0; n < legacyNumParameters; ++n)
        parameters.appendChild (
            makeIdValueTree (floatType,
                             {},
                             (double) readLegacyFloat (record + legacyParametersOffset + 4 * (size_t) n)),
            nullptr);

    auto waves = makeLegacyList ("waves");
    for (int w = 0; w < legacyNumWaves; ++w)
        waves.appendChild (makeIdValueTreeWithChildren (
                               "WaveStateModel",
                               {},
                               { makeLegacyPoints (record + legacyWavesOffset + legacyWaveSize * (size_t) w, 16) }),
                           nullptr);

    auto userWaves = makeLegacyList ("userWaves");
    for (int u = 0; u < legacyNumUserWaves; ++u)
        userWaves.appendChild (makeUserWaveTree (record + legacyUserWavesOffset + legacyUserWaveSize * (size_t) u),
                               nullptr);

    auto groups = makeLegacyList ("selectedWaveGroups");
    for (int i = 0; i < 10; ++i)
        groups.appendChild (makeIdValueTree (intType, {}, 0), nullptr);

    auto noises = makeLegacyList ("noises");
    auto reverbs = makeLegacyList ("reverbs");
    for (int i = 0; i < 3; ++i)
    {
        noises.appendChild (
            makeIdValueTreeWithChildren ("Noise", {}, { makeIdValueTree (stringType, "noiseFile", juce::String()) }),
            nullptr);
        reverbs.appendChild (
            makeIdValueTreeWithChildren ("Reverb", {}, { makeIdValueTree (stringType, "reverbFile", juce::String()) }),
            nullptr);
    }

    for (const auto& child : { metaData,
                               parameters,
                               waves,
                               userWaves,
                               makeLegacyLinks ("linkLfos", record + legacyLfoLinksOffset, legacyNumLfoLinks),
                               makeLegacyLinks ("linkMixes", record + legacyMixLinksOffset, legacyNumMixLinks),
                               groups,
                               noises,
                               reverbs })
        root.appendChild (child);
}

juce::ValueTree convertToDocument (const void* data, size_t size, juce::String& error)
{
    LegacyBankState bank;
    error = readRecord (data, size, bank);
    if (error.isNotEmpty())
        return {};
    bank.version = "legacy " + juce::String (LegacyBankState::latestVersion);
    bank.productVersion = "legacy";
    juce::ValueTree tree (StateIdentifiers::pluginState);
    ValueTreeAccessor accessor (tree, nullptr);
    convertLegacyBank (&bank, accessor, nullptr);
    tree.setProperty (StateIdentifiers::version, "14", nullptr);
    return tree;
}
} // namespace LegacyBank

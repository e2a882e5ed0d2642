#include "document/migration/LegacyBankState.h"

#include "document/migration/DocumentConverter.h"

#include "document/migration/LegacyChunkConverter.h"
#include "document/migration/ParameterAccessor.h"
#include "engine/ParameterQuantification.h"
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
/** The parameters of a chunk, in every layout, start after its version and name. */
constexpr size_t chunkParametersOffset = 28;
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

/** Whether a program chunk plays anything, read in its own version's layout: a module that is on (its three-way
    switch at its last step) or a band mix level above zero. From version 2 on each module has a block of parameters
    (256 up to version 12, 600 in version 13) with its switch first and its three bands' mix levels at 78 to 80; the
    first generations (versions 0 and 1) hold four modules' switches at 40 to 43 and one mix level for all of them at
    36. */
bool playsAnything (const juce::uint8* chunk, int version)
{
    const auto parameter = [chunk] (int n) { return readLegacyFloat (chunk + chunkParametersOffset + 4 * (size_t) n); };
    const auto isOn = [&parameter] (int n)
    { return ParameterQuantification::Legacy::getInstance().valueToStep (3, parameter (n)) == 2; };
    const auto isAboveZero = [&parameter] (int n) { return parameter (n) > 0.0f; };

    if (version <= 1)
        return isOn (40) || isOn (41) || isOn (42) || isOn (43) || isAboveZero (36);
    const int blockSize = version == LegacyBankState::latestVersion ? 600 : 256;
    const int numParameters = version == LegacyBankState::latestVersion ? legacyNumParameters : 3584;
    for (int block = blockSize; block + 80 < numParameters; block += blockSize)
        if (isOn (block) || isAboveZero (block + 78) || isAboveZero (block + 79) || isAboveZero (block + 80))
            return true;
    return false;
}

/** Brings every parameter of a record in the latest layout within its normalised range
    (`ParameterAccessor::withinRange`): a stored value far outside it (1.7e38 from a top byte of 0x7f, or not a
    number) would otherwise reach every reader of the converted document, the migrate tool's output among them, as it
    was, while the plug-in's states play it at the end of their range. */
void bringParametersWithinRange (juce::uint8* record)
{
    for (int n = 0; n < legacyNumParameters; ++n)
    {
        auto* at = record + legacyParametersOffset + 4 * (size_t) n;
        const auto value = readLegacyFloat (at);
        const auto within = ParameterAccessor::withinRange (value);
        if (std::memcmp (&within, &value, sizeof (value)) == 0)
            continue;
        juce::uint32 bits;
        std::memcpy (&bits, &within, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (at, &bits, sizeof (bits));
    }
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
        return size < (size_t) chunkSize ? "Legacy document is truncated."
                                         : "Legacy document is longer than a program.";
    }
    if (isRecord && readLegacyInt (bytes + 4) != version)
        return "Legacy document is damaged.";

    // A program anyone saved plays something. One with no module on and every band's mix at zero plays nothing,
    // whatever name or stray bytes it holds: what a host hands over for a chunk it never wrote, or zeros with a few
    // bytes set, not a program. Its whole parameter block decides, as saved (the conversion to the latest layout sets
    // some mix levels of its own).
    if (! playsAnything (bytes + (isRecord ? 4 : 0), version))
        return "Legacy document holds no module that is on and no mix level above zero.";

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
    bringParametersWithinRange (record.data());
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

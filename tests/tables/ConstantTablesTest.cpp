// Each test dumps one group of shared constants and compares it, texts byte for byte and numbers bit for bit, with
// the values the rest of the system and stored documents rely on.

#include "dsp/InterpolationKernels.h"
#include "engine/DawParameterHandler.h"
#include "engine/ImpulseResponseSource.h"
#include "engine/KestrelonFilePathProvider.h"
#include "engine/NoiseDefinitionLoader.h"
#include "model/FlexerCatalogue.h"
#include "model/MidiState.h"
#include "model/NoiseFlexerState.h"
#include "model/ReverbFlexerState.h"
#include "model/ShiftFlexerState.h"
#include "state/ValueTexts.h"
#include "state/ValueTreeCodec.h"
#include "tables/DocumentKeys.h"
#include "tables/FilePathProviderIds.h"
#include "tables/NameTables.h"
#include "tables/OversamplingTables.h"
#include "tables/ProductIdentity.h"
#include "tables/SharedConstants.h"
#include "tables/StateIdentifiers.h"
#include "tables/WaveIdentifiers.h"
#include "ui/kit/UiKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

std::uint64_t bitsOf (double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

/** The rows of a value-name list as "value name" lines. */
juce::StringArray dump (const NameTables::ValueNameList& list)
{
    juce::StringArray rows;
    for (const auto& row : list)
        rows.add (juce::String (row.value) + " " + row.name);
    return rows;
}

juce::StringArray rows (std::initializer_list<const char*> names)
{
    juce::StringArray result;
    int value = 0;
    for (const auto* name : names)
        result.add (juce::String (value++) + " " + juce::String::fromUTF8 (name));
    return result;
}
} // namespace

TEST (ConstantTables, StateTreeTypeTagsAndTheLegacyParameterKey)
{
    const std::pair<const juce::Identifier*, const char*> tags[]{
        { &StateIdentifiers::id, "id" },
        { &StateIdentifiers::value, "value" },
        { &StateIdentifiers::empty, "empty" },
        { &StateIdentifiers::boolType, "bool" },
        { &StateIdentifiers::enumerationType, "enumeration" },
        { &StateIdentifiers::intType, "int" },
        { &StateIdentifiers::floatType, "float" },
        { &StateIdentifiers::stringType, "string" },
        { &StateIdentifiers::version, "version" },
        { &StateIdentifiers::pluginState, "PluginState" },
    };
    for (const auto& [tag, text] : tags)
    {
        EXPECT_EQ (tag->toString(), text);
        // Pooled: the same identifier wherever it is made.
        EXPECT_EQ (tag->getCharPointer().getAddress(), juce::Identifier (text).getCharPointer().getAddress());
    }
    EXPECT_EQ (StateIdentifiers::parameters, "parameters");
}

TEST (ConstantTables, ProductIdentity)
{
    EXPECT_EQ (ProductIdentity::getProductName(), "Kestrelon3");
    EXPECT_EQ (ProductIdentity::getVersion(), "3.6.1");

    const auto& bundle = ProductIdentity::getBundleIdentifier();
    EXPECT_EQ (bundle.length(), 23);
    EXPECT_EQ (juce::StringArray::fromTokens (bundle, ".", "").size(), 3) << "reverse-domain";

    const auto update = ProductIdentity::getUpdateCheckAddress();
    EXPECT_TRUE (update.contains ("?product=" + ProductIdentity::getShortCode() + "&version="));
    EXPECT_TRUE (update.endsWith ("&version=3.6.1"));
    EXPECT_TRUE (ProductIdentity::getTutorialsAddress().startsWith ("http"));

    EXPECT_EQ (ProductIdentity::getDefaultPresetKey(), "d2c454b00ad3c16bb6608238ae7d0dc9");
    EXPECT_TRUE (ProductIdentity::getDefaultPresetKey().containsOnly ("0123456789abcdef"));
}

TEST (ConstantTables, BandNoteAndValueNamesAndFavouriteWaveFiles)
{
    EXPECT_EQ (NameTables::getBandNames(), (juce::StringArray{ "Low", "Mid", "High" }));
    EXPECT_EQ (NameTables::getNoteNames(),
               (juce::StringArray{ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }));

    EXPECT_EQ (dump (NameTables::getTimeStepModeNames()), rows ({ "Smooth", "Instant" }));
    EXPECT_EQ (dump (NameTables::getTimeMaxOffsetNames()),
               rows ({ "As LFO Length", "1 Bar", "2 Bars", "4 Bars", "8 Bars", "5ms", "20ms", "40ms" }));
    EXPECT_EQ (dump (NameTables::getDelayTimeCenterNames()),
               rows ({ "1/128", "1/64", "1/32",  "1/16t", "1/16", "2/16t", "2/16", "3/16", "4/16t", "4/16",
                       "5/16",  "1/4d", "8/16t", "8/16",  "4/4t", "4/4",   "6/4",  "8/4t", "8/4",   "16/4" }));
    EXPECT_EQ (dump (NameTables::getDriveStyleNames()),
               rows ({ "Soft Clip",
                       "Smooth Clip",
                       "Hard Clip",
                       "Soft Square",
                       "Hard Square",
                       "Soft Rectify",
                       "Hard Rectify",
                       "Skew Fold",
                       "Sine Fold",
                       "Triangle Fold",
                       "Saw Fold",
                       "Extreme Fold" }));

    const auto& files = WaveIdentifiers::getFavoriteWaveFileNames();
    for (size_t k = 0; k < files.size(); ++k)
        EXPECT_EQ (files[k], "Wave" + juce::String ((int) k + 1) + ".json");
}

TEST (ConstantTables, MidiSettingsNamesAndDocumentKeys)
{
    // The MIDI settings as the state document writes them: type "MidiState", members "inChannel" and "inDevice".
    MidiState midi;
    ValueTreeTranscoderSettings settings;
    const auto tree = ValueTreeEncoder (settings).encode (midi);
    EXPECT_EQ (tree.getType().toString(), "MidiState");
    juce::StringArray members;
    for (const auto& child : tree)
        members.add (child[StateIdentifiers::id].toString());
    members.sort (false);
    EXPECT_EQ (members, (juce::StringArray{ "inChannel", "inDevice" }));

    const std::pair<juce::String, const char*> keys[]{
        { DocumentKeys::programName.toString(), "ProgramName" },
        { DocumentKeys::programTag.toString(), "ProgramTag" },
        { DocumentKeys::timestamp.toString(), "timestamp" },
        { DocumentKeys::zipTag, "#zip#" },
        { DocumentKeys::zipFileTag, "#zipFile#" },
    };
    for (const auto& [key, text] : keys)
        EXPECT_EQ (key, text);
}

TEST (ConstantTables, PartKeysOfCompositeControls)
{
    const std::pair<const juce::Identifier*, const char*> keys[]{
        { &PartKeys::FRONT, "FRONT" },
        { &PartKeys::FRONT1, "FRONT1" },
        { &PartKeys::FRONT2, "FRONT2" },
        { &PartKeys::FRONT3, "FRONT3" },
        { &PartKeys::CAPTION, "CAPTION" },
        { &PartKeys::LABEL, "LABEL" },
        { &PartKeys::VALUE, "VALUE" },
        { &PartKeys::CAPTION1, "CAPTION1" },
        { &PartKeys::LABEL1, "LABEL1" },
        { &PartKeys::VALUE1, "VALUE1" },
        { &PartKeys::BACK, "BACK" },
        { &PartKeys::BACK1, "BACK1" },
        { &PartKeys::LEFT, "LEFT" },
        { &PartKeys::CENTER, "CENTER" },
        { &PartKeys::RIGHT, "RIGHT" },
        { &PartKeys::HANDLE, "HANDLE" },
        { &PartKeys::BAR, "BAR" },
        { &PartKeys::SLOT, "SLOT" },
        { &PartKeys::BACK_ELEMENT, "BACK_ELEMENT" },
        { &PartKeys::EMPTY_ELEMENT, "EMPTY_ELEMENT" },
        { &PartKeys::TEXT_ELEMENT, "TEXT_ELEMENT" },
        { &PartKeys::LEFT_GRADIENT_ELEMENT, "LEFT_GRADIENT_ELEMENT" },
        { &PartKeys::RIGHT_GRADIENT_ELEMENT, "RIGHT_GRADIENT_ELEMENT" },
        { &linkRegionName, "link" },
    };
    for (const auto& [key, text] : keys)
    {
        EXPECT_EQ (key->toString(), text);
        // Pooled: a key made from the same text anywhere is the same identifier.
        EXPECT_EQ (*key, juce::Identifier (text));
    }
}

TEST (ConstantTables, InterpolationKernelTables)
{
    struct Case
    {
        const InterpolationKernels::SincTable* table;
        int zeroCrossings;
        std::uint32_t stepBits, inverseStepBits;
    };
    const Case cases[]{ { &InterpolationKernels::wide(), 33, 0x3DCF585Au, 0x411E0939u },
                        { &InterpolationKernels::narrow(), 18, 0x3D6231D6u, 0x4190DDCAu } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zeroCrossings);
        EXPECT_EQ (c.table->zeroCrossings, c.zeroCrossings);
        EXPECT_EQ (bitsOf (c.table->step), c.stepBits);
        EXPECT_EQ (bitsOf (c.table->inverseStep), c.inverseStepBits);
        EXPECT_EQ (c.table->entries.size(), 1025u);
        EXPECT_EQ (c.table->entries[0], 1.0f);
        for (int i : { 1, 100, 512, 1024 })
        {
            const double x = (double) c.table->step * i;
            EXPECT_EQ (c.table->entries[(size_t) i], (float) (std::sin (x) / x)) << i;
        }
    }
    EXPECT_NEAR (InterpolationKernels::wide().entries[1024], -3.9e-8f, 1.0e-8f);

    const auto& window = InterpolationKernels::halfWindow();
    EXPECT_EQ (window.lookupScale, 2048.0f);
    EXPECT_EQ (window.entries.size(), 1026u);
    const auto blackmanHarris = [] (double n)
    {
        const double a = 2.0 * juce::MathConstants<double>::pi * n / 2047.0;
        return 0.35875 - 0.48829 * std::cos (a) + 0.14128 * std::cos (2.0 * a) - 0.01168 * std::cos (3.0 * a);
    };
    for (int i : { 0, 1, 511, 1023 })
        EXPECT_EQ (window.entries[(size_t) i], (float) blackmanHarris (1024 + i)) << i;
    EXPECT_EQ (window.entries[1024], 0.0f);
    EXPECT_EQ (window.entries[1025], 0.0f);
    EXPECT_EQ (window.atKernelPosition (0.0f), 0.0f);
    EXPECT_EQ (window.atKernelPosition (1.0f), 0.0f);
}

TEST (ConstantTables, EveryOversamplingTapBitForBit)
{
    const std::uint32_t twoTimes[16]{ 0xB7F4B7E5, 0x393D2D23, 0x39E68330, 0xBA7DC2EB, 0xBB0A157A, 0x3B3A63E6,
                                      0x3BDDE7B7, 0xBBC7BBF4, 0xBC8E86CD, 0x3C2BAD2A, 0x3D21D00F, 0xBC776122,
                                      0xBDB78677, 0x3C98DA51, 0x3E9FF7E5, 0x3EF5C28F };
    const std::uint32_t fourTimes[32]{ 0x3757E3BE, 0x38641FA4, 0x38D49BA1, 0x38BB68E4, 0xB866B817, 0xB9B24935,
                                       0xBA27469B, 0xBA34A84E, 0xB9701E26, 0x3A4E65F9, 0x3B02C22A, 0x3B2CD90C,
                                       0x3AF83A86, 0xBA123604, 0xBB846B96, 0xBBDFBFEE, 0xBBDE0D60, 0xBB25FF31,
                                       0x3BABD386, 0x3C5BD464, 0x3C8D4616, 0x3C4DA6F4, 0xBAD30014, 0xBCAD3B6D,
                                       0xBD18587E, 0xBD1F487B, 0xBC922064, 0x3CE16F2C, 0x3DB7D9E4, 0x3E1D9CB5,
                                       0x3E4EF5E4, 0x3E6147AE };

    const auto check = [] (const float* set, int n, int phases, const std::uint32_t* firstHalf)
    {
        SCOPED_TRACE (n);
        const int centre = n / 2 - 1;
        for (int t = 0; t <= centre; ++t)
            EXPECT_EQ (bitsOf (set[t]), firstHalf[t]) << t;
        for (int k = 0; k < centre; ++k)
            EXPECT_EQ (set[centre + 1 + k], set[centre - 1 - k]) << k;
        EXPECT_EQ (set[n - 1], 0.0f);
        for (int p = 0; p < phases; ++p)
            for (int j = 0; j < n / phases; ++j)
                EXPECT_EQ (set[n + (n / phases) * p + j], set[phases * j + p]) << p << " " << j;
    };
    check (OversamplingTables::getTwoTimesSet().data(), 32, 2, twoTimes);
    check (OversamplingTables::getFourTimesSet().data(), 64, 4, fourTimes);
}

TEST (ConstantTables, DocumentMetadataAndWaveModelNames)
{
    const std::pair<juce::String, const char*> names[]{
        { DocumentKeys::metaDataType, "PluginStateMetaData" },
        { DocumentKeys::metaData, "metaData" },
        { DocumentKeys::version, "version" },
        { DocumentKeys::productName, "productName" },
        { DocumentKeys::productVersion, "productVersion" },
        { WaveIdentifiers::getWaveTypeName().toString(), "WaveStateModel" },
        { WaveIdentifiers::getPointsKey(), "points" },
        { WaveIdentifiers::getPointTypeName().toString(), "Point" },
        { WaveIdentifiers::getPointMemberNames()[0], "x" },
        { WaveIdentifiers::getPointMemberNames()[1], "y" },
        { WaveIdentifiers::getPointMemberNames()[2], "factor" },
    };
    for (const auto& [name, text] : names)
        EXPECT_EQ (name, text);
}

TEST (ConstantTables, ValueLabelsFixedTextsAndTheReservedParameterName)
{
    const std::pair<juce::String, juce::String> texts[]{
        { SharedConstants::reservedParameterName, "X (Reserved)" },
        { DawParameterHandler::placeholderName, "X (Reserved)" },
        { SharedConstants::minusInfinityGainText, "-Inf" },
        { makeGainWaveLabels()[2], "-Inf" },
        { SharedConstants::showcasePackName, "Showcase" },
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ (text, expected);

    // "-" and U+221E: four bytes in UTF-8, two characters as text.
    const juce::String infinity = juce::String::fromUTF8 (SharedConstants::minusInfinityScaleText);
    EXPECT_EQ (std::strlen (SharedConstants::minusInfinityScaleText), 4u);
    EXPECT_EQ (std::memcmp (SharedConstants::minusInfinityScaleText, "\x2d\xe2\x88\x9e", 4), 0);
    EXPECT_EQ (infinity.length(), 2);
    EXPECT_EQ (infinity[1], (juce::juce_wchar) 0x221e);
}

TEST (ConstantTables, NumericAndStyleConstants)
{
    EXPECT_EQ (bitsOf (SharedConstants::sqrtTwo), 0x3FB504F3u);
    EXPECT_EQ (bitsOf (SharedConstants::log2E), 0x3FB8AA3Bu);
    EXPECT_EQ (bitsOf (SharedConstants::oneOver1024), 0x3A800000u);
    EXPECT_EQ (bitsOf (SharedConstants::silenceThreshold), 0x35800000u);
    EXPECT_EQ (bitsOf (SharedConstants::lowestScaleFrequency), 0x40349A0A791E127Bull);
    EXPECT_EQ (SharedConstants::lowestScaleFrequency, lowestScaleFrequency) << "the catalogue's copy";
    EXPECT_DOUBLE_EQ (SharedConstants::lowestScaleFrequency * 1024.0, 21096.163642423675);
    EXPECT_NEAR (SharedConstants::lowestScaleFrequency * 32.0, 659.25511, 1.0e-5);

    EXPECT_EQ (SharedConstants::defaultJustification, juce::Justification::centred);
    const std::pair<std::uint32_t, std::uint32_t> colours[]{
        { SharedConstants::opaqueWhite, 0xFFFFFFFFu },
        { SharedConstants::opaqueBlack, 0xFF000000u },
        { SharedConstants::transparentWhite, 0x00FFFFFFu },
        { SharedConstants::transparentBlack, 0x00000000u },
        { SharedConstants::WaveGridDefaults::narrow, 0x08FFFFFFu },
        { SharedConstants::WaveGridDefaults::medium, 0x0DFFFFFFu },
        { SharedConstants::WaveGridDefaults::wideVertical, 0x14FFFFFFu },
        { SharedConstants::WaveGridDefaults::wideHorizontal, 0x14FFFFFFu },
        { SharedConstants::WaveGridDefaults::noteLines, 0x2BFFFFFFu },
        { SharedConstants::WaveGridDefaults::perfectFifth, 0x00000000u },
        { SharedConstants::WaveGridDefaults::center, 0x00000000u },
    };
    for (const auto& [colour, argb] : colours)
        EXPECT_EQ (colour, argb);
}

TEST (ConstantTables, FilePathProviderKeysGeneratedEntriesAndUserFilePatterns)
{
    const std::pair<juce::String, const char*> texts[]{
        { FilePathProviderIds::reverbFilePathProviderId, "ReverbFilePathProviderId" },
        { FilePathProviderIds::noiseFilePathProviderId, "NoiseFilePathProviderId" },
        { FilePathProviderIds::noiseOffEntry, "1 NOISE/1 Basic/0 Off 0.generated" },
        { FilePathProviderIds::noiseWhiteEntry, "1 NOISE/1 Basic/1 White Noise 110.generated" },
        { FilePathProviderIds::reverbOffEntry, "01 HALL/00 Standard/00 Off 0.generated" },
        { FilePathProviderIds::reverbStandardHallEntry, "01 HALL/00 Standard/00 Standard Hall 1 0.generated" },
        // Where the states, providers and loaders take them from.
        { NoiseFlexerBandState::getFileProviderId(), "NoiseFilePathProviderId" },
        { NoiseFlexerBandState::getDefaultFile(), "1 NOISE/1 Basic/0 Off 0.generated" },
        { ReverbFlexerBandState::getFileProviderId(), "ReverbFilePathProviderId" },
        { ReverbFlexerBandState::getDefaultImpulseResponseFile(), "01 HALL/00 Standard/00 Off 0.generated" },
        { NoiseDefinitionLoader::whiteName, "1 NOISE/1 Basic/1 White Noise 110.generated" },
        { ImpulseResponseSourceFunction::standardHallName, "01 HALL/00 Standard/00 Standard Hall 1 0.generated" },
        { KestrelonFilePathProvider::reverbSettings (false).generatedSuffix, ".generated" },
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ (text, expected);

    const juce::StringArray patterns{ "*.wav", "*.aif", "*.aiff", "*.flac" };
    EXPECT_EQ (FilePathProviderIds::getAudioFileWildcards(), patterns);
    EXPECT_EQ (KestrelonFilePathProvider::noiseSettings (false).wildcards, patterns);
}

TEST (ConstantTables, ShiftRangeValueLabels)
{
    const auto expected = rows ({ "1 Hz", "10 Hz", "100 Hz", "1000 Hz", "18000 Hz", "1 Bar", "1/4", "1/16" });
    EXPECT_EQ (dump (NameTables::getFrequencyShifterShiftRangeNames()), expected);

    // What a Shift band shows and reads back, for every band that is made.
    for (int copy = 0; copy < 3; ++copy)
    {
        ShiftFlexerBandState band;
        for (int value = 0; value < 8; ++value)
        {
            const auto text = band.shiftRange.getTextForIndex (value);
            EXPECT_EQ (juce::String (value) + " " + text, expected[value]);
            EXPECT_EQ (band.shiftRange.getConverter().fromText (text), value);
        }
    }
    EXPECT_EQ (dump (NameTables::getFrequencyShifterShiftRangeNames()), expected) << "left unchanged";
}

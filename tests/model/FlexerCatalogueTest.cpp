#include <gtest/gtest.h>

#include "model/FlexerCatalogue.h"
#include "state/ValueTexts.h"
#include "ui/texts/Texts.h"
#include "wave/FactoryWaveLibraries.h"

namespace
{
const FlexerConfig& config (int id)
{
    return getFlexerConfig (static_cast<FlexerId> (id));
}

bool sameLibrary (const std::vector<FactoryWaveCategoryConfig>& a, const std::vector<FactoryWaveCategoryConfig>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].name != b[i].name)
            return false;
        for (size_t k = 0; k < FactoryWaveCategoryConfig::numEntries; ++k)
            if (a[i].entries[k].resource != b[i].entries[k].resource || a[i].entries[k].text != b[i].entries[k].text)
                return false;
    }
    return true;
}
} // namespace

TEST (FlexerCatalogue, TableEntriesPointAtTheRecordOfTheirId)
{
    for (int id = 0; id < numFlexerIds; ++id)
    {
        EXPECT_EQ (config (id).id, id);
        EXPECT_EQ (&config (id), &config (id)) << "a record is built once";
        for (size_t i = 0; i < config (id).sections.size(); ++i)
            EXPECT_EQ (config (id).sections[i].sectionId, (SectionId{ id, (int) i }));
    }
}

TEST (FlexerCatalogue, StandardOrderHoldsTheThirteenOfferedModules)
{
    const std::vector<FlexerId> expected{ TimeFlexerId,        PitchFlexerId,  DriveFlexerId, NoiseFlexerId,
                                          FilterFlexerId,      LiquidFlexerId, CrushFlexerId, VolumeFlexerId,
                                          PanFlexerId,         ReverbFlexerId, WidthFlexerId, DynamicsFlexerId,
                                          OscilloscopeFlexerId };
    EXPECT_EQ (getStandardFlexerIds(), expected);

    for (int id = 0; id < numFlexerIds; ++id)
    {
        const bool listed = std::find (expected.begin(), expected.end(), id) != expected.end();
        EXPECT_EQ (config (id).available, listed) << id;
    }
}

TEST (FlexerCatalogue, RecordTable)
{
    struct Row
    {
        int id;
        const char* key;
        const char* parameterName;
        const char* name;
        const char* shortName;
        const char* teaserKey;
        bool mixIsDryWet, sectionTriggerSmoothing, lookAhead, outputTriggerSmoothing;
        int outputSmoothingDelay;
        bool hasWaves, available;
        int mainSectionIndex;
        int parameterFlags;
        bool isTool;
        size_t numSections;
    };
    // clang-format off
    const Row rows[] = {
        { 0, "time", "TimeFlexer", "Time", "Time", "kestrelonFlexerScreenTeaserTime", false, false, false, true, 0,
          true, true, 0, 0x1e, false, 1 },
        { 1, "crush", "CrushFlexer", "Crush", "Crush", "kestrelonFlexerScreenTeaserCrush", false, false, false, true,
          0, true, true, 1, 0x1e, false, 2 },
        { 2, "filter", "FilterFlexer", "Filter", "Filter", "kestrelonFlexerScreenTeaserFilter", false, false, false,
          true, 0, true, true, 0, 0x1e, false, 2 },
        { 3, "pan", "PanFlexer", "Pan", "Pan", "kestrelonFlexerScreenTeaserPan", false, false, false, true, 0, true,
          true, 0, 0x1e, false, 1 },
        { 4, "reverb", "ReverbFlexer", "Reverb", "Reverb", "kestrelonFlexerScreenTeaserReverb", true, false, false,
          true, 0, true, true, 1, 0x1e, false, 2 },
        { 5, "volume", "VolumeFlexer", "Volume", "Volume", "kestrelonFlexerScreenTeaserVolume", false, false, true,
          false, 0, true, true, 0, 0x1e, false, 1 },
        { 6, "delay", "DelayFlexer", "Delay", "Delay", nullptr, true, false, false, true, 0, true, false, 0, 0x1e,
          false, 3 },
        { 7, "width", "WidthFlexer", "Width", "Width", "kestrelonFlexerScreenTeaserWidth", false, true, false, false,
          0, true, true, 0, 0x1e, false, 1 },
        { 8, "noise", "NoiseFlexer", "Noise", "Noise", "kestrelonFlexerScreenTeaserNoise", false, true, false, false,
          0, true, true, 0, 0x1e, false, 2 },
        { 9, "drive", "DriveFlexer", "Drive", "Drive", "kestrelonFlexerScreenTeaserDrive", false, false, false, true,
          0, true, true, 0, 0x1e, false, 1 },
        { 10, "compressor", "Compressor", "Compressor", "Comp", "kestrelonFlexerScreenTeaserCompressor", false, false,
          false, false, 0, false, true, 0, 0xe, true, 1 },
        { 11, "liquid", "LiquidFlexer", "Liquid", "Liquid", "kestrelonFlexerScreenTeaserLiquid", false, false, false,
          true, 0, true, true, 0, 0x1e, false, 2 },
        { 12, "oscilloscope", "Oscilloscope", "Oscilloscope", "Scope", "kestrelonFlexerScreenTeaserOscilloscope",
          false, false, false, false, 0, false, true, 0, 0x1, true, 1 },
        { 13, nullptr, "ShiftFlexer", "Shift", "Shift", "kestrelonFlexerScreenTeaserShift", false, false, false, true,
          1, true, false, 0, 0x1e, false, 2 },
        { 14, nullptr, "Limiter", "Limiter", "Limiter", "kestrelonFlexerScreenTeaserCompressor", false, false, false,
          false, 0, false, false, 0, 0xe, true, 1 },
        { 15, "pitch", "PitchFlexer", "Pitch", "Pitch", "kestrelonFlexerScreenTeaserPitch", true, false, false, false,
          0, true, true, 0, 0x1e, false, 2 },
    };
    // clang-format on

    juce::StringArray keys;
    for (const auto& r : rows)
    {
        const auto& c = config (r.id);
        SCOPED_TRACE (r.name);
        if (r.key != nullptr)
        {
            EXPECT_EQ (c.key, r.key);
        }
        EXPECT_FALSE (c.key.isEmpty());
        EXPECT_FALSE (keys.contains (c.key)) << "keys are unique";
        keys.add (c.key);

        EXPECT_EQ (c.parameterName, r.parameterName);
        EXPECT_EQ (c.name, r.name);
        EXPECT_EQ (c.menuName, r.name);
        EXPECT_EQ (c.shortName, r.shortName);
        if (r.id == FilterFlexerId)
        {
            EXPECT_TRUE (c.productName.startsWith ("FilterFlexer ") && c.productName.length() > 13);
        }
        else
        {
            EXPECT_EQ (c.productName, r.parameterName);
        }

        if (r.teaserKey == nullptr)
        {
            EXPECT_TRUE (c.teaserText.isEmpty());
        }
        else
        {
            const auto texts_ = texts().getTexts();
            const auto found =
                std::find_if (texts_.begin(), texts_.end(), [&] (const Text* t) { return t->key == r.teaserKey; });
            ASSERT_NE (found, texts_.end());
            EXPECT_FALSE (c.teaserText.isEmpty());
            EXPECT_EQ (c.teaserText, (*found)->value);
        }

        EXPECT_EQ (c.mixIsDryWet, r.mixIsDryWet);
        EXPECT_EQ (c.sectionTriggerSmoothing, r.sectionTriggerSmoothing);
        EXPECT_EQ (c.lookAhead, r.lookAhead);
        EXPECT_EQ (c.outputTriggerSmoothing, r.outputTriggerSmoothing);
        EXPECT_EQ (c.outputSmoothingDelay, r.outputSmoothingDelay);
        EXPECT_EQ (c.hasWaves, r.hasWaves);
        EXPECT_EQ (c.available, r.available);
        EXPECT_EQ (c.mainSectionIndex, r.mainSectionIndex);
        EXPECT_EQ (c.parameterFlags, r.parameterFlags);
        EXPECT_EQ (c.isTool, r.isTool);
        EXPECT_EQ (c.sections.size(), r.numSections);
        EXPECT_TRUE ((bool) c.declareParameters);
    }
}

TEST (FlexerCatalogue, Colours)
{
    using C = std::array<juce::uint32, 7>;
    const C liquid{ 0xFF319985, 0xFF2FA390, 0xFF3DD4BB, 0xFF81EBD5, 0xFF7E142A, 0xFFC22B44, 0xFFD05C6F };
    const C tool{ 0xFFB25510, 0xFFEC7811, 0xFFEC7811, 0xFFEC7811, 0xFF009999, 0xFF00BFBF, 0xFF7CD1CD };
    // clang-format off
    const std::array<C, numFlexerIds> expected{ {
        { 0xFF679937, 0xFF4EA322, 0xFF7AC943, 0xFFB3E573, 0xFF4C1A8C, 0xFF8536BC, 0xFFB15CDD },
        { 0xFF7F43DD, 0xFF7D3BB8, 0xFFA552FF, 0xFFBB87FF, 0xFF447800, 0xFF5AAD00, 0xFF82C447 },
        { 0xFF3294C6, 0xFF0D75D6, 0xFF47ACF5, 0xFF85D4FF, 0xFF7A2B00, 0xFFB8530A, 0xFFF28A29 },
        { 0xFFAF3B1C, 0xFFB03C1C, 0xFFE85C38, 0xFFFF9066, 0xFF006F99, 0xFF17A3C7, 0xFF4FC3E3 },
        { 0xFF50A05C, 0xFF31AF4C, 0xFF44E274, 0xFF8BFCA0, 0xFFAF1E89, 0xFFE83DC8, 0xFFF47FE9 },
        { 0xFFBFA228, 0xFFFAB509, 0xFFFFE12E, 0xFFF8FF65, 0xFF0000A6, 0xFF2E4DFF, 0xFF054AF6 },
        liquid,
        { 0xFFB23B85, 0xFFB81E6A, 0xFFEC4AA1, 0xFFFF8FD3, 0xFF00702C, 0xFF13B55E, 0xFF47E195 },
        { 0xFF5163AF, 0xFF4E51F5, 0xFF6B6EFF, 0xFF949EFF, 0xFF776903, 0xFF949100, 0xFFE1AE0A },
        { 0xFFB53030, 0xFFBA3131, 0xFFFF4040, 0xFFFF6666, 0xFF009999, 0xFF00BFBF, 0xFF7CD1CD },
        tool,
        liquid,
        tool,
        { 0xFF9E37B7, 0xFF932DA8, 0xFFCD40DD, 0xFFDF81EF, 0xFF207E10, 0xFF32BF22, 0xFF6CD257 },
        tool,
        { 0xFF9830A0, 0xFF9924B5, 0xFFDD3AEF, 0xFFE888FF, 0xFF43702B, 0xFF5EA331, 0xFF92CE6B },
    } };
    // clang-format on

    for (int id = 0; id < numFlexerIds; ++id)
        EXPECT_EQ (config (id).colours, expected[(size_t) id]) << id;
}

TEST (FlexerCatalogue, SectionTable)
{
    enum : unsigned
    {
        M = 1,
        F = 2,
        S = 4,
        W = 8,
        P = 16,
        K = 32,
        E = 64
    };
    using Formatter = juce::String (*) (float);
    struct Row
    {
        SectionId id;
        const char* prefix;
        const char* name;
        const char* caption;
        Formatter formatter;
        juce::StringArray labels;
        bool smoothing;
        float level;
        int waveVariant;
        unsigned flags;
        std::array<int, 3> multipliers;
        const char* envelopeSuffix;
    };
    const juce::StringArray percent{ "100%", "50%", "0%" }, bipolar{ "100%", "0%", "-100%" },
        semitones{ "+24\n[st]", "0", "-24" }, gain{ "0\n[dB]", "-6", "-Inf" },
        frequency{ "21.1k\n[Hz]", "659", "20.6" },
        compressor{ "0\n[dB]", "-6", "-12", "-18", "-24", "-30", "-36", "-42", "-48", "-54", "-60" };
    const std::array<int, 3> std{ 2, 4, 8 };

    // clang-format off
    const Row rows[] = {
        { { 0, 0 }, "", "Time", "", nullptr, {}, false, 0.0f, 0, M | F | S, std, nullptr },
        { { 1, 0 }, "Bits ", "Bits", "Bits", &bitDepthToText, { "16\n[bit]", "4", "1" }, true, 0.0f, 0, M | F | S | E,
          std, "KestrelonCrushBits" },
        { { 1, 1 }, "Resample ", "Resample", "Resample", &normalisedFrequencyToText, { "44.1k\n[Hz]", "3k", "8" },
          true, 0.4f, 0, M | F | S | E, std, "KestrelonCrushDecimate" },
        { { 2, 0 }, "Cutoff ", "Cutoff", "Cutoff", &frequencyWithUnitToText, frequency, true, 0.4f, 1, M | F | S | E,
          std, "KestrelonFilterCutoff" },
        { { 2, 1 }, "Resonance ", "Resonance", "Resonance", &percentToText, percent, true, 0.4f, 1, M | F | S | E,
          std, "KestrelonFilterResonance" },
        { { 3, 0 }, "", "Pan", "Pan", &panToText, { "L", "C", "R" }, true, 0.4f, 1, F | S | E, std, "KestrelonPan" },
        { { 4, 0 }, "In ", "Send", "Reverb Send", &percentToText, percent, true, 0.0f, 0, M | F | W | E, std,
          "KestrelonReverbSend" },
        { { 4, 1 }, "Out ", "Volume", "Reverb Volume", &percentToText, percent, true, 0.0f, 0, M | F | W | E, std,
          "KestrelonReverbVolume" },
        { { 5, 0 }, "", "Volume", "Volume", &linearGainToDecibelText, gain, true, 0.4f, 0, M | F | S, std, nullptr },
        { { 6, 0 }, "Send ", "Send", "Send", &percentToText, percent, true, 0.4f, 0, M | F | W | E, std,
          "KestrelonReverbSend" },
        { { 6, 1 }, "Volume ", "Volume", "Volume", &percentToText, percent, true, 0.4f, 0, M | F | W | E, std,
          "KestrelonReverbSend" },
        { { 6, 2 }, "Time ", "Time", "", nullptr, {}, true, 0.0f, 1, M | F | S, std, nullptr },
        { { 7, 0 }, "", "Width", "Width", &widthPercentToText, { "200%", "100%", "Mono" }, true, 0.4f, 1, M | F | S |
          E, std, "KestrelonWidth" },
        { { 8, 0 }, "Volume ", "Noise", "Volume", &linearGainToDecibelText, gain, true, 0.2f, 0, M | W | E, std,
          "KestrelonNoiseVolume" },
        { { 8, 1 }, "Pitch ", "Pitch", "Pitch", &semitonesToText, semitones, true, 0.2f, 1, S | E, { 1, 2, 4 },
          "KestrelonNoisePitch" },
        { { 9, 0 }, "", "Drive", "Drive", &percentToText, percent, true, 0.4f, 2, M | F | S | E, std, "KestrelonDrive"
          },
        { { 10, 0 }, "", "Compressor", "Volume", &linearGainToDecibelText, compressor, false, 1.0f, 0, F | K | E, std,
          "KestrelonCompressor" },
        { { 11, 0 }, "Center ", "Center", "Center", &frequencyWithUnitToText, frequency, true, 0.6f, 1, M | F | S | E,
          std, "KestrelonLiquidCenter" },
        { { 11, 1 }, "Feedback ", "Feedback", "Feedback", &percentToText, percent, true, 0.4f, 1, M | F | S | E, std,
          "KestrelonLiquidFeedback" },
        { { 12, 0 }, "", "Oscilloscope", "Oscilloscope", &linearGainToDecibelText, {}, false, 1.0f, 0, M | F | S, std,
          nullptr },
        { { 13, 0 }, "Shift ", "Shift", "Shift", &bipolarPercentToText, bipolar, true, 0.0f, 1, M | F | S | E, std,
          "KestrelonShiftShift" },
        { { 13, 1 }, "Feedback ", "Feedback", "Feedback", &bipolarPercentToText, bipolar, true, 0.4f, 1, M | F | S |
          E, std, "KestrelonShiftFeedback" },
        { { 14, 0 }, "", "Limiter", "Volume", &linearGainToDecibelText, compressor, false, 1.0f, 0, M | F | S, std,
          nullptr },
        { { 15, 0 }, "Pitch ", "Pitch", "Pitch", &semitonesToText, semitones, true, 0.4f, 1, M | F | S | P | E, std,
          "KestrelonPitchPitch" },
        { { 15, 1 }, "Formant ", "Formant", "Formant", &semitonesToText, semitones, true, 0.4f, 1, M | F | S | P | E,
          std, "KestrelonPitchFormant" },
    };
    // clang-format on

    const float probes[] = { 0.0f, 0.25f, 0.5f, 1.0f };
    int numRows = 0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.id.flexerId) + "/" + juce::String (r.id.localSectionIndex));
        ++numRows;
        const auto& row = config (r.id.flexerId).sections.at ((size_t) r.id.localSectionIndex);
        EXPECT_EQ (row.parameterPrefix, r.prefix);
        EXPECT_EQ (row.name, r.name);
        EXPECT_EQ (row.display.caption, r.caption);
        EXPECT_EQ ((bool) row.display.formatter, r.formatter != nullptr);
        if (r.formatter != nullptr)
        {
            for (auto x : probes)
                EXPECT_EQ (row.display.formatter (x), r.formatter (x));
        }
        EXPECT_EQ (row.display.labels, r.labels);
        EXPECT_EQ (row.smoothing, r.smoothing);
        EXPECT_EQ (row.wrapLane, (r.id == SectionId{ 4, 1 }));
        EXPECT_FLOAT_EQ (row.level, r.level);
        EXPECT_EQ (row.waveVariant, r.waveVariant);
        EXPECT_EQ (row.envelopeModeSelector, (r.flags & M) != 0);
        EXPECT_EQ (row.envelopeFilter, (r.flags & F) != 0);
        EXPECT_EQ (row.envelopeShift, (r.flags & S) != 0);
        EXPECT_EQ (row.envelopeModeFollow, (r.flags & W) != 0);
        EXPECT_EQ (row.pitchRow, (r.flags & P) != 0);
        EXPECT_EQ (row.envelopeMakeup, (r.flags & K) != 0);
        EXPECT_EQ (row.hasEnvelopeFollower, (r.flags & E) != 0);
        EXPECT_EQ (row.multipliers, r.multipliers);

        const bool scope = r.id.flexerId == OscilloscopeFlexerId;
        auto& t = texts();
        EXPECT_EQ (row.lengthText, scope ? &t.lfoLengthOscilloscope : &t.lfoLength);
        EXPECT_EQ (row.speedFrequencyText, scope ? &t.lfoSpeedFrequencyOscilloscope : &t.lfoSpeedFrequency);
        EXPECT_EQ (row.speedPeriodText, scope ? &t.lfoSpeedPeriodOscilloscope : &t.lfoSpeedPeriod);
        EXPECT_EQ (row.pitchOffsetText, scope ? &t.lfoPitchOffsetOscilloscope : &t.lfoPitchOffset);
        ASSERT_NE (row.envelopeThresholdText, nullptr);
        ASSERT_NE (row.envelopeAmountText, nullptr);
        if (r.envelopeSuffix == nullptr)
        {
            EXPECT_EQ (row.envelopeThresholdText, &t.emptyText);
            EXPECT_EQ (row.envelopeAmountText, &t.emptyText);
        }
        else
        {
            EXPECT_EQ (row.envelopeThresholdText->key, juce::String ("envelopeFollowerThreshold") + r.envelopeSuffix);
            EXPECT_EQ (row.envelopeAmountText->key, juce::String ("envelopeFollowerAmount") + r.envelopeSuffix);
        }
    }

    int catalogueRows = 0;
    for (int id = 0; id < numFlexerIds; ++id)
        catalogueRows += (int) config (id).sections.size();
    EXPECT_EQ (numRows, catalogueRows);
}

TEST (FlexerCatalogue, SectionsCarryTheirModulesFactoryWaveLibraries)
{
    struct Case
    {
        SectionId section;
        std::vector<FactoryWaveCategoryConfig> expected;
    };
    // clang-format off
    const Case cases[] = {
        { { 0, 0 }, createTimeFactoryWaves() },
        { { 1, 0 }, createCrushFactoryWaves (0) },
        { { 1, 1 }, createCrushFactoryWaves (1) },
        { { 2, 0 }, createFilterFactoryWaves (0) },
        { { 2, 1 }, createFilterFactoryWaves (1) },
        { { 3, 0 }, createPanFactoryWaves() },
        { { 4, 0 }, createReverbFactoryWaves() },
        { { 4, 1 }, createReverbFactoryWaves() },
        { { 5, 0 }, createVolumeFactoryWaves() },
        { { 6, 0 }, createDelayFactoryWaves (0) },
        { { 6, 1 }, createDelayFactoryWaves (1) },
        { { 6, 2 }, createDelayFactoryWaves (2) },
        { { 7, 0 }, createWidthFactoryWaves() },
        { { 8, 0 }, createNoiseFactoryWaves (0) },
        { { 8, 1 }, createNoiseFactoryWaves (1) },
        { { 9, 0 }, createDriveFactoryWaves() },
        { { 10, 0 }, {} },
        { { 11, 0 }, createLiquidFactoryWaves (0) },
        { { 11, 1 }, createLiquidFactoryWaves (1) },
        { { 12, 0 }, {} },
        { { 13, 0 }, createShiftFactoryWaves() },
        { { 13, 1 }, createShiftFactoryWaves() },
        { { 14, 0 }, {} },
        { { 15, 0 }, createPitchFactoryWaves (0) },
        { { 15, 1 }, createPitchFactoryWaves (1) },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto& row = config (c.section.flexerId).sections.at ((size_t) c.section.localSectionIndex);
        EXPECT_TRUE (sameLibrary (row.factoryWaves, c.expected))
            << c.section.flexerId << "/" << c.section.localSectionIndex;
        EXPECT_EQ (row.factoryWaves.empty(), ! config (c.section.flexerId).hasWaves);
    }
}

TEST (FlexerCatalogue, OnlyTheDynamicsSectionIsExcludedFromLinking)
{
    for (int id = 0; id < numFlexerIds; ++id)
        for (const auto& row : config (id).sections)
            EXPECT_EQ (row.excludedFromLinking, id == DynamicsFlexerId) << id;
}

TEST (FlexerCatalogue, WaveModuleViewFollowsTheCatalogue)
{
    for (int id = 0; id < numFlexerIds; ++id)
    {
        const auto* info = FactoryWaveModules::find (id);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (juce::String (info->name), config (id).name);
        EXPECT_EQ (info->numSections, (int) config (id).sections.size());
        EXPECT_EQ (info->hasFactoryWaves, config (id).hasWaves);
        EXPECT_EQ (info->offered, config (id).available);
    }
    EXPECT_EQ (FactoryWaveModules::find (16), nullptr);
    EXPECT_TRUE (FactoryWaveModules::createLibrary (VolumeFlexerId, 1).empty());
}

#include "model/FlexerCatalogue.h"

#include "resources/ArtResources.h"
#include "state/ValueTexts.h"
#include "tables/SharedConstants.h"
#include "ui/texts/Texts.h"
#include "wave/FactoryWaveLibraries.h"

namespace
{
enum RowFlags : std::uint32_t
{
    modeSelector = 1u << 0,
    filter = 1u << 1,
    shift = 1u << 2,
    follow = 1u << 3,
    pitch = 1u << 4,
    makeup = 1u << 5,
    envelope = 1u << 6,
    compressor = 1u << 7,
    wrap = 1u << 8,
    smooth = 1u << 9,
    noLinking = 1u << 10
};

using Formatter = juce::String (*) (float);

/** The text catalogue entry with the given key; the empty text when the catalogue has none. */
const Text* findText (const juce::String& key)
{
    for (auto* text : texts().getTexts())
        if (text->key == key)
            return text;

    jassertfalse;
    return &texts().emptyText;
}

/** The texts must hold their values before a record copies its teaser. */
Texts& loadedTexts()
{
    auto& catalogue = texts();
    if (! catalogue.isLoaded())
        catalogue.initialise (TextSource{}, false);
    return catalogue;
}

/** The section library of a module's factory-wave builder; empty for modules without one. */
std::vector<FactoryWaveCategoryConfig> factoryWavesOf (FlexerId id, int sectionIndex)
{
    switch (id)
    {
        case TimeFlexerId:
            return createTimeFactoryWaves();
        case CrushFlexerId:
            return createCrushFactoryWaves (sectionIndex);
        case FilterFlexerId:
            return createFilterFactoryWaves (sectionIndex);
        case PanFlexerId:
            return createPanFactoryWaves();
        case ReverbFlexerId:
            return createReverbFactoryWaves();
        case VolumeFlexerId:
            return createVolumeFactoryWaves();
        case DelayFlexerId:
            return createDelayFactoryWaves (sectionIndex);
        case WidthFlexerId:
            return createWidthFactoryWaves();
        case NoiseFlexerId:
            return createNoiseFactoryWaves (sectionIndex);
        case DriveFlexerId:
            return createDriveFactoryWaves();
        case LiquidFlexerId:
            return createLiquidFactoryWaves (sectionIndex);
        case ShiftFlexerId:
            return createShiftFactoryWaves();
        case PitchFlexerId:
            return createPitchFactoryWaves (sectionIndex);
        case DynamicsFlexerId:
        case OscilloscopeFlexerId:
        case LimiterFlexerId:
        case NoFlexerId:
        default:
            return {};
    }
}

/** One section row as the record table gives it. */
struct RowSpec
{
    int index;
    const char* prefix;
    const char* name;
    const char* caption;
    Formatter formatter;
    juce::StringArray labels;
    float level;
    int waveVariant;
    std::uint32_t flags;
    /** Suffix of the two envelope help texts; null for rows without an envelope follower. */
    const char* envelopeTextSuffix;
    std::array<int, 3> multipliers{ 2, 4, 8 };
};

FlexerSectionConfig makeRow (FlexerId id, const RowSpec& spec)
{
    FlexerSectionConfig row;
    row.sectionId = { id, spec.index };
    row.parameterPrefix = spec.prefix;
    row.name = spec.name;
    row.display.caption = spec.caption;
    if (spec.formatter != nullptr)
        row.display.formatter = spec.formatter;
    row.display.labels = spec.labels;
    row.smoothing = (spec.flags & smooth) != 0;
    row.wrapLane = (spec.flags & wrap) != 0;
    row.level = spec.level;
    row.factoryWaves = factoryWavesOf (id, spec.index);
    row.waveVariant = spec.waveVariant;

    auto& catalogue = texts();
    const bool scope = id == OscilloscopeFlexerId;
    row.lengthText = scope ? &catalogue.lfoLengthOscilloscope : &catalogue.lfoLength;
    row.speedFrequencyText = scope ? &catalogue.lfoSpeedFrequencyOscilloscope : &catalogue.lfoSpeedFrequency;
    row.speedPeriodText = scope ? &catalogue.lfoSpeedPeriodOscilloscope : &catalogue.lfoSpeedPeriod;
    row.pitchOffsetText = scope ? &catalogue.lfoPitchOffsetOscilloscope : &catalogue.lfoPitchOffset;

    if (spec.envelopeTextSuffix != nullptr)
    {
        row.envelopeThresholdText = findText (juce::String ("envelopeFollowerThreshold") + spec.envelopeTextSuffix);
        row.envelopeAmountText = findText (juce::String ("envelopeFollowerAmount") + spec.envelopeTextSuffix);
    }
    else
    {
        row.envelopeThresholdText = &catalogue.emptyText;
        row.envelopeAmountText = &catalogue.emptyText;
    }

    row.envelopeModeSelector = (spec.flags & modeSelector) != 0;
    row.envelopeFilter = (spec.flags & filter) != 0;
    row.envelopeShift = (spec.flags & shift) != 0;
    row.envelopeModeFollow = (spec.flags & follow) != 0;
    row.pitchRow = (spec.flags & pitch) != 0;
    row.envelopeMakeup = (spec.flags & makeup) != 0;
    row.hasEnvelopeFollower = (spec.flags & envelope) != 0;
    row.multipliers = spec.multipliers;
    row.envelopeIsCompressor = (spec.flags & compressor) != 0;
    row.excludedFromLinking = (spec.flags & noLinking) != 0;
    return row;
}

/** The scalar part of a record as the record table gives it. */
struct RecordSpec
{
    FlexerId id;
    const char* key;
    const char* productName;
    const char* parameterName;
    const char* name;
    const char* shortName;
    /** The teaser's text catalogue entry; null for none. */
    const char* teaserKey;
    bool mixIsDryWet;
    bool sectionTriggerSmoothing;
    bool lookAhead;
    bool outputTriggerSmoothing;
    int outputSmoothingDelay;
    bool hasWaves;
    bool available;
    int mainSectionIndex;
    std::int32_t parameterFlags;
    bool isTool;
    std::array<juce::uint32, 7> colours;
};

/** The module's small icon (its button on the module screen) and big icon (its box in the module picker); Delay
    shows Reverb's pair and Limiter Dynamics' pair. */
std::pair<const BinaryObject*, const BinaryObject*> flexerIconsOf (FlexerId id)
{
    using namespace Resources;
    switch (id)
    {
        case TimeFlexerId:
            return { &flexer_icon_time_1a_svg, &flexer_icon_big_time_1a_svg };
        case CrushFlexerId:
            return { &flexer_icon_crush_1a_svg, &flexer_icon_big_crush_1a_svg };
        case FilterFlexerId:
            return { &flexer_icon_filter_1a_svg, &flexer_icon_big_filter_1a_svg };
        case PanFlexerId:
            return { &flexer_icon_pan_1a_svg, &flexer_icon_big_pan_1a_svg };
        case ReverbFlexerId:
        case DelayFlexerId:
            return { &flexer_icon_reverb_1a_svg, &flexer_icon_big_reverb_1a_svg };
        case VolumeFlexerId:
            return { &flexer_icon_volume_1a_svg, &flexer_icon_big_volume_1a_svg };
        case WidthFlexerId:
            return { &flexer_icon_width_1a_svg, &flexer_icon_big_width_1a_svg };
        case NoiseFlexerId:
            return { &flexer_icon_noise_1a_svg, &flexer_icon_big_noise_1a_svg };
        case DriveFlexerId:
            return { &flexer_icon_drive_1a_svg, &flexer_icon_big_drive_1a_svg };
        case DynamicsFlexerId:
        case LimiterFlexerId:
            return { &flexer_icon_comp_1a_svg, &flexer_icon_big_comp_1a_svg };
        case LiquidFlexerId:
            return { &flexer_icon_liquid_1a_svg, &flexer_icon_big_liquid_1a_svg };
        case OscilloscopeFlexerId:
            return { &flexer_icon_scope_1a_svg, &flexer_icon_big_scope_1a_svg };
        case ShiftFlexerId:
            return { &flexer_icon_shift_1a_svg, &flexer_icon_big_shift_1a_svg };
        case PitchFlexerId:
            return { &flexer_icon_pitch_1a_svg, &flexer_icon_big_pitch_1a_svg };
        case NoFlexerId:
            break;
    }
    return { nullptr, nullptr };
}

FlexerConfig makeRecord (const RecordSpec& spec, const std::vector<RowSpec>& rows)
{
    loadedTexts();

    FlexerConfig config;
    config.id = spec.id;
    config.key = spec.key;
    config.productName = spec.productName;
    config.parameterName = spec.parameterName;
    config.name = spec.name;
    config.menuName = spec.name;
    config.shortName = spec.shortName;
    if (spec.teaserKey != nullptr)
        config.teaserText = findText (spec.teaserKey)->value;
    config.mixIsDryWet = spec.mixIsDryWet;
    config.sectionTriggerSmoothing = spec.sectionTriggerSmoothing;
    config.lookAhead = spec.lookAhead;
    config.outputTriggerSmoothing = spec.outputTriggerSmoothing;
    config.outputSmoothingDelay = spec.outputSmoothingDelay;
    config.hasWaves = spec.hasWaves;
    config.available = spec.available;

    std::vector<FlexerSectionConfig> built;
    for (const auto& row : rows)
        built.push_back (makeRow (spec.id, row));
    config.sections.assign (built.begin(), built.end());

    config.mainSectionIndex = spec.mainSectionIndex;
    const auto id = spec.id;
    config.declareParameters = [id] (FlexerParameterCreator& creator) { declareFlexerParameters (id, creator); };
    config.createUi = [id] (const FlexerUiContext& context) { return createFlexerEditor (id, context); };
    config.parameterFlags = spec.parameterFlags;
    config.colours = spec.colours;
    std::tie (config.icon, config.icon2) = flexerIconsOf (spec.id);
    config.isTool = spec.isTool;
    return config;
}

// Section row flags, short names for the table below.
constexpr auto M = modeSelector, F = filter, S = shift, W = follow, P = pitch, K = makeup, E = envelope, T = smooth;

juce::StringArray percentLabels()
{
    return { "100%", "50%", "0%" };
}

juce::StringArray bipolarLabels()
{
    return { "100%", "0%", "-100%" };
}

juce::StringArray semitoneLabels()
{
    return { "+24\n[st]", "0", "-24" };
}

juce::StringArray compressorLabels()
{
    return { "0\n[dB]", "-6", "-12", "-18", "-24", "-30", "-36", "-42", "-48", "-54", "-60" };
}

constexpr std::array<juce::uint32, 7> liquidColours{ 0xFF319985, 0xFF2FA390, 0xFF3DD4BB, 0xFF81EBD5,
                                                     0xFF7E142A, 0xFFC22B44, 0xFFD05C6F };
constexpr std::array<juce::uint32, 7> toolColours{ 0xFFB25510, 0xFFEC7811, 0xFFEC7811, 0xFFEC7811,
                                                   0xFF009999, 0xFF00BFBF, 0xFF7CD1CD };

// The record table: one record per module, then its section rows in section order.
// Record fields: id, key, productName, parameterName, name, shortName, teaser entry, mixIsDryWet,
// sectionTriggerSmoothing, lookAhead, outputTriggerSmoothing, outputSmoothingDelay, hasWaves, available,
// mainSectionIndex, parameterFlags, isTool, colours.
// Row fields: index, parameterPrefix, name, caption, formatter, labels, level, waveVariant, flags, envelope text suffix
// (and multipliers where they differ).
// clang-format off
FlexerConfig buildRecord (FlexerId id)
{
    switch (id)
    {
        case TimeFlexerId:
            return makeRecord (
                { id, "time", "TimeFlexer", "TimeFlexer", "Time", "Time", "kestrelonFlexerScreenTeaserTime",
                  false, false, false, true, 0, true, true, 0, 0x1e, false,
                  { 0xFF679937, 0xFF4EA322, 0xFF7AC943, 0xFFB3E573, 0xFF4C1A8C, 0xFF8536BC, 0xFFB15CDD } },
                { { 0, "", "Time", "", nullptr, {}, 0.0f, 0, M | F | S, nullptr } });
        case CrushFlexerId:
            return makeRecord (
                { id, "crush", "CrushFlexer", "CrushFlexer", "Crush", "Crush", "kestrelonFlexerScreenTeaserCrush",
                  false, false, false, true, 0, true, true, 1, 0x1e, false,
                  { 0xFF7F43DD, 0xFF7D3BB8, 0xFFA552FF, 0xFFBB87FF, 0xFF447800, 0xFF5AAD00, 0xFF82C447 } },
                { { 0, "Bits ", "Bits", "Bits", &bitDepthToText, { "16\n[bit]", "4", "1" }, 0.0f, 0,
                    M | F | S | E | T, "KestrelonCrushBits" },
                  { 1, "Resample ", "Resample", "Resample", &normalisedFrequencyToText, { "44.1k\n[Hz]", "3k", "8" },
                    0.4f, 0, M | F | S | E | T, "KestrelonCrushDecimate" } });
        case FilterFlexerId:
            return makeRecord (
                { id, "filter", "FilterFlexer Studio", "FilterFlexer", "Filter", "Filter",
                  "kestrelonFlexerScreenTeaserFilter", false, false, false, true, 0, true, true, 0, 0x1e, false,
                  { 0xFF3294C6, 0xFF0D75D6, 0xFF47ACF5, 0xFF85D4FF, 0xFF7A2B00, 0xFFB8530A, 0xFFF28A29 } },
                { { 0, "Cutoff ", "Cutoff", "Cutoff", &frequencyWithUnitToText, makeFrequencyWaveLabels(), 0.4f, 1,
                    M | F | S | E | T, "KestrelonFilterCutoff" },
                  { 1, "Resonance ", "Resonance", "Resonance", &percentToText, percentLabels(), 0.4f, 1,
                    M | F | S | E | T, "KestrelonFilterResonance" } });
        case PanFlexerId:
            return makeRecord (
                { id, "pan", "PanFlexer", "PanFlexer", "Pan", "Pan", "kestrelonFlexerScreenTeaserPan",
                  false, false, false, true, 0, true, true, 0, 0x1e, false,
                  { 0xFFAF3B1C, 0xFFB03C1C, 0xFFE85C38, 0xFFFF9066, 0xFF006F99, 0xFF17A3C7, 0xFF4FC3E3 } },
                { { 0, "", "Pan", "Pan", &panToText, { "L", "C", "R" }, 0.4f, 1, F | S | E | T, "KestrelonPan" } });
        case ReverbFlexerId:
            return makeRecord (
                { id, "reverb", "ReverbFlexer", "ReverbFlexer", "Reverb", "Reverb",
                  "kestrelonFlexerScreenTeaserReverb", true, false, false, true, 0, true, true, 1, 0x1e, false,
                  { 0xFF50A05C, 0xFF31AF4C, 0xFF44E274, 0xFF8BFCA0, 0xFFAF1E89, 0xFFE83DC8, 0xFFF47FE9 } },
                { { 0, "In ", "Send", "Reverb Send", &percentToText, percentLabels(), 0.0f, 0,
                    M | F | W | E | T, "KestrelonReverbSend" },
                  { 1, "Out ", "Volume", "Reverb Volume", &percentToText, percentLabels(), 0.0f, 0,
                    M | F | W | E | T | wrap, "KestrelonReverbVolume" } });
        case VolumeFlexerId:
            return makeRecord (
                { id, "volume", "VolumeFlexer", "VolumeFlexer", "Volume", "Volume",
                  "kestrelonFlexerScreenTeaserVolume", false, false, true, false, 0, true, true, 0, 0x1e, false,
                  { 0xFFBFA228, 0xFFFAB509, 0xFFFFE12E, 0xFFF8FF65, 0xFF0000A6, 0xFF2E4DFF, 0xFF054AF6 } },
                { { 0, "", "Volume", "Volume", &linearGainToDecibelText, makeGainWaveLabels(), 0.4f, 0,
                    M | F | S | T, nullptr } });
        case DelayFlexerId:
            return makeRecord (
                { id, "delay", "DelayFlexer", "DelayFlexer", "Delay", "Delay", nullptr,
                  true, false, false, true, 0, true, false, 0, 0x1e, false, liquidColours },
                { { 0, "Send ", "Send", "Send", &percentToText, percentLabels(), 0.4f, 0,
                    M | F | W | E | T, "KestrelonReverbSend" },
                  { 1, "Volume ", "Volume", "Volume", &percentToText, percentLabels(), 0.4f, 0,
                    M | F | W | E | T, "KestrelonReverbSend" },
                  { 2, "Time ", "Time", "", nullptr, {}, 0.0f, 1, M | F | S | T, nullptr } });
        case WidthFlexerId:
            return makeRecord (
                { id, "width", "WidthFlexer", "WidthFlexer", "Width", "Width",
                  "kestrelonFlexerScreenTeaserWidth", false, true, false, false, 0, true, true, 0, 0x1e, false,
                  { 0xFFB23B85, 0xFFB81E6A, 0xFFEC4AA1, 0xFFFF8FD3, 0xFF00702C, 0xFF13B55E, 0xFF47E195 } },
                { { 0, "", "Width", "Width", &widthPercentToText, { "200%", "100%", "Mono" }, 0.4f, 1,
                    M | F | S | E | T, "KestrelonWidth" } });
        case NoiseFlexerId:
            return makeRecord (
                { id, "noise", "NoiseFlexer", "NoiseFlexer", "Noise", "Noise", "kestrelonFlexerScreenTeaserNoise",
                  false, true, false, false, 0, true, true, 0, 0x1e, false,
                  { 0xFF5163AF, 0xFF4E51F5, 0xFF6B6EFF, 0xFF949EFF, 0xFF776903, 0xFF949100, 0xFFE1AE0A } },
                { { 0, "Volume ", "Noise", "Volume", &linearGainToDecibelText, makeGainWaveLabels(), 0.2f, 0,
                    M | W | E | T, "KestrelonNoiseVolume" },
                  { 1, "Pitch ", "Pitch", "Pitch", &semitonesToText, semitoneLabels(), 0.2f, 1,
                    S | E | T, "KestrelonNoisePitch", { 1, 2, 4 } } });
        case DriveFlexerId:
            return makeRecord (
                { id, "drive", "DriveFlexer", "DriveFlexer", "Drive", "Drive", "kestrelonFlexerScreenTeaserDrive",
                  false, false, false, true, 0, true, true, 0, 0x1e, false,
                  { 0xFFB53030, 0xFFBA3131, 0xFFFF4040, 0xFFFF6666, 0xFF009999, 0xFF00BFBF, 0xFF7CD1CD } },
                { { 0, "", "Drive", "Drive", &percentToText, percentLabels(), 0.4f, 2,
                    M | F | S | E | T, "KestrelonDrive" } });
        case DynamicsFlexerId:
            return makeRecord (
                { id, "compressor", "Compressor", "Compressor", "Compressor", "Comp",
                  "kestrelonFlexerScreenTeaserCompressor", false, false, false, false, 0, false, true, 0, 0xe, true,
                  toolColours },
                { { 0, "", "Compressor", "Volume", &linearGainToDecibelText, compressorLabels(), 1.0f, 0,
                    F | K | E | compressor | noLinking, "KestrelonCompressor" } });
        case LiquidFlexerId:
            return makeRecord (
                { id, "liquid", "LiquidFlexer", "LiquidFlexer", "Liquid", "Liquid",
                  "kestrelonFlexerScreenTeaserLiquid", false, false, false, true, 0, true, true, 0, 0x1e, false,
                  liquidColours },
                { { 0, "Center ", "Center", "Center", &frequencyWithUnitToText, makeFrequencyWaveLabels(), 0.6f, 1,
                    M | F | S | E | T, "KestrelonLiquidCenter" },
                  { 1, "Feedback ", "Feedback", "Feedback", &percentToText, percentLabels(), 0.4f, 1,
                    M | F | S | E | T, "KestrelonLiquidFeedback" } });
        case OscilloscopeFlexerId:
            return makeRecord (
                { id, "oscilloscope", "Oscilloscope", "Oscilloscope", "Oscilloscope", "Scope",
                  "kestrelonFlexerScreenTeaserOscilloscope", false, false, false, false, 0, false, true, 0, 0x1, true,
                  toolColours },
                { { 0, "", "Oscilloscope", "Oscilloscope", &linearGainToDecibelText, {}, 1.0f, 0,
                    M | F | S, nullptr } });
        case ShiftFlexerId:
            return makeRecord (
                { id, "shift", "ShiftFlexer", "ShiftFlexer", "Shift", "Shift", "kestrelonFlexerScreenTeaserShift",
                  false, false, false, true, 1, true, false, 0, 0x1e, false,
                  { 0xFF9E37B7, 0xFF932DA8, 0xFFCD40DD, 0xFFDF81EF, 0xFF207E10, 0xFF32BF22, 0xFF6CD257 } },
                { { 0, "Shift ", "Shift", "Shift", &bipolarPercentToText, bipolarLabels(), 0.0f, 1,
                    M | F | S | E | T, "KestrelonShiftShift" },
                  { 1, "Feedback ", "Feedback", "Feedback", &bipolarPercentToText, bipolarLabels(), 0.4f, 1,
                    M | F | S | E | T, "KestrelonShiftFeedback" } });
        case LimiterFlexerId:
            return makeRecord (
                { id, "limiter", "Limiter", "Limiter", "Limiter", "Limiter",
                  "kestrelonFlexerScreenTeaserCompressor", false, false, false, false, 0, false, false, 0, 0xe, true,
                  toolColours },
                { { 0, "", "Limiter", "Volume", &linearGainToDecibelText, compressorLabels(), 1.0f, 0,
                    M | F | S, nullptr } });
        case PitchFlexerId:
        case NoFlexerId:
        default:
            return makeRecord (
                { PitchFlexerId, "pitch", "PitchFlexer", "PitchFlexer", "Pitch", "Pitch",
                  "kestrelonFlexerScreenTeaserPitch", true, false, false, false, 0, true, true, 0, 0x1e, false,
                  { 0xFF9830A0, 0xFF9924B5, 0xFFDD3AEF, 0xFFE888FF, 0xFF43702B, 0xFF5EA331, 0xFF92CE6B } },
                { { 0, "Pitch ", "Pitch", "Pitch", &semitonesToText, semitoneLabels(), 0.4f, 1,
                    M | F | S | P | E | T, "KestrelonPitchPitch" },
                  { 1, "Formant ", "Formant", "Formant", &semitonesToText, semitoneLabels(), 0.4f, 1,
                    M | F | S | P | E | T, "KestrelonPitchFormant" } });
    }
}
// clang-format on

/** Each record is its own guarded static: a second call returns the built record. */
template <int Id>
const FlexerConfig& recordOf()
{
    static const FlexerConfig record = buildRecord (static_cast<FlexerId> (Id));
    return record;
}

template <int... Ids>
std::array<const FlexerConfig*, numFlexerIds> buildTable (std::integer_sequence<int, Ids...>)
{
    return { &recordOf<Ids>()... };
}

const std::array<const FlexerConfig*, numFlexerIds>& getTable()
{
    static const auto table = buildTable (std::make_integer_sequence<int, numFlexerIds>());
    return table;
}
} // namespace

juce::StringArray makeGainWaveLabels()
{
    return { "0\n[dB]", "-6", SharedConstants::minusInfinityGainText };
}

juce::StringArray makeFrequencyWaveLabels()
{
    const auto f0 = lowestScaleFrequency;
    return { frequencyToText ((float) (1024.0 * f0)) + "\n[Hz]",
             frequencyToText ((float) (32.0 * f0)),
             frequencyToText ((float) f0) };
}

void initFlexerConfigTable()
{
    (void) getTable();
}

const FlexerConfig& getFlexerConfig (FlexerId id)
{
    const auto& table = getTable();
    jassert (isValidFlexerId (id));
    return *table[(size_t) juce::jlimit (0, numFlexerIds - 1, (int) id)];
}

std::vector<FlexerId> getStandardFlexerIds()
{
    static const std::vector<FlexerId> ids{ TimeFlexerId,        PitchFlexerId,  DriveFlexerId, NoiseFlexerId,
                                            FilterFlexerId,      LiquidFlexerId, CrushFlexerId, VolumeFlexerId,
                                            PanFlexerId,         ReverbFlexerId, WidthFlexerId, DynamicsFlexerId,
                                            OscilloscopeFlexerId };
    return ids;
}

//==============================================================================
// The wave subsystem's view of the modules, answered from the catalogue.
namespace FactoryWaveModules
{
const FactoryWaveModuleInfo* find (int flexerId) noexcept
{
    if (! isValidFlexerId (flexerId))
        return nullptr;

    static const auto infos = []
    {
        std::array<FactoryWaveModuleInfo, numFlexerIds> built{};
        for (int id = 0; id < numFlexerIds; ++id)
        {
            const auto& config = getFlexerConfig (static_cast<FlexerId> (id));
            built[(size_t) id] = { config.name.toRawUTF8(),
                                   (int) config.sections.size(),
                                   config.hasWaves,
                                   config.available };
        }
        return built;
    }();

    return &infos[(size_t) flexerId];
}

std::vector<FactoryWaveCategoryConfig> createLibrary (int flexerId, int sectionIndex)
{
    if (! isValidFlexerId (flexerId))
        return {};

    const auto& rows = getFlexerConfig (static_cast<FlexerId> (flexerId)).sections;
    if (! juce::isPositiveAndBelow (sectionIndex, (int) rows.size()))
        return {};

    return rows[(size_t) sectionIndex].factoryWaves;
}
} // namespace FactoryWaveModules

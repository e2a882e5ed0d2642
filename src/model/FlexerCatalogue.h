#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerId.h"
#include "tables/SharedConstants.h"
#include "wave/FactoryWaveCategoryConfig.h"

#include <array>
#include <functional>
#include <vector>

class FlexerParameterCreator;
class FlexerUi;
class Text;
struct BinaryObject;
struct FlexerUiContext;

/** One modulated lane (section) of a module's catalogue record, fixed when the catalogue is built. Read-only after
    construction; any thread. */
struct FlexerSectionConfig
{
    /** How the wave editor shows the lane's value. Every part may be empty. */
    struct Display
    {
        /** The value's title ("Reverb Send"). */
        juce::String caption;
        /** Value 0..1 to text. */
        std::function<juce::String (float)> formatter;
        /** The y-axis labels from top to bottom. */
        juce::StringArray labels;
    };

    SectionId sectionId;
    /** Inserted into the section's host parameter names after the module name ("Bits "), or empty. */
    juce::String parameterPrefix;
    /** The section's short name in selectors, panels and band menus ("Send", "Volume"). */
    juce::String name;
    Display display;
    /** The lane has a smoothing filter on its LFO output. */
    bool smoothing = false;
    /** The module processor keeps an unfolded copy of this lane and folds retrigger marks into it. */
    bool wrapLane = false;
    /** A value 0..1 carried per row. */
    float level = 0.0f;
    /** The section's built-in wave library, in category order; empty for modules without factory waves. */
    std::vector<FactoryWaveCategoryConfig> factoryWaves;
    /** 0, 1 or 2 per row. */
    int waveVariant = 0;
    /** Help texts of the LFO panel and the envelope-follower panel; entries of the text catalogue, never null. */
    const Text* lengthText = nullptr;
    const Text* speedFrequencyText = nullptr;
    const Text* speedPeriodText = nullptr;
    const Text* pitchOffsetText = nullptr;
    const Text* envelopeThresholdText = nullptr;
    const Text* envelopeAmountText = nullptr;
    /** The envelope-follower panel shows an extra mode selector. */
    bool envelopeModeSelector = false;
    /** The follower's high-pass and low-pass are offered ("... HP", "... LP" host parameters). */
    bool envelopeFilter = false;
    /** The follower's shift is offered ("... Shift" host parameter). */
    bool envelopeShift = false;
    /** The follower's two modes read "Follow" and "Duck" instead of "Add" and "Multiply". */
    bool envelopeModeFollow = false;
    /** The follower's multiply mode scales the lane around its centre (0.5) rather than around 0. */
    bool envelopeMultiplyAroundCentre = false;
    /** Set only on the Pitch module's two sections. */
    bool pitchRow = false;
    /** The follower has makeup gain ("... Makeup " host parameter); without it the creator switches autoMakeup off. */
    bool envelopeMakeup = false;
    /** The section state is an envelope section (LFO plus envelope follower). */
    bool hasEnvelopeFollower = false;
    /** The factors that the follower's depth values 0, 1 and 2 select ("x2", "x4", "x8"). */
    std::array<int, 3> multipliers{ 2, 4, 8 };

    /** The follower is a compressor: its threshold, amount and release read as a compressor's. */
    bool envelopeIsCompressor = false;
    /** Band linking leaves this section's bands independent (set only on the Dynamics section). */
    bool excludedFromLinking = false;
};

/** The catalogue record of one module kind: identifiers and names, processing and editor flags, the section rows,
    colours and art, and the factories of its host parameters and editor (the processors are built by the module
    processor table, modules/ModuleProcessors.h). Read-only after construction; any thread. */
struct FlexerConfig
{
    /** Bits of `parameterFlags`. */
    enum ParameterFlags : std::int32_t
    {
        noParameters = 0x1,
        onOffParameter = 0x2,
        bandMixParameters = 0x4,
        splitParameters = 0x8,
        sectionParameters = 0x10
    };

    FlexerId id = TimeFlexerId;
    /** The module's tag in the preset library. */
    juce::String key;
    /** The module's full product name ("VolumeFlexer"). */
    juce::String productName;
    /** Prefix of the module's on/off host parameter (`parameterName` + " On"). */
    juce::String parameterName;
    /** The module's name ("Volume", "Compressor"); prefix of its other host parameter names and name of its
        favourite-wave folder. */
    juce::String name;
    juce::String menuName;
    /** "Comp" for Dynamics, "Scope" for Oscilloscope, the name for all others. */
    juce::String shortName;
    /** The module screen's teaser, copied from the text catalogue when the record is built; empty for Delay. */
    juce::String teaserText;
    /** The band mix reads as a dry:wet balance instead of a percentage. */
    bool mixIsDryWet = false;
    /** Every section gets a plain trigger smoother. */
    bool sectionTriggerSmoothing = false;
    /** Cubic trigger smoothing with pre-trigger events, plus the plain trigger smoother. */
    bool lookAhead = false;
    /** An output trigger smoother runs on the module's audio. */
    bool outputTriggerSmoothing = false;
    /** Samples the output trigger smoother waits after a trigger before it starts. */
    int outputSmoothingDelay = 0;
    /** The sections play drawn waves. */
    bool hasWaves = false;
    /** The module is offered to the user. */
    bool available = true;
    /** The section rows in local section order. */
    std::vector<FlexerSectionConfig> sections;
    /** The row that stands for the whole module where only one is used. */
    int mainSectionIndex = 0;
    /** Declares the module's own host parameters between its fixed parameter blocks. */
    std::function<void (FlexerParameterCreator&)> declareParameters;
    /** Which common host parameters the module gets (ParameterFlags). */
    std::int32_t parameterFlags = 0;
    /** The module's two pieces of art (embedded resources): its small icon (the module button) and its big icon
        (its box in the module picker). */
    const BinaryObject* icon = nullptr;
    const BinaryObject* icon2 = nullptr;
    /** ARGB; colour 0 on its own, colours 1 to 6 the module's palette (index 0 to 5). */
    std::array<juce::uint32, 7> colours{};
    /** Creates the module's editor; the caller owns the result. */
    std::function<FlexerUi*(const FlexerUiContext&)> createUi;
    /** Dynamics, Oscilloscope and Limiter: the module screen lays their tile out as a tool. */
    bool isTool = false;
};

/** Builds the sixteen catalogue records once per process (thread-safe one-time initialisation). Any thread. */
void initFlexerConfigTable();

/** The record of a module kind 0..15, building the catalogue on first use. Any thread. */
const FlexerConfig& getFlexerConfig (FlexerId id);

/** The thirteen offered modules in the order in which they are listed and processed when the user has not placed
    them: Time, Pitch, Drive, Noise, Filter, Liquid, Crush, Volume, Pan, Reverb, Width, Dynamics, Oscilloscope. A
    copy of a list built once. Any thread. */
std::vector<FlexerId> getStandardFlexerIds();

/** The lowest frequency of the frequency scale, in Hz. */
inline constexpr double lowestScaleFrequency = SharedConstants::lowestScaleFrequency;

/** The wave editor's labels of a gain lane: "0\n[dB]", "-6", "-Inf". */
juce::StringArray makeGainWaveLabels();

/** The wave editor's labels of a frequency lane: 1024, 32 and 1 times the lowest scale frequency, the first with its
    unit on a second line. */
juce::StringArray makeFrequencyWaveLabels();

/** Creates the editor of one module kind for the context (defined with the module editors); the caller owns it. Null
    for an id outside 0..15. The catalogue's `createUi` factories call it. Message thread. */
FlexerUi* createFlexerEditor (FlexerId id, const FlexerUiContext& context);

/** Declares the own host parameters of one module kind (defined with the parameter creator). The catalogue's
    `declareParameters` factories call it. */
void declareFlexerParameters (FlexerId id, FlexerParameterCreator& creator);

#pragma once

#include "core/JuceHeaders.h"
#include "model/FlexerId.h"

/** One modulated lane (section) of a module's catalogue record, fixed when the catalogue is built.

    Only the fields that the module states, the lookups and the port blocks read are held here; the processing and
    editor fields of a catalogue row (formatters, labels, factory waves, help texts) join them with the engine. */
struct FlexerSectionConfig
{
    SectionId sectionId;
    /** Inserted into the section's host parameter names after the module name ("Bits "), or empty. */
    juce::String parameterPrefix;
    /** The section's short name in selectors, panels and band menus ("Send", "Volume"). */
    juce::String name;
    /** The title of the lane's value in the wave editor; may be empty. */
    juce::String caption;
    /** The lane has a smoothing filter on its LFO output. */
    bool smoothing = false;
    /** The module processor keeps an unfolded copy of this lane and folds retrigger marks into it. */
    bool wrapLane = false;
    bool envelopeModeSelector = false;
    bool envelopeFilter = false;
    bool envelopeShift = false;
    /** The follower's two modes read "Follow" and "Duck" instead of "Add" and "Multiply". */
    bool envelopeModeFollow = false;
    bool pitchRow = false;
    bool envelopeMakeup = false;
    /** The follower is a compressor: its threshold, amount and release read as a compressor's. */
    bool envelopeIsCompressor = false;
    /** The section state is an envelope section (LFO plus envelope follower). */
    bool hasEnvelopeFollower = false;
    /** The factors that the follower's depth values 0, 1 and 2 select. */
    std::array<int, 3> multipliers{ 2, 4, 8 };
};

/** The catalogue record of one module kind, as far as the module states and lookups read it. */
struct FlexerConfig
{
    FlexerId id = TimeFlexerId;
    /** The module's tag in the preset library. */
    juce::String key;
    /** The module's name ("Volume", "Compressor"); prefix of its host parameter names. */
    juce::String name;
    /** "Comp" for Dynamics, "Scope" for Oscilloscope, the name for all others. */
    juce::String shortName;
    /** The band mix reads as a dry:wet balance instead of a percentage. */
    bool mixIsDryWet = false;
    /** Every section gets a plain trigger smoother. */
    bool sectionTriggerSmoothing = false;
    /** Cubic trigger smoothing with pre-trigger events, plus the plain trigger smoother. */
    bool lookAhead = false;
    /** The module's audio gets an output trigger smoother. */
    bool outputTriggerSmoothing = false;
    /** Samples the output trigger smoother waits after a trigger. */
    int outputSmoothingDelay = 0;
    /** The module is offered to the user. */
    bool available = true;
    /** The section rows in local section order. */
    std::vector<FlexerSectionConfig> sections;
};

/** Builds the sixteen catalogue records once per process (thread-safe one-time initialisation). */
void initFlexerConfigTable();

/** The record of a module kind 0..15, building the catalogue on first use. Any thread. */
const FlexerConfig& getFlexerConfig (FlexerId id);

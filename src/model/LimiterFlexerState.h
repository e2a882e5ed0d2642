#pragma once

#include "model/ModuleStateIncludes.h"

/** The Limiter's sections per band. */
enum class LimiterFlexerSectionIndex : std::int32_t
{
    limiter = 0
};

/** The Limiter's transient boost: "Off", "Soft", "Hard". */
enum class TransientBoost : std::int32_t
{
    Off = 0,
    Soft = 1,
    Hard = 2
};

template <>
struct EnumValueCount<TransientBoost>
{
    static constexpr int value = 3;
};

/** One band of the Limiter (module 14): its lane and the look-ahead limiter's settings. */
class LimiterFlexerBandState : public FlexerBandState<LimiterFlexerBandState, LimiterFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    LimiterFlexerBandState();
    ~LimiterFlexerBandState() override;

    FlexerSectionState limiter;
    /** 60x - 60 dB. */
    NormalisedFloatState threshold;
    /** 6x ms. */
    NormalisedFloatState lookahead;
    /** 1000 x^3 ms; the default is the cube root of 0.1, 100 ms. */
    NormalisedFloatState release;
    BoolState autoRelease;
    EnumState<TransientBoost> transientBoost;
    NormalisedFloatState transientAttack;

    /** The "LimiterBandState" descriptor. */
    static const TypeDescriptor& getStaticDescriptor();

    static juce::String thresholdToText (float x);
    static juce::String lookaheadToText (float x);
    static juce::String releaseToText (float x);
};

/** The Limiter's module state ("LimiterState"): the common members, one link flag and three bands. */
class LimiterFlexerState : public FlexerState<LimiterFlexerState, LimiterFlexerBandState>
{
public:
    explicit LimiterFlexerState (OwnerList* owner);
    ~LimiterFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

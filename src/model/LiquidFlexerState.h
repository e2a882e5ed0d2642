#pragma once

#include "model/ModuleStateIncludes.h"

/** The Liquid module's sections per band. */
enum class LiquidFlexerSectionIndex : std::int32_t
{
    center = 0,
    feedback = 1
};

/** The Liquid band's effect: "Off", "Flanger" or "Phaser". */
enum class LiquidFlexerTypeWithByPass : std::int32_t
{
    Off = 0,
    Flanger = 1,
    Phaser = 2
};

/** The Liquid band's mode, 0 or 1 (no names of its own). */
enum class LiquidFlexerMode : std::int32_t
{
    first = 0,
    second = 1
};

/** The phaser's stage setting, 0..3 (no names of its own). */
enum class LiquidFlexerPhaserStages : std::int32_t
{
    first = 0,
    third = 2
};

template <>
struct EnumValueCount<LiquidFlexerTypeWithByPass>
{
    static constexpr int value = 3;
};

template <>
struct EnumValueCount<LiquidFlexerMode>
{
    static constexpr int value = 2;
};

template <>
struct EnumValueCount<LiquidFlexerPhaserStages>
{
    static constexpr int value = 4;
};

/** One band of the flanger and phaser module (module 11). */
class LiquidFlexerBandState : public FlexerBandState<LiquidFlexerBandState, LiquidFlexerSectionIndex>
{
public:
    static constexpr int numSections = 2;

    LiquidFlexerBandState();
    ~LiquidFlexerBandState() override;

    FlexerSectionEnvState center;
    /** A signed square from -60 to 60. */
    NormalisedFloatState stereoOffset;
    FlexerSectionEnvState feedback;
    EnumState<LiquidFlexerTypeWithByPass> typeWithBypass;
    EnumState<LiquidFlexerMode> mode;
    EnumState<LiquidFlexerPhaserStages> phaserStages;

    static const TypeDescriptor& getStaticDescriptor();

    /** 120 x sign(y) y^2 / 2 with y = 2v - 1: -60 at 0, -15 at 0.25, 0 at 0.5, 60 at 1. */
    static juce::String stereoOffsetToText (float v);
};

/** The Liquid module state ("LiquidState"). */
class LiquidFlexerState : public FlexerState<LiquidFlexerState, LiquidFlexerBandState>
{
public:
    explicit LiquidFlexerState (OwnerList* owner);
    ~LiquidFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

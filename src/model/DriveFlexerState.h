#pragma once

#include "model/ModuleStateIncludes.h"

/** The Drive module's sections per band. */
enum class DriveFlexerSectionIndex : std::int32_t
{
    drive = 0
};

/** One band of the waveshaper (module 9): its drive lane, the shaping style and six continuous settings. */
class DriveFlexerBandState : public FlexerBandState<DriveFlexerBandState, DriveFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    DriveFlexerBandState();
    ~DriveFlexerBandState() override;

    FlexerSectionEnvState drive;
    EnumState<Defs::DriveStyle> style;
    NormalisedFloatState push;
    NormalisedFloatState grip;
    NormalisedFloatState inputGain;
    NormalisedFloatState outputGain;
    /** A factor from 0.50 through 1.00 (at 0.5) to 2.00. */
    NormalisedFloatState accent;
    NormalisedFloatState tone;

    static const TypeDescriptor& getStaticDescriptor();

    /** min(x, 0.5) + max(2x - 0.5, 0.5) with two decimals and "x". */
    static juce::String accentToText (float x);
};

/** The Drive module state ("DriveState"). */
class DriveFlexerState : public FlexerState<DriveFlexerState, DriveFlexerBandState>
{
public:
    explicit DriveFlexerState (OwnerList* owner);
    ~DriveFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

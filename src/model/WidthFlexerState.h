#pragma once

#include "model/ModuleStateIncludes.h"

/** The Width module's sections per band. */
enum class WidthFlexerSectionIndex : std::int32_t
{
    width = 0
};

/** One band of the stereo width module (module 7): its width lane and a gain of -12..12 dB. */
class WidthFlexerBandState : public FlexerBandState<WidthFlexerBandState, WidthFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    WidthFlexerBandState();
    ~WidthFlexerBandState() override;

    FlexerSectionEnvState width;
    NormalisedFloatState gain;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Width module state ("WidthState"). */
class WidthFlexerState : public FlexerState<WidthFlexerState, WidthFlexerBandState>
{
public:
    explicit WidthFlexerState (OwnerList* owner);
    ~WidthFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

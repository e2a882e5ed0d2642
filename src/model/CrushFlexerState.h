#pragma once

#include "model/ModuleStateIncludes.h"

/** The Crush module's sections per band. */
enum class CrushFlexerSectionIndex : std::int32_t
{
    bits = 0,
    decimate = 1
};

/** One band of the bit crusher and sample-rate reducer (module 1). */
class CrushFlexerBandState : public FlexerBandState<CrushFlexerBandState, CrushFlexerSectionIndex>
{
public:
    static constexpr int numSections = 2;

    CrushFlexerBandState();
    ~CrushFlexerBandState() override;

    FlexerSectionEnvState bits;
    FlexerSectionEnvState decimate;
    BoolState dither;
    NormalisedFloatState jitter;
    BoolState damp;
    NormalisedFloatState bitsDcOffset;
    NormalisedFloatState treble;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Crush module state ("CrushState"). */
class CrushFlexerState : public FlexerState<CrushFlexerState, CrushFlexerBandState>
{
public:
    explicit CrushFlexerState (OwnerList* owner);
    ~CrushFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

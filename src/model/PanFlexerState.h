#pragma once

#include "model/ModuleStateIncludes.h"

/** The Pan module's sections per band. */
enum class PanFlexerSectionIndex : std::int32_t
{
    pan = 0
};

/** The pan law: four level laws ("3dB", "4.5dB", "6dB", "0dB") and "Combined". */
enum class PanFlexerModulationMode : std::int32_t
{
    dB3 = 0,
    dB4_5 = 1,
    dB6 = 2,
    dB0 = 3,
    Combined = 4
};

template <>
struct EnumValueCount<PanFlexerModulationMode>
{
    static constexpr int value = 5;
};

/** One band of the Pan module (module 3): its position lane, the pan law and the Haas range and mix. */
class PanFlexerBandState : public FlexerBandState<PanFlexerBandState, PanFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    PanFlexerBandState();
    ~PanFlexerBandState() override;

    FlexerSectionEnvState pan;
    EnumState<PanFlexerModulationMode> panMode;
    /** The Haas range; reads as the Haas delay time (2.0 ms at the default). */
    NormalisedFloatState haasTime;
    NormalisedFloatState haasMix;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Pan module state ("PanState"). */
class PanFlexerState : public FlexerState<PanFlexerState, PanFlexerBandState>
{
public:
    explicit PanFlexerState (OwnerList* owner);
    ~PanFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

#pragma once

#include "model/ModuleStateIncludes.h"

/** The Pitch module's sections per band. */
enum class PitchFlexerSectionIndex : std::int32_t
{
    pitch = 0,
    formant = 1
};

/** The Pitch module's engine for all bands: 0 WSOLA, 1 PSOLA for vocals, 2 PSOLA for drums, 3 cyclic. */
enum class PitchFlexerMode : std::int32_t
{
    Wsola = 0,
    PsolaVocals = 1,
    PsolaDrums = 2,
    Cyclic = 3
};

template <>
struct EnumValueCount<PitchFlexerMode>
{
    static constexpr int value = 4;
};

/** One band of the Pitch module (module 15): pitch and formant lanes and the engines' grain, link and density
    settings. */
class PitchFlexerBandState : public FlexerBandState<PitchFlexerBandState, PitchFlexerSectionIndex>
{
public:
    static constexpr int numSections = 2;

    PitchFlexerBandState();
    ~PitchFlexerBandState() override;

    FlexerSectionEnvState pitch;
    FlexerSectionEnvState formant;
    EnumState<WsolaGrainSize> grainSizeWsola;
    NormalisedFloatState grainSizeCyclic;
    BoolState linkFormant;
    NormalisedFloatState fillGaps;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Pitch module state ("PitchState"): the engine mode and the module's own wave snap setting. */
class PitchFlexerState : public FlexerState<PitchFlexerState, PitchFlexerBandState>
{
public:
    /** With a mode converter (the plug-in state passes one with the text catalogue's names); without one the mode
        values read as numbers. */
    explicit PitchFlexerState (OwnerList* owner,
                               std::shared_ptr<const IntBasedStateStringConverter> modeConverter = {});
    ~PitchFlexerState() override;

    EnumState<PitchFlexerMode> mode;
    BoolState waveIsSnapped;

    static const TypeDescriptor& getStaticDescriptor();
};

#pragma once

#include "model/ModuleStateIncludes.h"

/** The Volume module's sections per band. */
enum class VolumeFlexerSectionIndex : std::int32_t
{
    volume = 0
};

/** One band of the Volume module (module 5): its level lane and a trim of -24..24 dB. */
class VolumeFlexerBandState : public FlexerBandState<VolumeFlexerBandState, VolumeFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    VolumeFlexerBandState();
    ~VolumeFlexerBandState() override;

    FlexerSectionState volume;
    NormalisedFloatState gain;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Volume module state ("VolumeState"), with the switch that shows the sidechain in the wave panel. */
class VolumeFlexerState : public FlexerState<VolumeFlexerState, VolumeFlexerBandState>
{
public:
    explicit VolumeFlexerState (OwnerList* owner);
    ~VolumeFlexerState() override;

    BoolState showSidechain;

    static const TypeDescriptor& getStaticDescriptor();
};

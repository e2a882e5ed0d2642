#pragma once

#include "model/ModuleStateIncludes.h"

/** The Dynamics module's sections per band. */
enum class DynamicsFlexerSectionIndex : std::int32_t
{
    dynamics = 0
};

/** One band of the compressor (module 10): the mix and one envelope section whose follower is a compressor, on by
    default with automatic release and makeup. */
class DynamicsFlexerBandState : public FlexerBandState<DynamicsFlexerBandState, DynamicsFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    DynamicsFlexerBandState();
    ~DynamicsFlexerBandState() override;

    FlexerSectionEnvState dynamics;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Dynamics module state ("DynamicsState"). */
class DynamicsFlexerState : public FlexerState<DynamicsFlexerState, DynamicsFlexerBandState>
{
public:
    explicit DynamicsFlexerState (OwnerList* owner);
    ~DynamicsFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

#pragma once

#include "model/EnvelopeFollowerKestrelonState.h"
#include "model/FlexerSectionState.h"

/** A section whose LFO modulation can be combined with an envelope follower. The follower is built from the
    section's catalogue row, which decides how its values read as text. Used by the thread of its tree's domain. */
class FlexerSectionEnvState : public FlexerSectionState
{
public:
    /** Builds the section of `band` with its local index; the band must belong to a module whose catalogue row
        `sectionIndex` exists. */
    FlexerSectionEnvState (FlexerBandStateBase* band, int sectionIndex);
    ~FlexerSectionEnvState() override;

    EnvelopeFollowerKestrelonState envelopeFollower;

    EnvelopeFollowerKestrelonState* getEnvelopeFollowerState() override { return &envelopeFollower; }

    /** The "SectionEnvState" descriptor: "lfo", then "envelopeFollower". */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return nullptr; }
};

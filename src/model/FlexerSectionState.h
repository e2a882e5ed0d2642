#pragma once

#include "model/FlexerId.h"
#include "model/FlexerLfoState.h"

class FlexerBandStateBase;
class EnvelopeFollowerKestrelonState;

/** One modulated lane of one band of a module: its LFO, and which module and section it is (neither is saved).
    A section appends itself to its band's section list when it is built with a band. Sections are never created on
    their own, so cloning one yields nothing. Used by the thread of its tree's domain. */
class FlexerSectionState : public ComplexStateModel
{
public:
    /** Builds the section of `band` (or of no module, id 16, when `band` is null) with its local index. */
    FlexerSectionState (FlexerBandStateBase* band, int localSectionIndex);
    ~FlexerSectionState() override;

    FlexerLfoState lfo;

    FlexerId getFlexerId() const noexcept { return m_flexerId; }
    int getLocalSectionIndex() const noexcept { return m_localSectionIndex; }

    /** The section's envelope follower, or null for a plain section. */
    virtual EnvelopeFollowerKestrelonState* getEnvelopeFollowerState() { return nullptr; }

    /** The "SectionState" descriptor, built once. */
    static const TypeDescriptor& getStaticDescriptor();
    /** A builder holding the "SectionState" members, for subclasses to take over. */
    static ClassDescriptorBuilder<FlexerSectionState, ComplexStateModelDescriptor<FlexerSectionState>>
    buildDescriptor();

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return nullptr; }

private:
    FlexerId m_flexerId;
    int m_localSectionIndex;
};

#pragma once

#include "model/BandSplitState.h"
#include "model/FlexerId.h"
#include "state/ArrayModel.h"

class FlexerBandStateBase;

/** The state that every module has: whether it is visible and switched on (it runs only while both are true), its
    crossover, its selected wave group, the per-module preset it was last loaded from, and a dirty flag.

    A module state is built only by the plug-in state, which passes its list of module states as owner: the new state
    records its position in that list (its list index, equal to its module id) and appends itself. Module states are
    never created by descriptors; documents are decoded into existing ones. Used by the thread of its tree's
    domain. */
class FlexerStateBase : public ComplexStateModel
{
public:
    using OwnerList = std::vector<FlexerStateBase*>;

    /** Builds the common members; with an owner, appends this state to it. */
    FlexerStateBase (OwnerList* owner, FlexerId flexerId);
    ~FlexerStateBase() override;

    /** Saved under the key "VISIBLE". */
    BoolState visible;
    BoolState on;
    BandSplitState split;
    SimpleStateModel<int> selectedWaveGroup;
    SimpleStateModel<juce::String> loadedPerFlexerPresetHash;
    SimpleStateModel<juce::String> perFlexerPresetName;
    BoolState dirty;

    FlexerId getFlexerId() const noexcept { return m_flexerId; }
    /** The position in the owner's list, or -1 when built without an owner. */
    int getListIndex() const noexcept { return m_listIndex; }

    /** The band state of band 0..2 (low, mid, high), or null for any other band. */
    virtual FlexerBandStateBase* getBandState (Defs::Band band) const = 0;
    /** The LFO link flag of the section's local index (the module part of the id is not read), or null when the
        module has no such section. */
    virtual BoolState* getLinkLfosInSection (const SectionId& section) const = 0;

    /** The "FlexerState" descriptor of the common members. */
    static const TypeDescriptor& getStaticDescriptor();
    /** A builder holding the common members, for module descriptors to take over. */
    static ClassDescriptorBuilder<FlexerStateBase, ComplexStateModelDescriptor<FlexerStateBase>> buildDescriptor();

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    /** Module states are made only by the plug-in state. */
    ComplexStateModel* createEmpty() const override { return nullptr; }

private:
    FlexerId m_flexerId;
    int m_listIndex = -1;
};

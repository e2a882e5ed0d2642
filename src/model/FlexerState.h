#pragma once

#include "model/FlexerBandStateBase.h"
#include "model/FlexerStateBase.h"

/** The shape every module state S shares over FlexerStateBase: one LFO link flag per section index (true after
    construction; flag i serves section i in all three bands) and exactly three band states of class B (low, mid,
    high). B declares its number of sections per band as `B::numSections`. Used by the thread of its tree's
    domain. */
template <typename S, typename B>
class FlexerState : public FlexerStateBase
{
public:
    static constexpr int numSections = B::numSections;

    FlexerState (OwnerList* owner, FlexerId flexerId)
        : FlexerStateBase (owner, flexerId)
        , linkLfosInSections ([] (int) { return new BoolState (true); })
    {
    }

    ArrayModel<BoolState, numSections> linkLfosInSections;
    EnumArrayModel<B, Defs::Band> bands;

    /** The band of band 0..2, typed as the module's band class; null for any other band. */
    B* getBand (Defs::Band band) const
    {
        const auto index = static_cast<int> (band);
        return juce::isPositiveAndBelow (index, bands.getNumSlots()) ? bands.getElementPointer (index) : nullptr;
    }

    FlexerBandStateBase* getBandState (Defs::Band band) const override { return getBand (band); }

    BoolState* getLinkLfosInSection (const SectionId& section) const override
    {
        const auto index = section.localSectionIndex;
        return juce::isPositiveAndBelow (index, linkLfosInSections.getNumSlots())
                   ? linkLfosInSections.getElementPointer (index)
                   : nullptr;
    }

    const TypeDescriptor& getTypeDescriptor() const override { return S::getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return nullptr; }

protected:
    /** A module descriptor builder with the type name, holding the common members, "linkLfosInSections" and
        "bands"; the module adds its own members after them. */
    static ClassDescriptorBuilder<S, ComplexStateModelDescriptor<S>> startDescriptor (const char* typeName)
    {
        ClassDescriptorBuilder<S, ComplexStateModelDescriptor<S>> builder (typeName);
        builder.inheriting (FlexerStateBase::buildDescriptor())
            .withMember ("linkLfosInSections", &FlexerState::linkLfosInSections)
            .withMember ("bands", &FlexerState::bands);
        return builder;
    }
};

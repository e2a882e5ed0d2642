#pragma once

#include "model/FlexerId.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "model/NormalisedFloatState.h"

class FlexerSectionState;

/** What every band of every module has: its module, the dry/wet "mix" (1 is fully processed) and the list of its
    modulated sections in local-index order. The sections are members of the band class; the list does not own
    them. Used by the thread of its tree's domain. */
class FlexerBandStateBase : public ComplexStateModel
{
public:
    explicit FlexerBandStateBase (FlexerId flexerId);
    ~FlexerBandStateBase() override;

    NormalisedFloatState mix;

    FlexerId getFlexerId() const noexcept { return m_flexerId; }

    /** The band's sections in local-index order. */
    const std::vector<FlexerSectionState*>& getSections() const noexcept { return m_sections; }

    /** The section with the given local index, or null outside the list. */
    FlexerSectionState* getSection (int localSectionIndex) const noexcept;

    /** Called by a section built with this band as owner. */
    void addSection (FlexerSectionState* section);

    /** The "FlexerBandStateBase" descriptor (member "mix"). */
    static const TypeDescriptor& getStaticDescriptor();
    /** A builder holding "mix", for band descriptors to take over. */
    static ClassDescriptorBuilder<FlexerBandStateBase, ComplexStateModelDescriptor<FlexerBandStateBase>>
    buildDescriptor();

    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return nullptr; }

private:
    FlexerId m_flexerId;
    std::vector<FlexerSectionState*> m_sections;
};

/** The base of each module's band class B, with I the module's section index enumeration: band descriptors start
    from the common "mix", and a band can be created by its descriptor and cloned. */
template <typename B, typename I>
class FlexerBandState : public FlexerBandStateBase
{
public:
    using SectionIndex = I;
    using FlexerBandStateBase::FlexerBandStateBase;

    const TypeDescriptor& getTypeDescriptor() const override { return B::getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new B(); }

protected:
    /** A band descriptor builder with the type name, already holding "mix". */
    static ClassDescriptorBuilder<B, ComplexStateModelDescriptor<B>> startDescriptor (const char* typeName)
    {
        ClassDescriptorBuilder<B, ComplexStateModelDescriptor<B>> builder (typeName);
        builder.inheriting (FlexerBandStateBase::buildDescriptor());
        return builder;
    }
};

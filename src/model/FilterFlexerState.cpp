#include "model/FilterFlexerState.h"

#include "model/LiquidFlexerState.h"
#include "state/StateStringConverters.h"
#include "state/ValueTexts.h"

FilterFlexerBandState::FilterFlexerBandState()
    : FlexerBandState (FilterFlexerId)
    , cutoff (this, 0)
    // The same engine input as the Liquid's: the two channels' cutoffs moved apart, read in semitones either way.
    , stereoOffset (0.5f, StringConverterFactory::createForFloat (&LiquidFlexerBandState::stereoOffsetToText))
    , resonance (this, 1)
    , safeResonance (true)
    , drive (0.182575f, StringConverterFactory::createForFloat (&percentToText))
    , clippingCurve (KorgClippingCurve::Soft)
    , typeWithoutBypass (FilterWrapperTypeWithoutByPass::CleanNotch24,
                         makeEnumConverter<FilterWrapperTypeWithoutByPass> (NameTables::getFilterTypeNames()))
{
}

FilterFlexerBandState::~FilterFlexerBandState() = default;

const TypeDescriptor& FilterFlexerBandState::getStaticDescriptor()
{
    using Self = FilterFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("FilterBandState")
                                          .withMember ("cutoff", &Self::cutoff)
                                          .withMember ("stereoOffset", &Self::stereoOffset)
                                          .withMember ("resonance", &Self::resonance)
                                          .withMember ("safeResonance", &Self::safeResonance)
                                          .withMember ("drive", &Self::drive)
                                          .withMember ("clippingCurve", &Self::clippingCurve)
                                          .withMember ("typeWithoutBypass", &Self::typeWithoutBypass));
    return *descriptor;
}

FilterFlexerState::FilterFlexerState (OwnerList* owner)
    : FlexerState (owner, FilterFlexerId)
{
}

FilterFlexerState::~FilterFlexerState() = default;

const TypeDescriptor& FilterFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("FilterState"));
    return *descriptor;
}

#include "model/CrushFlexerState.h"

#include "state/ValueTexts.h"

CrushFlexerBandState::CrushFlexerBandState()
    : FlexerBandState (CrushFlexerId)
    , bits (this, 0)
    , decimate (this, 1)
    , dither (false)
    , jitter (0.0f, StringConverterFactory::createForFloat (&percentToText))
    , damp (false)
    , bitsDcOffset (0.0f, StringConverterFactory::createForFloat (&percentToText))
    , treble (0.5f, StringConverterFactory::createForFloat (&percentToText))
{
}

CrushFlexerBandState::~CrushFlexerBandState() = default;

const TypeDescriptor& CrushFlexerBandState::getStaticDescriptor()
{
    using Self = CrushFlexerBandState;
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("CrushBandState")
                                                                     .withMember ("bits", &Self::bits)
                                                                     .withMember ("decimate", &Self::decimate)
                                                                     .withMember ("dither", &Self::dither)
                                                                     .withMember ("jitter", &Self::jitter)
                                                                     .withMember ("damp", &Self::damp)
                                                                     .withMember ("bitsDcOffset", &Self::bitsDcOffset)
                                                                     .withMember ("treble", &Self::treble));
    return *descriptor;
}

CrushFlexerState::CrushFlexerState (OwnerList* owner)
    : FlexerState (owner, CrushFlexerId)
{
}

CrushFlexerState::~CrushFlexerState() = default;

const TypeDescriptor& CrushFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("CrushState"));
    return *descriptor;
}

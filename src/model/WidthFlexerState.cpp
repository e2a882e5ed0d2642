#include "model/WidthFlexerState.h"

WidthFlexerBandState::WidthFlexerBandState()
    : FlexerBandState (WidthFlexerId)
    , width (this, 0)
    , gain (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::widthGainToText))
{
}

WidthFlexerBandState::~WidthFlexerBandState() = default;

const TypeDescriptor& WidthFlexerBandState::getStaticDescriptor()
{
    using Self = WidthFlexerBandState;
    static const auto descriptor = TypeDescriptorBuilder::build (
        startDescriptor ("WidthBandState").withMember ("width", &Self::width).withMember ("gain", &Self::gain));
    return *descriptor;
}

WidthFlexerState::WidthFlexerState (OwnerList* owner)
    : FlexerState (owner, WidthFlexerId)
{
}

WidthFlexerState::~WidthFlexerState() = default;

const TypeDescriptor& WidthFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("WidthState"));
    return *descriptor;
}

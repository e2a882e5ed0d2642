#include "model/LiquidFlexerState.h"

#include "state/ValueTexts.h"

LiquidFlexerBandState::LiquidFlexerBandState()
    : FlexerBandState (LiquidFlexerId)
    , center (this, 0)
    , stereoOffset (0.5f, StringConverterFactory::createForFloat (&stereoOffsetToText))
    , feedback (this, 1)
    , typeWithBypass (LiquidFlexerTypeWithByPass::Flanger,
                      makeEnumConverter<LiquidFlexerTypeWithByPass> (NameTables::getLiquidTypeNames()))
    , mode (LiquidFlexerMode::first)
    , phaserStages (LiquidFlexerPhaserStages::third)
{
}

LiquidFlexerBandState::~LiquidFlexerBandState() = default;

juce::String LiquidFlexerBandState::stereoOffsetToText (float v)
{
    const auto x = (v + v) + (-1.0f);
    const auto m = std::copysign (x * x * 0.5f, x);
    return toStringWithSignificantDigits (3, m * 120.0f);
}

const TypeDescriptor& LiquidFlexerBandState::getStaticDescriptor()
{
    using Self = LiquidFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("LiquidBandState")
                                          .withMember ("center", &Self::center)
                                          .withMember ("stereoOffset", &Self::stereoOffset)
                                          .withMember ("feedback", &Self::feedback)
                                          .withMember ("typeWithBypass", &Self::typeWithBypass)
                                          .withMember ("mode", &Self::mode)
                                          .withMember ("phaserStages", &Self::phaserStages));
    return *descriptor;
}

LiquidFlexerState::LiquidFlexerState (OwnerList* owner)
    : FlexerState (owner, LiquidFlexerId)
{
}

LiquidFlexerState::~LiquidFlexerState() = default;

const TypeDescriptor& LiquidFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("LiquidState"));
    return *descriptor;
}

#include "model/OscilloscopeFlexerState.h"

OscilloscopeFlexerBandState::OscilloscopeFlexerBandState()
    : FlexerBandState (OscilloscopeFlexerId)
    , oscilloscope (this, 0)
{
}

OscilloscopeFlexerBandState::~OscilloscopeFlexerBandState() = default;

const TypeDescriptor& OscilloscopeFlexerBandState::getStaticDescriptor()
{
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("OscilloscopeBandState")
                                          .withMember ("oscilloscope", &OscilloscopeFlexerBandState::oscilloscope));
    return *descriptor;
}

OscilloscopeFlexerState::OscilloscopeFlexerState (OwnerList* owner)
    : FlexerState (owner, OscilloscopeFlexerId)
    , viewMode (OscilloscopeFlexerViewMode::Split)
    , showSidechain (true)
    , gain (0.25f, StringConverterFactory::createForFloat (&ModuleValueTexts::oscilloscopeGainToText))
    , frozen (false)
{
}

OscilloscopeFlexerState::~OscilloscopeFlexerState() = default;

const TypeDescriptor& OscilloscopeFlexerState::getStaticDescriptor()
{
    using Self = OscilloscopeFlexerState;
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("OscilloscopeState")
                                                                     .withMember ("viewMode", &Self::viewMode)
                                                                     .withMember ("showSidechain", &Self::showSidechain)
                                                                     .withMember ("gain", &Self::gain)
                                                                     .withMember ("frozen", &Self::frozen)
                                                                     .withFlag (OptionalMemberTag));
    return *descriptor;
}

#include "model/PanFlexerState.h"

PanFlexerBandState::PanFlexerBandState()
    : FlexerBandState (PanFlexerId)
    , pan (this, 0)
    , panMode (PanFlexerModulationMode::dB3, makeEnumConverter<PanFlexerModulationMode> (NameTables::getPanModeNames()))
    , haasTime (0.35532f, StringConverterFactory::createForFloat (&ModuleValueTexts::haasTimeToText))
    , haasMix (0.5f)
{
}

PanFlexerBandState::~PanFlexerBandState() = default;

const TypeDescriptor& PanFlexerBandState::getStaticDescriptor()
{
    using Self = PanFlexerBandState;
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("PanBandState")
                                                                     .withMember ("pan", &Self::pan)
                                                                     .withMember ("panMode", &Self::panMode)
                                                                     .withMember ("haasTime", &Self::haasTime)
                                                                     .withMember ("haasMix", &Self::haasMix));
    return *descriptor;
}

PanFlexerState::PanFlexerState (OwnerList* owner)
    : FlexerState (owner, PanFlexerId)
{
}

PanFlexerState::~PanFlexerState() = default;

const TypeDescriptor& PanFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("PanState"));
    return *descriptor;
}

#include "model/DriveFlexerState.h"

#include "state/ValueTexts.h"

DriveFlexerBandState::DriveFlexerBandState()
    : FlexerBandState (DriveFlexerId)
    , drive (this, 0)
    , style (Defs::DriveStyle::softClip, makeEnumConverter<Defs::DriveStyle> (NameTables::getDriveStyleNames()))
    , push (0.0f, StringConverterFactory::createForFloat (&percentToText))
    , grip (0.0f, StringConverterFactory::createForFloat (&percentToText))
    , inputGain (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::inputGainToText))
    , outputGain (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::outputGainToText))
    , accent (0.5f, StringConverterFactory::createForFloat (&accentToText))
    , tone (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::toneToText))
{
}

DriveFlexerBandState::~DriveFlexerBandState() = default;

juce::String DriveFlexerBandState::accentToText (float x)
{
    const auto factor = std::min (x, 0.5f) + std::max (2.0f * x - 0.5f, 0.5f);
    return juce::String ((double)factor, 2) + "x";
}

const TypeDescriptor& DriveFlexerBandState::getStaticDescriptor()
{
    using Self = DriveFlexerBandState;
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("DriveBandState")
                                                                     .withMember ("drive", &Self::drive)
                                                                     .withMember ("style", &Self::style)
                                                                     .withMember ("push", &Self::push)
                                                                     .withMember ("grip", &Self::grip)
                                                                     .withMember ("inputGain", &Self::inputGain)
                                                                     .withMember ("outputGain", &Self::outputGain)
                                                                     .withMember ("accent", &Self::accent)
                                                                     .withMember ("tone", &Self::tone));
    return *descriptor;
}

DriveFlexerState::DriveFlexerState (OwnerList* owner)
    : FlexerState (owner, DriveFlexerId)
{
}

DriveFlexerState::~DriveFlexerState() = default;

const TypeDescriptor& DriveFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("DriveState"));
    return *descriptor;
}

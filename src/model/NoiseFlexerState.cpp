#include "model/NoiseFlexerState.h"

#include "state/ValueTexts.h"
#include "tables/FilePathProviderIds.h"

const juce::String& NoiseFlexerBandState::getDefaultFile()
{
    static const juce::String path (FilePathProviderIds::noiseOffEntry);
    return path;
}

const juce::String& NoiseFlexerBandState::getFileProviderId()
{
    static const juce::String id (FilePathProviderIds::noiseFilePathProviderId);
    return id;
}

NoiseFlexerBandState::NoiseFlexerBandState()
    : FlexerBandState (NoiseFlexerId)
    , file (getDefaultFile(), getFileProviderId())
    , isMono (true)
    , volume (this, 0)
    , pitch (this, 1)
    , gain (0.8f, StringConverterFactory::createForFloat (&gainToText))
    , solo (false)
    , hpCutoff (0.254f, StringConverterFactory::createForFloat (&frequencyWithUnitToText))
    , lpCutoff (1.0f,
                StringConverterFactory::createForFloat (
                    [this] (float x)
                    {
                        const auto h = hpCutoff.getValue();
                        return frequencyWithUnitToText (h > x ? h : x);
                    }))
{
    volume.envelopeFollower.hold.overrideDefault (0.2f);
}

NoiseFlexerBandState::~NoiseFlexerBandState() = default;

juce::String NoiseFlexerBandState::gainToText (float x)
{
    return toStringWithSignificantDigits (3, x * 60.0f + (-48.0f)) + "dB";
}

const TypeDescriptor& NoiseFlexerBandState::getStaticDescriptor()
{
    using Self = NoiseFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("NoiseBandState")
                                          .withMember ("file", &Self::file)
                                          .withMember ("noiseDefinition", &Self::noiseDefinition)
                                          .withMember ("isMono", &Self::isMono)
                                          .withMember ("volume", &Self::volume)
                                          .withMember ("pitch", &Self::pitch)
                                          .withMember ("gain", &Self::gain)
                                          .withMember ("solo", &Self::solo)
                                          .withMember ("hpCutoff", &Self::hpCutoff)
                                          .withMember ("lpCutoff", &Self::lpCutoff));
    return *descriptor;
}

NoiseFlexerState::NoiseFlexerState (OwnerList* owner)
    : FlexerState (owner, NoiseFlexerId)
{
}

NoiseFlexerState::~NoiseFlexerState() = default;

const TypeDescriptor& NoiseFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("NoiseState"));
    return *descriptor;
}

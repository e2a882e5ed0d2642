#include "model/ReverbFlexerState.h"

#include "model/ModuleValueTexts.h"
#include "state/StateStringConverters.h"
#include "state/ValueTexts.h"
#include "tables/FilePathProviderIds.h"

const juce::String& ReverbFlexerBandState::getDefaultImpulseResponseFile()
{
    static const juce::String path (FilePathProviderIds::reverbOffEntry);
    return path;
}

const juce::String& ReverbFlexerBandState::getFileProviderId()
{
    static const juce::String id (FilePathProviderIds::reverbFilePathProviderId);
    return id;
}

ReverbFlexerBandState::ReverbFlexerBandState()
    : FlexerBandState (ReverbFlexerId)
    , send (this, 0)
    , volume (this, 1)
    , impulseResponseFile (getDefaultImpulseResponseFile(), getFileProviderId())
    , stretchFactor (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::reverbSizeToText))
    , gatedMode (false)
    , decayTime (1.0f, StringConverterFactory::createForFloat (&percentToText))
    , delaySync (Defs::ReverbDelaySync::free)
    , delayTime (0.0f, StringConverterFactory::createForFloat (&timeOrNoteValueToText))
    , width (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::reverbWidthToText))
    , clearTailAtZeroOutput (false)
{
}

ReverbFlexerBandState::~ReverbFlexerBandState() = default;

const TypeDescriptor& ReverbFlexerBandState::getStaticDescriptor()
{
    using Self = ReverbFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("ReverbBandState")
                                          .withMember ("send", &Self::send)
                                          .withMember ("volume", &Self::volume)
                                          .withMember ("impulseResponseFile", &Self::impulseResponseFile)
                                          .withMember ("impulseResponse", &Self::impulseResponse)
                                          .withMember ("stretchFactor", &Self::stretchFactor)
                                          .withMember ("gatedMode", &Self::gatedMode)
                                          .withMember ("decayTime", &Self::decayTime)
                                          .withMember ("delayBuffer", &Self::delayBuffer)
                                          .withMember ("delaySync", &Self::delaySync)
                                          .withMember ("delayTime", &Self::delayTime)
                                          .withMember ("width", &Self::width)
                                          .withMember ("clearTailAtZeroOutput", &Self::clearTailAtZeroOutput));
    return *descriptor;
}

ReverbFlexerState::ReverbFlexerState (OwnerList* owner)
    : FlexerState (owner, ReverbFlexerId)
    , normalizeUserImpulseResponses (true)
{
}

ReverbFlexerState::~ReverbFlexerState() = default;

const TypeDescriptor& ReverbFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (
        startDescriptor ("ReverbState")
            .withMember ("normalizeUserImpulseResponses", &ReverbFlexerState::normalizeUserImpulseResponses));
    return *descriptor;
}

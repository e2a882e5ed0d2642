#include "model/LimiterFlexerState.h"

#include "state/ValueTexts.h"

LimiterFlexerBandState::LimiterFlexerBandState()
    : FlexerBandState (LimiterFlexerId)
    , limiter (this, 0)
    , threshold (1.0f, StringConverterFactory::createForFloat (&thresholdToText))
    , lookahead (0.5f, StringConverterFactory::createForFloat (&lookaheadToText))
    , release (0.46415889f, StringConverterFactory::createForFloat (&releaseToText))
    , autoRelease (false)
    , transientBoost (TransientBoost::Soft, makeEnumConverter<TransientBoost> (NameTables::getTransientBoostNames()))
    , transientAttack (0.5f, StringConverterFactory::createForFloat (&percentToText))
{
}

LimiterFlexerBandState::~LimiterFlexerBandState() = default;

juce::String LimiterFlexerBandState::thresholdToText (float x)
{
    return toStringWithSignificantDigits (3, x * 60.0f + (-60.0f)) + " dB";
}

juce::String LimiterFlexerBandState::lookaheadToText (float x)
{
    return toStringWithSignificantDigits (3, x * 6.0f) + " ms";
}

juce::String LimiterFlexerBandState::releaseToText (float x)
{
    return toStringWithSignificantDigits (3, ((x * x) * x) * 1000.0f) + " ms";
}

const TypeDescriptor& LimiterFlexerBandState::getStaticDescriptor()
{
    using Self = LimiterFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("LimiterBandState")
                                          .withMember ("limiter", &Self::limiter)
                                          .withMember ("threshold", &Self::threshold)
                                          .withMember ("lookahead", &Self::lookahead)
                                          .withMember ("release", &Self::release)
                                          .withMember ("autoRelease", &Self::autoRelease)
                                          .withMember ("transientBoost", &Self::transientBoost)
                                          .withMember ("transientAttack", &Self::transientAttack));
    return *descriptor;
}

LimiterFlexerState::LimiterFlexerState (OwnerList* owner)
    : FlexerState (owner, LimiterFlexerId)
{
}

LimiterFlexerState::~LimiterFlexerState() = default;

const TypeDescriptor& LimiterFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("LimiterState"));
    return *descriptor;
}

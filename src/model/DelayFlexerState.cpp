#include "model/DelayFlexerState.h"

#include "state/ValueTexts.h"

DelayFlexerBandState::DelayFlexerBandState()
    : FlexerBandState (DelayFlexerId)
    , send (this, 0)
    , volume (this, 1)
    , time (this, 2)
    , delayTimeCenter (Defs::DelayTimeCenter::threeSixteenths,
                       makeEnumConverter<Defs::DelayTimeCenter> (NameTables::getDelayTimeCenterNames()))
    , modulationIntensity (0.5f, StringConverterFactory::createForFloat (&percentToText))
    , feedback (0.5f, StringConverterFactory::createForFloat (&percentToText))
    , feedbackLp (1.0f,
                  StringConverterFactory::createForFloat (
                      [this] (float x)
                      {
                          const auto h = feedbackHp.getValue();
                          return frequencyWithUnitToText (std::max (h, x));
                      }))
    , feedbackHp (0.0f, StringConverterFactory::createForFloat (&frequencyWithUnitToText))
    , pingPong (false)
    , stereoOffset (0.5f, StringConverterFactory::createForFloat (&ModuleValueTexts::delayStereoOffsetToText))
{
    mix.overrideDefault (0.5f);
}

DelayFlexerBandState::~DelayFlexerBandState() = default;

const TypeDescriptor& DelayFlexerBandState::getStaticDescriptor()
{
    using Self = DelayFlexerBandState;
    static const auto descriptor =
        TypeDescriptorBuilder::build (startDescriptor ("DelayBandState")
                                          .withMember ("send", &Self::send)
                                          .withMember ("volume", &Self::volume)
                                          .withMember ("time", &Self::time)
                                          .withMember ("delayTimeCenter", &Self::delayTimeCenter)
                                          .withMember ("modulationIntensity", &Self::modulationIntensity)
                                          .withMember ("feedback", &Self::feedback)
                                          .withMember ("feedbackLp", &Self::feedbackLp)
                                          .withMember ("feedbackHp", &Self::feedbackHp)
                                          .withMember ("pingPong", &Self::pingPong)
                                          .withMember ("stereoOffset", &Self::stereoOffset));
    return *descriptor;
}

DelayFlexerState::DelayFlexerState (OwnerList* owner)
    : FlexerState (owner, DelayFlexerId)
{
}

DelayFlexerState::~DelayFlexerState() = default;

const TypeDescriptor& DelayFlexerState::getStaticDescriptor()
{
    static const auto descriptor = TypeDescriptorBuilder::build (startDescriptor ("DelayState"));
    return *descriptor;
}

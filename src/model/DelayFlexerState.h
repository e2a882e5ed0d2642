#pragma once

#include "model/ModuleStateIncludes.h"

/** The Delay module's sections per band. */
enum class DelayFlexerSectionIndex : std::int32_t
{
    send = 0,
    volume = 1,
    time = 2
};

/** One band of the echo module (module 6): send, volume and time lanes, the delay time centre, modulation
    intensity, feedback with its filters, ping-pong and stereo offset. Its mix starts at 0.5 (100:100). */
class DelayFlexerBandState : public FlexerBandState<DelayFlexerBandState, DelayFlexerSectionIndex>
{
public:
    static constexpr int numSections = 3;

    DelayFlexerBandState();
    ~DelayFlexerBandState() override;

    FlexerSectionEnvState send;
    FlexerSectionEnvState volume;
    FlexerSectionState time;
    EnumState<Defs::DelayTimeCenter> delayTimeCenter;
    NormalisedFloatState modulationIntensity;
    NormalisedFloatState feedback;
    /** Reads as the greater of this value and the band's "feedbackHp". */
    NormalisedFloatState feedbackLp;
    NormalisedFloatState feedbackHp;
    BoolState pingPong;
    NormalisedFloatState stereoOffset;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Delay module state ("DelayState"), three link flags. Defined but not offered; always saved. */
class DelayFlexerState : public FlexerState<DelayFlexerState, DelayFlexerBandState>
{
public:
    explicit DelayFlexerState (OwnerList* owner);
    ~DelayFlexerState() override;

    static const TypeDescriptor& getStaticDescriptor();
};

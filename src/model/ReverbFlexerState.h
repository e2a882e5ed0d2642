#pragma once

#include "model/ModuleStateIncludes.h"

/** A Reverb band's prepared impulse response (left and right, segmented), made off the audio thread. */
class SegmentedImpulseResponseStereo;
/** A Reverb band's pre-delay ring, handed over at run time. */
class RingBuffer;

/** The Reverb module's sections per band. */
enum class ReverbFlexerSectionIndex : std::int32_t
{
    send = 0,
    volume = 1
};

/** One band of the convolution reverb (module 4): send and volume lanes, the impulse-response file and its
    preparation settings, the prepared response and pre-delay ring (both never saved), the pre-delay, width and tail
    clearing. */
class ReverbFlexerBandState : public FlexerBandState<ReverbFlexerBandState, ReverbFlexerSectionIndex>
{
public:
    static constexpr int numSections = 2;

    /** The library path of a new band: the generated "Off" entry, no response. */
    static const juce::String& getDefaultImpulseResponseFile();
    /** The key of the file path provider of impulse responses. */
    static const juce::String& getFileProviderId();

    ReverbFlexerBandState();
    ~ReverbFlexerBandState() override;

    FlexerSectionEnvState send;
    FlexerSectionEnvState volume;
    FileStateModel impulseResponseFile;
    TransferState<const SegmentedImpulseResponseStereo> impulseResponse;
    /** 0.5 is no stretch. */
    NormalisedFloatState stretchFactor;
    BoolState gatedMode;
    NormalisedFloatState decayTime;
    TransferState<RingBuffer> delayBuffer;
    EnumState<Defs::ReverbDelaySync> delaySync;
    NormalisedFloatState delayTime;
    /** 0.5 leaves the reverberated signal's width unchanged. */
    NormalisedFloatState width;
    BoolState clearTailAtZeroOutput;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Reverb module state ("ReverbState"), with the switch that normalises user impulse responses. */
class ReverbFlexerState : public FlexerState<ReverbFlexerState, ReverbFlexerBandState>
{
public:
    explicit ReverbFlexerState (OwnerList* owner);
    ~ReverbFlexerState() override;

    BoolState normalizeUserImpulseResponses;

    static const TypeDescriptor& getStaticDescriptor();
};

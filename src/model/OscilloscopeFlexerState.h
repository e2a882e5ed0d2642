#pragma once

#include "model/ModuleStateIncludes.h"

/** The Oscilloscope's sections per band. */
enum class OscilloscopeFlexerSectionIndex : std::int32_t
{
    oscilloscope = 0
};

/** The scope's view: 0 left, 1 both, 2 split, 3 right. Its texts are the numbers. */
enum class OscilloscopeFlexerViewMode : std::int32_t
{
    Left = 0,
    Both = 1,
    Split = 2,
    Right = 3
};

template <>
struct EnumValueCount<OscilloscopeFlexerViewMode>
{
    static constexpr int value = 4;
};

/** One band of the Oscilloscope (module 12): the mix and one plain section. */
class OscilloscopeFlexerBandState : public FlexerBandState<OscilloscopeFlexerBandState, OscilloscopeFlexerSectionIndex>
{
public:
    static constexpr int numSections = 1;

    OscilloscopeFlexerBandState();
    ~OscilloscopeFlexerBandState() override;

    FlexerSectionState oscilloscope;

    static const TypeDescriptor& getStaticDescriptor();
};

/** The Oscilloscope module state ("OscilloscopeState") with the display settings that its bands share. */
class OscilloscopeFlexerState : public FlexerState<OscilloscopeFlexerState, OscilloscopeFlexerBandState>
{
public:
    explicit OscilloscopeFlexerState (OwnerList* owner);
    ~OscilloscopeFlexerState() override;

    EnumState<OscilloscopeFlexerViewMode> viewMode;
    BoolState showSidechain;
    /** The display gain, 48x - 12 dB (0 dB at 0.25). */
    NormalisedFloatState gain;
    /** May be absent from a document without a message. */
    BoolState frozen;

    static const TypeDescriptor& getStaticDescriptor();
};

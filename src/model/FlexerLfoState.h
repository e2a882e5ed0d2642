#pragma once

#include "model/LfoEnums.h"
#include "wave/WaveStateModel.h"
#include "model/ModuleEnumTraits.h"
#include "model/SelectedWaveId.h"
#include "model/WaveDataState.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "model/NormalisedFloatState.h"
#include "state/IntBasedState.h"

/** The LFO of one modulated section of a band: the drawn wave, the wave button it came from, its timing (bar
    fraction, free rate or MIDI note), its triggering, its output smoothing and where a one-shot run ends.

    "waveData" and "automatedWaveButton" are never saved. Used by the thread of its tree's domain. */
class FlexerLfoState : public ComplexStateModel
{
public:
    FlexerLfoState();
    ~FlexerLfoState() override;

    WaveStateModel wave;
    WaveDataState waveData;
    SimpleStateModel<SelectedWaveId> selectedWaveButton;
    /** The host-automatable wave choice: 0 none, n = 1..9 user wave n-1. */
    EnumState<Defs::AutomatedWaveButton> automatedWaveButton;
    EnumState<LfoTimingMode> timingMode;
    EnumState<LfoTriggerMode> triggerMode;
    EnumState<LfoTriggerSource> triggerSource;
    EnumState<Defs::LfoLength> length;
    /** Free rate: 0.02 x 2^(18 v) Hz. */
    NormalisedFloatState speed;
    /** Transposition in semitones, used in timing mode Note. */
    FloatState pitchOffset;
    NormalisedFloatState smoothing;
    /** The phase (0..1) at which a one-shot run stops. */
    NormalisedFloatState oneShotEndPhase;

    /** The "LfoState" descriptor, built once. */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new FlexerLfoState(); }

    /** The text of a free rate: 0.02 x 2^(18 v) Hz with three significant digits and "Hz" ("10.2Hz" at 0.5). */
    static juce::String speedToText (float value);
};

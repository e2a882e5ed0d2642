#pragma once

#include "model/ModuleEnumTraits.h"
#include "state/ClassDescriptorBuilder.h"
#include "state/ComplexStateModel.h"
#include "model/NormalisedFloatState.h"
#include "state/IntBasedState.h"

/** The steepness of a crossover split: 6, 12 or 24 dB per octave. */
enum class CrossoverFilterSlope : std::int32_t
{
    dB6 = 0,
    dB12 = 1,
    dB24 = 2
};

template <>
struct EnumValueCount<CrossoverFilterSlope>
{
    static constexpr int value = 3;
};

/** A module's crossover: the low and high split frequencies (positions 0..1 on a ten-octave axis from 20.6 Hz), the
    slope of each split, the band the editor shows and whether that band is soloed.

    The low split at 0 and the high split at 1 mean no split at that end, so a new module has one band, the mid band.
    The state keeps any pair of values; BandSplitPorts puts them in order for the audio side. Used by the thread of
    its tree's domain. */
class BandSplitState : public ComplexStateModel
{
public:
    BandSplitState();
    ~BandSplitState() override;

    NormalisedFloatState lowFrequencyParameter;
    EnumState<CrossoverFilterSlope> lowSlope;
    NormalisedFloatState highFrequencyParameter;
    EnumState<CrossoverFilterSlope> highSlope;
    EnumState<Defs::Band> selectedBand;
    BoolState soloSelectedBand;

    /** The "BandSplitState" descriptor, built once. */
    static const TypeDescriptor& getStaticDescriptor();
    const TypeDescriptor& getTypeDescriptor() const override { return getStaticDescriptor(); }
    ComplexStateModel* createEmpty() const override { return new BandSplitState(); }

    /** The split frequency of position v: 20.60172230705437 x 2^(10 v) Hz. */
    static float splitFrequency (float v);
    /** "Off" at exactly 0, otherwise the frequency text with "Hz". */
    static juce::String lowSplitToText (float v);
    /** "Off" at exactly 1, otherwise the frequency text with "Hz". */
    static juce::String highSplitToText (float v);
};

#pragma once

#include "dsp/FilterLaws.h"
#include "model/FilterFlexerState.h"
#include "modules/filter/FilterWrapperType.h"

/** The eight links a module hands to its band's filter engine: cutoff, stereo-offset and resonance port buffers,
    the warm model's safe-resonance (may be null), drive and clipping-curve states, the filter-type state and the
    band's stereo signal. The buffers and states belong to the module and outlive the engine. */
struct FilterWrapperParameters
{
    const MonoPort* cutoff = nullptr;
    const MonoPort* stereoOffset = nullptr;
    const MonoPort* resonance = nullptr;
    const BoolState* safeResonance = nullptr;
    const FloatState* drive = nullptr;
    const EnumState<KorgClippingCurve>* clippingCurve = nullptr;
    const EnumState<FilterWrapperType>* filterType = nullptr;
    StereoPort* audio = nullptr;

    /** The port links the clean models, the phaser and the comb keep. */
    FilterLaws::FilterModelPorts modelPorts() const noexcept { return { cutoff, stereoOffset, resonance, audio }; }
};

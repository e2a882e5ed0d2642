#pragma once

#include "tables/SharedConstants.h"

#include <array>

/** The coefficient sets of the two linear-phase low-pass filters that the Drive module's oversampling stages use,
    and the scale constants that several DSP blocks share.

    Each set holds the N prototype taps followed by the same taps split into P polyphase components of N / P taps
    each: entry N + (N / P) x p + j holds tap P x j + p. The taps are Kaiser-windowed sinc low-passes rounded to single
    precision; they are stored bit for bit. Built once on first use, read-only afterwards. Any thread. */
namespace OversamplingTables
{
/** Taps per polyphase component, for both sets. */
inline constexpr int tapsPerPhase = 16;

/** The two-times set: 32 taps (centre tap 15, 0.48; cut-off 0.24 of the oversampled rate), then phases 0 and 1. */
const std::array<float, 64>& getTwoTimesSet();

/** The four-times set: 64 taps (centre tap 31, 0.22; cut-off 0.11 of the oversampled rate), then phases 0 to 3. */
const std::array<float, 128>& getFourTimesSet();

/** Ten octaves in natural-log units (10 ln 2): a normalised frequency v means f_low x e^(v x this). */
inline constexpr double tenOctavesLog = 6.931471805599453;

/** The lowest frequency of the normalised frequency scale as a 32-bit copy, for the spectrum view. */
inline constexpr float lowestScaleFrequencyFloat = static_cast<float> (SharedConstants::lowestScaleFrequency);

/** The look-ahead limiter's time-constant exponent: a time of T samples gives the coefficient 1 - 2^(k / (3T)). */
inline constexpr float limiterTimeConstantExponent = -8.65333366394043f;
} // namespace OversamplingTables

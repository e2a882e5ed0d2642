#pragma once

#include "core/JuceHeaders.h"

/** The few vector operations the DSP code needs, over JUCE's vectorised routines.
    Audio thread: no allocation, no lock. */
namespace VectorOps
{
/** dest[i] = 0. */
inline void clear (float* dest, int n) noexcept
{
    juce::FloatVectorOperations::clear (dest, n);
}

/** dest[i] = src[i]. */
inline void copy (float* dest, const float* src, int n) noexcept
{
    juce::FloatVectorOperations::copy (dest, src, n);
}

/** dest[i] = src[i] * gain. */
inline void scale (float* dest, const float* src, float gain, int n) noexcept
{
    juce::FloatVectorOperations::multiply (dest, src, gain, n);
}

/** dest[i] *= gain. */
inline void scale (float* dest, float gain, int n) noexcept
{
    juce::FloatVectorOperations::multiply (dest, gain, n);
}

/** dest[i] = a[i] * b[i]. */
inline void multiply (float* dest, const float* a, const float* b, int n) noexcept
{
    juce::FloatVectorOperations::multiply (dest, a, b, n);
}

/** dest[i] += src[i]. */
inline void add (float* dest, const float* src, int n) noexcept
{
    juce::FloatVectorOperations::add (dest, src, n);
}

/** dest[i] = value. */
inline void fill (float* dest, float value, int n) noexcept
{
    juce::FloatVectorOperations::fill (dest, value, n);
}
} // namespace VectorOps

#pragma once

#include "dsp/WaveSpline.h"

#include <span>

/** Samples a drawn wave as the audio side renders it: the wave spline, or the constant of a flat wave (which the
    audio side plays as its first point's value). Message thread. */
class WaveCurveSampler
{
public:
    void setPoints (std::span<const WavePoint> points, const NextWaveYProvider* next) noexcept;
    /** The value at an integer position of the period (0..8191). */
    float valueAt (int x) const noexcept { return m_constant ? m_value : m_spline.valueAt (x); }

private:
    WaveSpline m_spline;
    bool m_constant = true;
    float m_value = 0.0f;
};

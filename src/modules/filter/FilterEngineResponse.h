#pragma once

#include <complex>

/** The small-signal frequency response of the filter engine as the Filter module runs it at the host rate: the
    engine's own models (the resonant one-pole, the state-variable filter with its second stage at a fixed resonance,
    the warm model's loop at its resting clipping gain) taken as linear systems of two sub-steps per sample on the
    held input, evaluated on the unit circle. It is what a quiet signal meets; it leaves out the saturations that a
    loud signal drives (the state-variable damping rising with the band-pass level, the warm model's clipping curve)
    and the warm model's tiny noise. Pure and allocation free. Any thread. */
class FilterEngineResponse
{
public:
    /** What a band's response depends on beyond its type, cutoff and resonance. */
    struct Settings
    {
        double sampleRate = 44100.0;
        /** The warm model's limited resonance law: safe resonance on, or the host transport stopped. */
        bool safe = false;
        /** The warm model's clipping curve 0 ("Soft"), else curve 1. */
        bool curve0 = true;
    };

    /** The complex response of Filter type k (0 "Clean LP 6dB" .. 19 "Clean Peak 24dB"; any other value the 12 dB
        low-pass) at the cutoff lane value t and resonance lane value r (both 0 to 1) and the frequency in hertz. */
    static std::complex<double> of (int k, float t, float r, double hertz, const Settings& settings) noexcept;

    /** The magnitude of `of` in decibels (20 log10), floored at -240 dB. */
    static double levelInDecibels (int k, float t, float r, double hertz, const Settings& settings) noexcept;
};

#pragma once

#include "dsp/Port.h"
#include "tables/OversamplingTables.h"

#include <algorithm>
#include <cmath>

/** The mappings that the filter engine's models share: cutoff value to frequency, the stereo spread, the
    half-angle warp with its rational tangent and the soft saturator. All inline and allocation free. */
namespace FilterLaws
{
/** The links a filter model keeps into its owner's parameter block: cutoff, stereo offset and resonance (or
    feedback) port buffers, read only, and the stereo signal it filters in place. */
struct FilterModelPorts
{
    const MonoPort* cutoff = nullptr;
    const MonoPort* stereoOffset = nullptr;
    const MonoPort* resonance = nullptr;
    StereoPort* audio = nullptr;
};

/** Frequency of cutoff value 0 in Hz; value 1 is 1024 times this. */
inline constexpr double baseFrequency = SharedConstants::lowestScaleFrequency;

/** ln 1024: the exponent factor of the ten-octave cutoff range. */
inline constexpr double lnCutoffRange = OversamplingTables::tenOctavesLog;

/** Limit of the half angle of the one-pole and state-variable models, just under pi / 2. */
inline constexpr float halfAngleLimit = 1.5700114f;

/** Limits a value to 0..1; NaN passes through as the models leave it. */
inline float clampUnit (float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

/** The signed square spread of a stereo offset o (0.5: none): 0.5 u |u| with u = 2o - 1, in -0.5..0.5. */
inline float stereoSpread (float offset) noexcept
{
    const float u = 2.0f * offset - 1.0f;
    return std::copysign (0.5f * u * u, u);
}

/** exp (v ln 1024): the cutoff value's frequency as a multiple of the base frequency, in double. */
inline double cutoffRatio (float v) noexcept
{
    return std::exp (static_cast<double> (v) * lnCutoffRange);
}

/** The [7/6] rational approximation of tan w, single precision, nested form. */
inline float rationalTan (float w) noexcept
{
    const float x = w * w;
    const float numerator = (((x - 378.0f) * x + 17325.0f) * x - 135135.0f) * w;
    const float denominator = ((28.0f * x - 3150.0f) * x + 62370.0f) * x - 135135.0f;
    return numerator / denominator;
}

/** Frequency coefficient of a model that advances 1 / warp times per sample: tan of warp x pi f / fs for the
    clamped cutoff value v, with phi = pi x base frequency / fs, the angle limited to just under pi / 2. */
inline float warpedCoefficient (float v, double phi, float warp) noexcept
{
    const float omega = warp * static_cast<float> (cutoffRatio (v) * phi);
    return rationalTan (std::min (omega, halfAngleLimit));
}

/** Frequency coefficient of the models that advance twice per sample: tan of half the angle pi f / fs of the
    clamped cutoff value v, with phi = pi x base frequency / fs. */
inline float halfAngleCoefficient (float v, double phi) noexcept
{
    return warpedCoefficient (v, phi, 0.5f);
}

/** The warp of a model stream with `factor` updates per parameter frame: the models already advance twice per
    sample at the host rate, so a two-sample stream keeps the half angle and a four-sample stream takes a quarter. */
inline float streamWarp (int factor) noexcept
{
    return factor >= 4 ? 0.25f : 0.5f;
}

/** The coefficient step of `runStreamChunk` for the models with a warped tangent: writes the coefficients of the
    clamped per-channel cutoff values into gL and gR (the linked path computes one for both). */
inline auto warpedCoefficients (double phi, float warp, float& gL, float& gR) noexcept
{
    return [phi, warp, &gL, &gR] (auto linked, float leftValue, float rightValue) noexcept
    {
        gL = warpedCoefficient (clampUnit (leftValue), phi, warp);
        gR = decltype (linked)::value ? gL : warpedCoefficient (clampUnit (rightValue), phi, warp);
    };
}

/** The soft saturator: x limited to +-3, x (x^2 + 27) / (9x^2 + 27), limited to +-1. */
inline float rationalSoftClip (float x) noexcept
{
    const float w = std::clamp (x, -3.0f, 3.0f);
    const float p = w * (w * w + 27.0f) / (9.0f * w * w + 27.0f);
    return std::clamp (p, -1.0f, 1.0f);
}

/** Half saturated, half linear: what the phaser feeds back and the comb writes into its line. */
inline float halfSoftClip (float x) noexcept
{
    return 0.5f * rationalSoftClip (x) + 0.5f * x;
}

/** A port's value for sample i: element i when the port varies, element 0 otherwise. */
template <bool Varying>
inline float portValue (const MonoPort& port, int i) noexcept
{
    if constexpr (Varying)
        return port[i];
    else
        return port[0];
}

/** True when the stereo offset takes the linked path: constant and exactly 0.5. */
inline bool isLinked (const MonoPort& stereoOffset) noexcept
{
    return ! stereoOffset.isVarying() && stereoOffset[0] == 0.5f;
}

/** Calls f.template operator()<b0, b1, ...>() with the run-time flags turned into template arguments, so that
    every combination of per-block decisions has its own loop. */
template <bool... Chosen, typename F>
inline void withFlags (F&& f)
{
    f.template operator()<Chosen...>();
}

template <bool... Chosen, typename F, typename... Rest>
inline void withFlags (F&& f, bool first, Rest... rest)
{
    if (first)
        withFlags<Chosen..., true> (f, rest...);
    else
        withFlags<Chosen..., false> (f, rest...);
}
/** `runChunk` over a stream of `streamLength` samples per channel for `frames` parameter frames: the constant
    signal is expanded over the whole stream, and `tick (i, linked)` runs frame i, whose stream samples it finds
    itself. A stream longer than a block is outside the contract and leaves everything as it is. Audio thread. */
template <typename Coefficients, typename Resonance, typename Tick>
inline void runStreamChunk (const FilterModelPorts& ports,
                            int frames,
                            int streamLength,
                            bool alwaysSpread,
                            Coefficients&& coefficients,
                            Resonance&& resonance,
                            Tick&& tick) noexcept
{
    if (streamLength > maxBlockSize)
        return;

    const int n = frames;
    ports.audio->expand (streamLength);
    const auto& cutoff = *ports.cutoff;
    const auto& offset = *ports.stereoOffset;
    const auto& control = *ports.resonance;

    withFlags (
        [&]<bool Linked, bool CutoffVaries, bool OffsetVaries, bool ResonanceVaries>() noexcept
        {
            const std::bool_constant<Linked> linked;
            float spread = Linked ? 0.0f : stereoSpread (offset[0]);
            auto update = [&] (int i) noexcept
            {
                const float c = portValue<CutoffVaries> (cutoff, i);
                if constexpr (! Linked && OffsetVaries)
                    spread = stereoSpread (offset[i]);
                coefficients (linked, c + spread, c - spread);
            };

            if constexpr (! CutoffVaries && ! OffsetVaries)
                update (0);
            if constexpr (! ResonanceVaries)
                resonance (control[0]);

            for (int i = 0; i < n; ++i)
            {
                if constexpr (CutoffVaries || OffsetVaries)
                    update (i);
                if constexpr (ResonanceVaries)
                    resonance (control[i]);
                tick (i, linked);
            }
        },
        ! alwaysSpread && isLinked (offset),
        cutoff.isVarying(),
        offset.isVarying(),
        control.isVarying());
}

/** The chunk frame every model follows, over the first n samples of the ports' stereo signal:
    - a constant signal is expanded (and marked varying, even for n = 0);
    - the linked path (one coefficient set) is taken when the stereo offset is constant and exactly 0.5, unless
      `alwaysSpread`; otherwise the offset's signed-square spread d moves the left value to c + d and the right to
      c - d;
    - `coefficients (linked, left, right)` (linked a std::bool_constant) gets the per-channel cutoff values once
      when the cutoff and offset ports are constant, else before every sample; `resonance (r)` once or per sample
      likewise, after the coefficients;
    - `tick (i, linked)` then runs sample i.
    Each combination of per-block decisions gets its own loop. Audio thread. */
template <typename Coefficients, typename Resonance, typename Tick>
inline void runChunk (const FilterModelPorts& ports,
                      int n,
                      bool alwaysSpread,
                      Coefficients&& coefficients,
                      Resonance&& resonance,
                      Tick&& tick) noexcept
{
    runStreamChunk (ports, n, n, alwaysSpread, coefficients, resonance, tick);
}
} // namespace FilterLaws

#pragma once

#include <array>

/** Keeps the Pitch module's two detector-driven engines (WSOLA and PSOLA) of every band in step with the delay that
    the module's pitch detector adds, so that the shifted signal and the detector's findings line up.

    Modes 0 and 2 are driven by the detector: their engines get its delay as extra delay; every other mode gets 0.
    An engine whose extra delay already has the value is left untouched. Audio thread (or wherever the Pitch
    processor changes mode): no allocation. */
class PitchShifterLatency
{
public:
    /** The delay settings of a band's WSOLA engine. */
    struct Wsola
    {
        int extraDelay = 0;
    };

    /** The delay settings of a band's PSOLA engine and of its grain reader. */
    struct Psola
    {
        int extraDelay = 0;
        /** The grain reader's grain length in samples. */
        int grainLength = 0;
        /** The engine's fixed offset in samples. */
        int fixedOffset = 0;
        /** The longest period the engine handles, in samples. */
        float maxPeriod = 0.0f;
        int writeDelay = 0;
        int totalDelay = 0;
        int bufferDelay = 0;
        /** Where the grain reader starts behind the write position. */
        int grainStartOffset = 0;
    };

    /** One band's two engines; `wsolaChanged` is called when the WSOLA engine's extra delay changed, so that it
        re-runs its sample-rate set-up. */
    struct Band
    {
        Wsola* wsola = nullptr;
        Psola* psola = nullptr;
    };

    /** The extra delay of a mode: the detector's delay for modes 0 and 2, else 0. */
    static int extraDelayFor (int mode, int detectorDelay) noexcept;

    /** Whether the mode uses the detector's delay (modes 0 and 2). */
    static bool usesDetectorDelay (int mode) noexcept { return mode == 0 || mode == 2; }

    /** Sets a PSOLA engine's extra delay to e and recomputes its delays; false (nothing touched) when it already
        had e. With g the grain length, w the fixed offset and m the maximum period: L = max(e + 7 + w + g,
        ceil(2m) + e); write delay L - w; total and buffer delay L; grain start max(0, L - trunc(2g / 3)). */
    static bool alignPsola (Psola& psola, int e) noexcept;

    /** Sets a WSOLA engine's extra delay to e; false when it already had e. */
    static bool alignWsola (Wsola& wsola, int e) noexcept;

    /** Aligns every band's engines for the mode; calls wsolaChanged (band index) for each WSOLA engine whose extra
        delay changed. Returns whether the detector delay is in use. */
    template <typename F>
    static bool update (int mode, int detectorDelay, const std::array<Band, 3>& bands, F&& wsolaChanged)
    {
        const int e = extraDelayFor (mode, detectorDelay);
        for (int b = 0; b < 3; ++b)
        {
            const auto& band = bands[(std::size_t) b];
            if (band.wsola != nullptr && alignWsola (*band.wsola, e))
                wsolaChanged (b);
            if (band.psola != nullptr)
                alignPsola (*band.psola, e);
        }
        return usesDetectorDelay (mode);
    }
};

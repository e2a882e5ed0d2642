#pragma once

#include "dsp/AudioNode.h"
#include "dsp/FilterLaws.h"

class FilterAudioMath;

/** The clean 6 dB filter: a plain trapezoidal one-pole low-pass blended with a hidden resonant loop of two
    one-pole stages whose feedback saturates softly. The high-pass is the input minus the low-pass. Both run
    twice per sample on the held input, so the cutoff uses the half-angle warp.

    Built on the message thread with its owner; the run procedures run on the audio thread and allocate nothing. */
class ResonantOnePole : public AudioNode
{
public:
    struct Channel
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
        float s3 = 0.0f;
    };

    /** Needs the "FilterAudioMath" service. */
    ResonantOnePole (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports);

    /** Filters the first n samples of both channels in place. Audio thread. */
    void runLowPass (int n) noexcept;
    void runHighPass (int n) noexcept;

    /** Filter a stream of `factor` (2 or 4) samples per parameter frame, `frames` frames (at most 512 / factor),
        in place: one sub-step per stream sample with the coefficients of its frame, tuned to the stream's rate.
        The high-pass writes each sample minus its own low-pass. Audio thread. */
    void runLowPassStream (int frames, int factor) noexcept;
    void runHighPassStream (int frames, int factor) noexcept;

    /** One sample of each channel: two sub-steps on the held input, then the response written back. */
    void tickLowPass (float gL, float gR, float k, float& left, float& right) noexcept;
    void tickHighPass (float gL, float gR, float k, float& left, float& right) noexcept;

    /** One band's filter in `runTogether`: its input channels and where its output goes (the same buffers for a band
        filtered in place). The filter's ports are read as a host-rate run reads them. */
    struct BandRun
    {
        ResonantOnePole* filter = nullptr;
        const float* input[2]{};
        float* output[2]{};
    };

    /** True when a host-rate run over n samples would take its constant-port loop (the only runs `runTogether`
        takes). */
    bool stepsOnConstantPorts (int n) const noexcept;

    /** The host-rate low-pass (or high-pass) run of two or three bands' filters over the same n (1..512) samples,
        the bands' channels side by side in registers (two bands in four lanes, three in eight where the processor
        has them, else in two registers of four): each band's output and states
        come out exactly as its own run would leave them. Runs nothing and returns false unless every filter
        `stepsOnConstantPorts` and count is 2 or 3. Audio thread. */
    static bool runTogether (bool highPass, BandRun* bands, int count, int n) noexcept;

    /** Clears the six states. */
    void reset() noexcept;

    /** The resonance factor for a resonance value, limited to 0..1: cbrt (r) x 1.995. */
    static float resonanceFactor (float r) noexcept;

    const Channel& getChannel (int channel) const noexcept { return channel == 0 ? m_left : m_right; }

    /** Advances one channel once; returns the low-pass output (y1 - p) x 2/3 + p. */
    static float subStep (float x, float g, float k, Channel& state) noexcept;

private:
    template <bool HighPass, int Factor>
    void run (int frames) noexcept;

    /** The bands of `runTogether` in `Quads` registers of floats V (four lanes, or eight for three bands in one). */
    template <bool HighPass, typename V, int Quads>
    static void runLanes (BandRun* bands, int count, int n) noexcept;

    /** runLanes of three bands in one register of eight lanes, compiled for processors that have it. */
    template <bool HighPass>
    static void runEight (BandRun* bands, int n) noexcept;

    /** The coefficients and resonance factor that a chunk on constant ports uses, as its chunk frame sets them. */
    void constantTerms (float& gL, float& gR, float& k) const noexcept;

    bool hasConstantPorts() const noexcept;

    FilterLaws::FilterModelPorts m_ports;
    const FilterAudioMath* m_filterAudioMath;
    Channel m_left;
    Channel m_right;
};

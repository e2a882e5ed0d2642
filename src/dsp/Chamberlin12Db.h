#pragma once

#include "dsp/AudioNode.h"
#include "dsp/FilterLaws.h"

class FilterAudioMath;

/** One stereo two-pole state-variable filter: two trapezoidal integrators solved without delay in the loop,
    advanced twice per sample on the held input, with a resonance feedback that saturates as the band-pass signal
    grows. Low-pass, high-pass, band-pass, notch and peak differ only in the signal they output.

    Built on the message thread with its owner; the run procedures run on the audio thread and allocate nothing. */
class Chamberlin12Db : public AudioNode
{
public:
    enum class Response
    {
        lowPass,
        highPass,
        bandPass,
        notch,
        peak
    };

    struct Channel
    {
        float hp = 0.0f;
        float bp = 0.0f;
        float lp = 0.0f;
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    /** Needs the "FilterAudioMath" service. */
    Chamberlin12Db (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports);

    /** Filter the first n samples of both channels in place. Audio thread. */
    void runLowPass (int n) noexcept;
    void runHighPass (int n) noexcept;
    void runBandPass (int n) noexcept;
    void runNotch (int n) noexcept;
    void runPeak (int n) noexcept;

    /** The 24 dB form: this stage and then `second` (with its own ports) on the first n samples of the shared
        signal, with the result of running this stage over the chunk and then `second` over its output. While both
        stages' cutoff, stereo-offset and resonance ports are constant, the two step together sample by sample, so
        that their chains of dependent steps overlap. Audio thread. */
    void runCascade (Response response, Chamberlin12Db& second, int n) noexcept;

    /** One band's 24 dB cascade in `runCascadesTogether`: its two stages, its input channels and where its output
        goes (the same buffers for a band filtered in place). The stages' ports are read as `runCascade` reads them. */
    struct CascadeRun
    {
        Chamberlin12Db* first = nullptr;
        Chamberlin12Db* second = nullptr;
        const float* input[2]{};
        float* output[2]{};
    };

    /** True when `runCascade` with `second` over n samples would step both stages together on constant ports (the
        only cascades `runCascadesTogether` takes). */
    bool cascadesOnConstantPorts (const Chamberlin12Db& second, int n) const noexcept;

    /** `runCascade` of two or three bands' cascades of one response over the same n (1..512) samples, the bands'
        channels side by side in registers of two bands each: each band's output, channel records, coefficients and
        damping come out exactly as its own `runCascade` would leave them. Runs nothing and returns false unless
        every band `cascadesOnConstantPorts`, count is 2 or 3 and the response is not the peak. Audio thread. */
    static bool runCascadesTogether (Response response, CascadeRun* bands, int count, int n) noexcept;

    /** True when a host-rate run over n samples would take its constant-port loop (the only stages
        `runStagesTogether` takes). */
    bool stepsOnConstantPorts (int n) const noexcept;

    /** The host-rate run of one response (the peak too) by two or three bands' single stages (each run's `first`;
        `second` is not read) over the same n (1..512) samples, the bands' channels side by side as in
        `runCascadesTogether`: each band's output, channel records, coefficients and damping come out exactly as its
        own run would leave them. Runs nothing and returns false unless every stage `stepsOnConstantPorts` and count
        is 2 or 3. Audio thread. */
    static bool runStagesTogether (Response response, CascadeRun* bands, int count, int n) noexcept;

    /** Filters a stream of `factor` (2 or 4) samples per parameter frame, `frames` frames (at most 512 / factor),
        in place: one sub-step per stream sample, each sample replaced by the response of its own sub-step (the
        notch writes high-pass plus low-pass, the peak the input plus band-pass), with the coefficients of its
        frame tuned to the stream's rate. Audio thread. */
    void runStream (Response response, int frames, int factor) noexcept;

    /** One update of a channel record for input x; the record then holds the update's outputs. */
    static void subStep (float x, float g, float damping, Channel& state) noexcept;

    /** Both channel records back to zero; the coefficients stay. */
    void reset() noexcept;

    /** Damping from a resonance value, limited to 0..1: (1 - cbrt r) x 0.9975 + 0.0025; the notch uses
        cbrt (1 - r), so its control runs the other way. */
    static float damping (float r, bool notch) noexcept;

    /** The feedback saturation K (b) = 2 - 2 t / b, 1 at b = 0. */
    static float saturation (float b) noexcept;

    float getLeftCoefficient() const noexcept { return m_gL; }
    float getRightCoefficient() const noexcept { return m_gR; }
    float getDamping() const noexcept { return m_damping; }
    const Channel& getChannel (int channel) const noexcept { return channel == 0 ? m_left : m_right; }

private:
    /** The chunk of `frames` control values: factor 1 the host-rate block, 2 or 4 a stream. */
    template <Response R, int Factor>
    void run (int frames) noexcept;

    template <int Factor>
    void runStreamResponse (Response response, int frames) noexcept;

    template <Response R>
    void runCascadeResponse (Chamberlin12Db& second, int n) noexcept;

    /** The cascades (`Stages` 2) or single stages (1) of `count` bands in `Quads` registers of floats V (two bands
        each in four lanes, three in eight). */
    template <Response R, typename V, int Quads, int Stages>
    static void runCascadeLanes (CascadeRun* bands, int count, int n) noexcept;

    /** runCascadeLanes in the widest registers this processor offers. */
    template <Response R, int Stages>
    static void runBandLanes (CascadeRun* bands, int count, int n) noexcept;

    /** runCascadeLanes of three bands in one register of eight lanes, compiled for processors that have it. */
    template <Response R, int Stages>
    static void runCascadeEight (CascadeRun* bands, int count, int n) noexcept;

    /** True while the cutoff, stereo-offset and resonance ports are all constant blocks. */
    bool hasConstantPorts() const noexcept;

    template <Response R>
    static float tick (float x, float g, float damping, Channel& state) noexcept;

    /** The response of the latest update of a record whose input was x. */
    template <Response R>
    static float output (float x, const Channel& state) noexcept;

    FilterLaws::FilterModelPorts m_ports;
    const FilterAudioMath* m_filterAudioMath;
    float m_gL = 0.0f;
    float m_gR = 0.0f;
    float m_damping = 0.0f;
    Channel m_left;
    Channel m_right;
};

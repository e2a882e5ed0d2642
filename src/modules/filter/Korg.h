#pragma once

#include "dsp/AudioNode.h"
#include "dsp/LanePair.h"
#include "modules/filter/FilterWrapperParameters.h"

#include <cstdint>

class AudioMath;
class FilterAudioMath;

namespace KorgDetail
{
template <typename V>
struct StepTerms;
template <typename V>
struct Running;
template <typename V>
struct Chunk;
} // namespace KorgDetail

/** One coefficient set of the warm model: prewarped cutoff g, G = 1 / (1 + g) and the mode terms a and b. */
struct KorgCoefficients
{
    double g = 0.0;
    double G = 0.0;
    double a = 0.0;
    double b = 0.0;
};

/** The warm filter: two trapezoidal one-pole stages solved together with a resonance feedback whose gain is bent
    by a clipping curve, two model steps per sample on the held input, an input drive smoothed per sample (the
    output is divided by it again), a tiny noise while the feedback passes the curve's oscillation threshold, and
    a safe resonance law used while safe resonance is on or the host is not playing. Filters in `Sample`
    precision (the engine uses double); the control mappings are single precision.

    Built on the message thread with its owner; the run procedures run on the audio thread, read the linked
    states directly and allocate nothing. */
template <typename Sample>
class Korg : public AudioNode
{
public:
    enum class Response
    {
        lowPass,
        highPass,
        bandPass,
        notch
    };

    /** Initial noise generator state. */
    static constexpr std::uint32_t initialNoiseSeed = 0x8da2537cu;

    /** Needs the "AudioMath" and "FilterAudioMath" services. */
    Korg (const AudioNode* parent, const FilterWrapperParameters& parameters);

    /** Filter the first n samples of both channels in place. Audio thread. */
    void runLowPass (int n) noexcept;
    void runHighPass (int n) noexcept;
    void runBandPass (int n) noexcept;
    void runNotch (int n) noexcept;

    /** The 24 dB cascade: this stage and then `second` on every sample, with `second`'s own resonance scale (set
        by the caller). The result is that of running this stage over the chunk and then `second` over its output;
        stepping both per sample lets the two stages' computations overlap. Audio thread. */
    void runCascade (Response response, Korg& second, int n) noexcept;

    /** One band's warm stage (`second` null) or 24 dB cascade (`second` its second stage, its resonance scale set
        as for the band's own run) in `runTogether`: its input channels and where its output goes (the same
        buffers for a band filtered in place). The stages read their ports and settings as their own runs do. */
    struct BandRun
    {
        Korg* first = nullptr;
        Korg* second = nullptr;
        const float* input[2]{};
        float* output[2]{};
    };

    /** True when a host-rate run over n (1..512) samples would take the constant-port loop (the only runs
        `runTogether` takes). */
    bool stepsOnConstantPorts (int n) const noexcept { return n >= 1 && hasConstantPorts (n); }

    /** The host-rate run of one response by two or three bands' stages (all single stages or all cascades, all on
        one clipping curve) over the same n samples, the bands' channels side by side in wide registers: each
        band's output, states, drive glide, noise generator, coefficients and feedback come out exactly as its own
        run would leave them. Runs nothing and returns false unless every stage `stepsOnConstantPorts`, the bands
        agree on stage count and curve, and count is 2 or 3. Audio thread. */
    static bool runTogether (Response response, BandRun* bands, int count, int n) noexcept;

    /** Filters a stream of `factor` (2 or 4) samples per parameter frame, `frames` frames (at most 512 / factor),
        in place with this stage alone: the same per-block choices and mappings as the host-rate procedures (the
        cutoff warped for the stream's rate), and one model step, one drive-glide step and one noise value per
        stream sample. Audio thread. */
    void runStream (Response response, int frames, int factor) noexcept;

    /** Back to silence: first-sample flag set, drive smoother and integrators zeroed, noise restarted. */
    void reset() noexcept;

    /** The factor on the resonance control (the second stage of the 24 dB types runs with 0.278 or 1). */
    void setResonanceScale (float scale) noexcept { m_resonanceScale = scale; }
    float getResonanceScale() const noexcept { return m_resonanceScale; }

    /** The feedback amount k for a resonance control under a law and curve (low-pass, high-pass, band-pass). */
    static float feedbackAmount (float r, bool safe, bool curve0, float scale) noexcept;

    /** The notch's feedback amount: min (1.999, 2 sqrt (clamp (1 - r scale, 0, 1))). */
    static float notchFeedbackAmount (float r, float scale) noexcept;

    /** The drive gain for a drive setting: d^2 x 15.5 + 0.5 (curve 0) or d^2 x 15 + 1 (curve 1). */
    static float driveTarget (float drive, bool curve0) noexcept;

    /** The clipping curve's gain on the feedback at stage-2 state v (offset included). */
    static double clippingGain (bool curve0, double v) noexcept;

    double getFeedback() const noexcept { return m_feedback; }
    float getDriveTarget() const noexcept { return m_driveTarget; }
    const KorgCoefficients& getLeftCoefficients() const noexcept { return m_coefLeft; }
    const KorgCoefficients& getRightCoefficients() const noexcept { return m_coefRight; }
    std::uint32_t getNoiseSeed() const noexcept { return m_noiseSeed; }
    float getDriveSmoothing() const noexcept { return m_driveSmoothing; }

    /** The three stages of the drive glide; the last is the gain in use. */
    float getDriveStage (int index) const noexcept
    {
        return index == 0 ? m_driveSmooth1 : (index == 1 ? m_driveSmooth2 : m_driveSmooth3);
    }

    /** The integrator states s1 and s2 of a channel. */
    Sample getState (int channel, int index) const noexcept
    {
        return channel == 0 ? (index == 0 ? m_s1Left : m_s2Left) : (index == 0 ? m_s1Right : m_s2Right);
    }

private:
    template <Response R>
    void runResponse (int n, Korg* second) noexcept;

    /** `safe` only changes the feedback amount, worked out at resonance updates: a run-time choice, so that the
        chunk loops are compiled once per response, curve and cascade rather than twice more. */
    template <Response R, bool Curve0, bool Cascade>
    void setUp (int n, Korg* second, bool safe) noexcept;

    /** True while the cutoff, stereo-offset and resonance ports are constant blocks and n fits a block. */
    bool hasConstantPorts (int n) const noexcept;

    /** A chunk's start: the drive target, the running values loaded, and the chunk frame over n samples (ticked in
        place), or with n = 0 only the coefficients, feedback and step terms that a constant-port chunk holds. */
    template <Response R, bool Curve0, bool Cascade>
    KorgDetail::Chunk<LanePair::Of<Sample>>
    startChunk (int n, Korg* second, bool safe, float* left, float* right) noexcept;

    /** runTogether of one response and curve, of single stages or cascades (compiled in KorgGroup.cpp). */
    template <Response R, bool Curve0, bool Cascade>
    static void runGroup (BandRun* bands, int count, int n) noexcept;

    /** setUp with a second stage, compiled in a unit of its own (KorgCascade.cpp). */
    template <Response R, bool Curve0>
    void runCascadeResponse (int n, Korg& second, bool safe) noexcept;

    /** One sample of each channel from the running values of a chunk: one glide step, one noise value, then
        `Steps` model steps per channel on the held input (2 at the host rate, 1 per stream sample); the last step's
        output is written back. */
    template <Response R, bool Curve0, int Steps>
    [[gnu::always_inline]] inline void tick (KorgDetail::Running<LanePair::Of<Sample>>& run,
                                             const KorgDetail::StepTerms<LanePair::Of<Sample>>& terms,
                                             float& left,
                                             float& right) const noexcept;

    /** The running values as the chunk loops hold them, and back into the fields. */
    KorgDetail::Running<LanePair::Of<Sample>> loadRunning() const noexcept;
    void storeRunning (const KorgDetail::Running<LanePair::Of<Sample>>& run) noexcept;

    /** Marks the running values' glide as settled for a chunk when it already sits at the chunk's drive target. */
    static void settleGlide (KorgDetail::Running<LanePair::Of<Sample>>& run, float target) noexcept;

    /** The step terms of both channels from the current coefficient sets (the left set in both lanes on the linked
        path) and feedback amount. */
    template <Response R, bool Curve0>
    [[gnu::always_inline]] inline KorgDetail::StepTerms<LanePair::Of<Sample>> pathTerms (bool linked) const noexcept;

    /** The feedback amount k of a response under a law and curve, widened to double. */
    template <Response R, bool Curve0>
    static double feedbackFor (float r, bool safe, float scale) noexcept;

    template <Response R, bool Curve0, int Factor>
    void streamSetUp (int frames, bool safe) noexcept;

    template <Response R, int Factor>
    void runStreamResponse (int frames) noexcept;

    template <int Factor>
    void runStreamFactor (Response response, int frames) noexcept;

    /** The glide coefficient of the host rate, written once per block. */
    void updateDriveSmoothing() noexcept;

    /** The limited resonance law: safe resonance on, or the host transport stopped. */
    bool isSafe() const noexcept;

    /** The clipping gain at v as numerator over denominator, for one value (V a floating type) or for both channels
        side by side (V a two-lane vector of them, each lane computed as the one-value form computes it). */
    template <bool Curve0, typename V>
    static void clippingFraction (V v, V& numerator, V& denominator) noexcept;

    /** The terms of a model step that follow from a coefficient set and the feedback amount: V a floating type and C
        a coefficient set for one channel, or V a lane pair and C a coefficient set of lane pairs for both. */
    template <Response R, bool Curve0, typename V, typename C>
    [[gnu::always_inline]] inline KorgDetail::StepTerms<V> stepTerms (const C& c) const noexcept;

    /** One model step on the states of one channel or of both side by side, with the held input x given as x times
        the input factor, x times the state-input factor and 2 x; returns the step's output. */
    template <Response R, bool Curve0, typename V>
    [[gnu::always_inline]] static inline V
    modelStep (const KorgDetail::StepTerms<V>& terms, V input, V stateInput, V twoX, V& s1, V& s2) noexcept;

    /** A coefficient set for the cutoff value v; `warp` scales the host-rate half angle (0.5 on a four-sample
        stream). */
    void computeCoefficients (float v, KorgCoefficients& target, Response response, float warp = 1.0f) const noexcept;

    FilterWrapperParameters m_parameters;
    const AudioMath* m_audioMath;
    const FilterAudioMath* m_filterAudioMath;
    bool m_firstSample = true;
    float m_driveSmooth1 = 0.0f;
    float m_driveSmooth2 = 0.0f;
    float m_driveSmooth3 = 0.0f;
    float m_driveSmoothing = 1.0f;
    float m_driveTarget = 1.0f;
    float m_resonanceScale = 1.0f;
    double m_feedback = static_cast<double> (2.0f * 0.21544346f);
    KorgCoefficients m_coefLeft;
    KorgCoefficients m_coefRight;
    Sample m_s1Left = 0;
    Sample m_s2Left = 0;
    Sample m_s1Right = 0;
    Sample m_s2Right = 0;
    std::uint32_t m_noiseSeed = initialNoiseSeed;
};

extern template class Korg<double>;

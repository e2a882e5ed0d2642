#pragma once

#include "dsp/AudioNode.h"
#include "dsp/FilterLaws.h"

class FilterAudioMath;

/** One channel's chain of up to sixteen first-order all-pass stages: the stage states and the chain's output at
    the previous sample. A chain of N stages uses the first N states and leaves the others as they are. */
struct PhaserAllpassChain
{
    float states[16]{};
    float previousOutput = 0.0f;
};

/** The phaser model: per channel a chain of 4, 8, 12 or 16 identical all-pass stages whose coefficient follows
    the cutoff, with negative feedback from the chain's output to its input through a soft saturator, solved
    within the sample. Mode 1 mixes the chain with the dry signal and turns its feedback down as the control
    rises; mode 0 writes the chain alone, its feedback growing with the control.

    Built on the message thread with its owner; `run` runs on the audio thread and allocates nothing. */
class Phaser : public AudioNode
{
public:
    /** Needs the "FilterAudioMath" service. */
    Phaser (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports);

    /** Filters the first n samples of both channels in place with `stages` (4, 8, 12 or 16) all-pass stages in
        `mode` 0 or 1. With n <= 0 only the chunk constants are stored. Audio thread. */
    void run (int n, int stages, int mode) noexcept;

    /** `run` over a stream of `factor` (2 or 4) samples per parameter frame, `frames` frames (at most
        512 / factor): the all-pass angle is divided by the factor, and every stream sample passes the chains with
        the coefficients and feedback of its frame. Audio thread. */
    void runStream (int frames, int stages, int mode, int factor) noexcept;

    /** Both chains and their previous outputs back to zero; the coefficients and feedback stay. */
    void reset() noexcept;

    /** One band's phaser in `runTogether`: its input channels and where its output goes (the same buffers for a
        band filtered in place). The ports of the phaser (cutoff, offset, feedback, and its audio port, which is
        expanded) are read as `run` reads them. */
    struct BandRun
    {
        Phaser* phaser = nullptr;
        const float* input[2]{};
        float* output[2]{};
    };

    /** `run` of two or three phasers with the same stage count and mode over the same n (1..512) samples, their
        chains stepped side by side in the lanes of two registers: every phaser's output, chains, coefficients and
        feedback come out exactly as its own `run` would leave them. Any other count or n runs nothing and returns
        false. Audio thread. */
    static bool runTogether (BandRun* bands, int count, int n, int stages, int mode) noexcept;

    /** One sample through a chain of 4, 8, 12 or 16 stages sharing coefficient a, with feedback amount k (0 or
        more, as `feedbackAmount` gives it); returns the chain's output. */
    static float processChain4 (PhaserAllpassChain& chain, float x, float a, float k) noexcept;
    static float processChain8 (PhaserAllpassChain& chain, float x, float a, float k) noexcept;
    static float processChain12 (PhaserAllpassChain& chain, float x, float a, float k) noexcept;
    static float processChain16 (PhaserAllpassChain& chain, float x, float a, float k) noexcept;

    /** The all-pass coefficient (t - 1) / (t + 1), t the tangent of warp x pi f / fs, for a cutoff value (not
        clamped); phi is pi x base frequency / fs, the angle pi f / fs is limited to 0.4999 pi before the warp
        (1 for one update per host sample, 1 / factor on a stream). */
    static float allpassCoefficient (float cutoff, double phi, float warp = 1.0f) noexcept;

    /** The saturating feedback's gain at v: (0.5 softclip (v) + 0.5 v) / v, exactly 1 at 0. */
    static float feedbackGain (float v) noexcept;

    /** The feedback amount of a mode: 0.55 (1 - r) in mode 1, 0.99 r in mode 0, r limited to 0..1 first. */
    static float feedbackAmount (float r, int mode) noexcept;

    float getLeftCoefficient() const noexcept { return m_aL; }
    float getRightCoefficient() const noexcept { return m_aR; }
    float getFeedback() const noexcept { return m_feedback; }
    const PhaserAllpassChain& getChain (int channel) const noexcept { return channel == 0 ? m_left : m_right; }

private:
    /** The powers of a chain's coefficient that one sample uses: a^1 to a^4 within a group of four stages, a^8 and
        a^12 between groups, and the gain a^N of the whole chain on its input; V is float for one chain, or a
        register of both channels' chains side by side. */
    template <typename V>
    struct ChainPowers
    {
        V a{}, a2{}, a3{}, a4{}, a8{}, a12{};
        V gain{};
    };

    /** Both channels' chains side by side in one register: lane 0 left, lane 1 right. */
    struct ChainPair;

    /** What a chunk's parameter frames hand the chains: per frame the left and right cutoff values (in the arrays
        the caller gives) and the feedback amount, the last values, how often the coefficients were updated and how
        many frames ran. */
    struct FrameValues
    {
        float* left = nullptr;
        float* right = nullptr;
        float* feedback = nullptr;
        float leftValue = 0.0f;
        float rightValue = 0.0f;
        int coefficientUpdates = 0;
        int framesRun = 0;

        /** Once per frame when the cutoff or the stereo offset varies (then there is more than one frame). */
        bool varying() const noexcept { return coefficientUpdates > 1 && framesRun > 0; }
    };

    /** Reads the ports over `frames` frames into `values` (its arrays hold maxBlockSize values). */
    template <int Mode, int Factor>
    void collectFrames (int frames, FrameValues& values) noexcept;

    template <int Stages, int Mode, int Count>
    static void runChainsTogether (BandRun* bands, int n) noexcept;

    template <int Stages, typename V>
    [[gnu::always_inline]] static void chainPowers (V a, ChainPowers<V>& powers) noexcept;

    /** One sample through a chain; V, Chain and Powers are float, `PhaserAllpassChain` and `ChainPowers<float>` for
        one channel, or the register forms for both (the same operations in each lane). */
    template <int Stages, typename V, typename Chain>
    [[gnu::always_inline]] static V processChain (Chain& chain, V x, V a, const ChainPowers<V>& powers, V k) noexcept;

    template <typename V>
    static V feedbackGainOf (V v) noexcept;

    /** The feedback gain at v = p / q (q > 0) as numerator and denominator, without a division. */
    template <typename V>
    [[gnu::always_inline]] static void feedbackGainFraction (V p, V q, V& numerator, V& denominator) noexcept;

    /** One sample of a mode through chains whose lanes may belong to different bands: k holds each lane's
        feedback amount. */
    template <int Stages, int Mode, typename V, typename Chain>
    [[gnu::always_inline]] static V stepSample (Chain& chains, V x, V k, const ChainPowers<V>& powers) noexcept;

    /** stepSample and chainPowers with their vectors passed by reference, for the wide form: called from code built
        for wider registers, they are inlined into it. */
    template <int Stages, int Mode, typename V, typename Chain>
    [[gnu::always_inline]] static void
    stepSampleInto (Chain& chains, const V& x, const V& k, const ChainPowers<V>& powers, V& y) noexcept;
    template <int Stages, typename V>
    [[gnu::always_inline]] static void chainPowersOf (const V& a, ChainPowers<V>& powers) noexcept;

    /** The chains of three bands (a band's coefficients per frame, or its constant ones) stepped in the eight lanes of
        one wide register, where the processor has them: left and right of the three bands, the third band twice.
        Each lane's bits are those of the two-register form. */
    template <int Stages, int Mode>
    static void runThreeBandsWide (BandRun* bands,
                                   int n,
                                   const float (&coefficients)[3][2][maxBlockSize],
                                   const float (&constants)[3][2],
                                   const float (&feedback)[3][maxBlockSize],
                                   bool varying) noexcept;

    template <int Stages, int Mode, int Factor>
    void runChains (int frames) noexcept;

    template <int Factor>
    void runFactor (int frames, int stages, int mode) noexcept;

    FilterLaws::FilterModelPorts m_ports;
    const FilterAudioMath* m_filterAudioMath;
    float m_aL = 0.0f;
    float m_aR = 0.0f;
    float m_feedback = 0.0f;
    PhaserAllpassChain m_left;
    PhaserAllpassChain m_right;
};

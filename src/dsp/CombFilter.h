#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/AudioNode.h"
#include "dsp/FilterLaws.h"

/** One channel's history of the comb filter: a power-of-two ring of samples and the slot the next tick writes. */
struct CombDelayLine
{
    int size = 0;
    int mask = 0;
    AlignedBuffer<float, 16> storage;
    int writePosition = 0;
};

/** The flanger: per channel a delay line read at a fractional delay of one period of the cutoff frequency,
    damped inside the loop by a 100 Hz trapezoidal high-pass, fed back with a positive or negative sign and mixed
    with the input; whatever enters the line is softly saturated.

    The owner sizes the lines from the host rate (`sampleRateChanged`, message thread, never during a chunk) and
    passes the single-precision host rate to every chunk. Chunks run on the audio thread and allocate nothing. */
class CombFilter : public AudioNode
{
public:
    /** Damping filter values of one channel: delayed sample, damping low-pass output and its state. */
    struct Damping
    {
        float delayed = 0.0f;
        float low = 0.0f;
        float state = 0.0f;
    };

    CombFilter (const AudioNode* parent, const FilterLaws::FilterModelPorts& ports);

    /** Sizes both lines for the rate: the smallest power of two above ceil (fs / 20.6017 Hz) + 511, cleared, write
        positions back to 0; the damping values, delays and gains stay. An allocation failure leaves the lines empty
        and the filter silent-safe (chunks then pass the audio unchanged). Message thread. */
    void sampleRateChanged (float sampleRate);

    /** Chunk procedures for n samples at host rate fs. Audio thread. */
    void runPositiveFeedback (int n, float sampleRate) noexcept;
    void runNegativeFeedback (int n, float sampleRate) noexcept;

    /** A chunk over a stream of `factor` (2 or 4) samples per parameter frame at host rate fs, `frames` frames
        (at most 512 / factor): the delays count stream samples (factor x fs / f, up to the line's length less two),
        the damping keeps its host-rate coefficient, and every stream sample ticks once. Audio thread. */
    void runStream (bool positive, int frames, int factor, float sampleRate) noexcept;

    /** One band's flanger in `runTogether`: its input channels and where its output goes (the same buffers for a
        band filtered in place). Its ports are read as its own chunk reads them. */
    struct BandRun
    {
        CombFilter* comb = nullptr;
        const float* input[2]{};
        float* output[2]{};
    };

    /** `runPositiveFeedback` (or `runNegativeFeedback`) of two or three flangers over the same n (1..512) samples
        at host rate fs, their channels ticked side by side in the lanes of one register: every flanger's output,
        lines, damping values, delays and gains come out exactly as its own chunk would leave them. Any other count
        or n, or a flanger whose lines are missing, runs nothing and returns false. Audio thread. */
    static bool runTogether (BandRun* bands, int count, int n, bool positive, float sampleRate) noexcept;

    /** One sample of each channel, replaced by the flanger's output. */
    void tickPositiveFeedback (float& left, float& right) noexcept;
    void tickNegativeFeedback (float& left, float& right) noexcept;

    /** Clears the whole content of both lines and the damping values; write positions and parameters stay. */
    void reset() noexcept;

    /** The line size for a sample rate. */
    static int lineSizeFor (float sampleRate) noexcept;

    const CombDelayLine& getLine (int channel) const noexcept { return channel == 0 ? m_lineLeft : m_lineRight; }
    float getDelay (int channel) const noexcept { return channel == 0 ? m_delayLeft : m_delayRight; }
    float getFeedbackGain() const noexcept { return m_feedbackGain; }
    float getOutputGain() const noexcept { return m_outputGain; }
    float getDampingCoefficient() const noexcept { return m_dampingCoefficient; }
    const Damping& getDamping (int channel) const noexcept { return channel == 0 ? m_dampingLeft : m_dampingRight; }

private:
    template <bool Positive, int Factor>
    void run (int frames, float sampleRate) noexcept;

    template <bool Positive>
    float tickChannel (float x, float delay, CombDelayLine& line, Damping& damping) noexcept;
    struct Running;
    /** `tickChannel` of both channels side by side in the lanes of one register (the line reads and writes per
        channel), each lane's bits the single channel's, on the chunk's running values. */
    template <bool Positive>
    static void tickBoth (Running& running, float& left, float& right) noexcept;

    /** Sets the chunk's damping coefficient for the host rate; returns the longest delay the lines serve. */
    float prepareChunk (float sampleRate) noexcept;

    /** Both channels' delays of a frame's left and right cutoff values on a stream at `streamRate`. */
    static void delaysOf (float streamRate,
                          float longest,
                          float leftValue,
                          float rightValue,
                          float& leftDelay,
                          float& rightDelay) noexcept;

    /** The feedback and output gains of a control value. */
    static void gainsOf (float control, float& feedbackGain, float& outputGain) noexcept;

    /** A chunk's ports over n host-rate samples read as the chunk reads them, without ticking: the left and right
        delays, feedback gains and output gains of each of the first `frames` frames (at most n) go to element
        i x `stride` (left) and the one after it (right) of each array; the last of those frames' values become the
        filter's own. The whole chunk's signal is expanded. */
    void collectFrames (int n,
                        int frames,
                        float sampleRate,
                        float* delays,
                        float* feedbackGains,
                        float* outputGains,
                        int stride) noexcept;

    /** True while the cutoff, stereo-offset and feedback ports are constant blocks. */
    bool hasConstantPorts() const noexcept;

    struct Lanes;
    /** Ticks n samples of the lanes (V a vector of Lanes floats), each lane's bits those of `tickBoth`. */
    template <bool Positive, typename V>
    [[gnu::always_inline]] static void tickLanes (Lanes& lanes, int n) noexcept;
    template <bool Positive, typename V, bool Settled, int Active>
    [[gnu::always_inline]] static void tickLanesOf (Lanes& lanes, int n) noexcept;
    template <bool Positive>
    static void tickEightLanes (Lanes& lanes, int n) noexcept;
    template <bool Positive>
    static void tickFourLanes (Lanes& lanes, int n) noexcept;
    /** True while both whole delays are four samples or more (`runSettledBlocks` takes the flanger). */
    bool fitsSettledBlocks() const noexcept;
    /** A lone flanger's constant-port chunk when it `fitsSettledBlocks` (after `collectFrames`), four samples of a
        channel side by side in one register: the samples a block of four reads were all written before the block,
        so only the damping's recursion runs sample by sample, both channels' side by side. Runs the longest
        multiple of four samples of n and returns how many, each output, line sample and damping value as the lanes
        give them. */
    template <bool Positive>
    static int runSettledBlocks (const BandRun& band, int n) noexcept;
    /** `runTogether` of one to three flangers whose count, chunk length and lines are checked; a lone flanger runs
        its constant-port chunks here. */
    static void runLanes (BandRun* bands, int count, int n, bool positive, float sampleRate) noexcept;

    FilterLaws::FilterModelPorts m_ports;
    CombDelayLine m_lineLeft;
    CombDelayLine m_lineRight;
    Damping m_dampingLeft;
    Damping m_dampingRight;
    float m_delayLeft = 0.0f;
    float m_delayRight = 0.0f;
    float m_feedbackGain = 0.0f;
    float m_outputGain = 0.0f;
    float m_dampingTan = 0.0f;
    float m_dampingCoefficient = 0.0f;
};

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

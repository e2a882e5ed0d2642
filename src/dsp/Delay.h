#pragma once

#include "dsp/AudioClient.h"
#include "dsp/RingBuffer.h"

#include <memory>

class DelaySincWeights;
class ValueAdapter;
namespace DelayDetail
{
struct DeferredReads;
}
struct TransportInputs;

/** The fractional read of the delay line: a 63-tap sinc kernel whose window is itself a sinc lobe, with the last
    delay of each channel kept so a moving delay reads at the matching rate. Audio thread: no allocation, no lock. */
struct RingBufferReader
{
    const RingBuffer* ring = nullptr;
    int taps = RingBuffer::defaultTaps;
    double lastLeftDelay = 0.0;
    double lastRightDelay = 0.0;
    /** Where `readStereo` finds and keeps its kernels, read by read within a block (may be null: made each time);
        several readers may share one. */
    DelaySincWeights* sincWeights = nullptr;

    /** One channel (0 left, 1 right) at writePosition - offset - delay, read at a rate (1 while the delay stands). */
    float readChannel (int channel, int offset, double delay, double rate) const noexcept;
    /** Both channels at one delay; stores it as both last delays. */
    RingBuffer::Stereo readStereo (int offset, double delay, double rate) noexcept;
    /** `readStereo` for the output sample `index` of a chunk: a read that `deferred` (may be null) can hold reads 0
        here, its value written to the outputs when `deferred` is flushed. */
    RingBuffer::Stereo
    readStereo (int offset, double delay, double rate, DelayDetail::DeferredReads* deferred, int index) noexcept;
};

/** A delay line on a shared `RingBuffer`: a delay time per sample in seconds (a constant time reads whole samples, a
    moving one reads with the sinc kernel), optional left and right time offsets, feedback with an optional client in
    the feedback path, and ping-pong. The owner stores each chunk with `writeInput` before `process`. Audio thread:
    no allocation, no lock; the ring is swapped between chunks. */
class Delay : public AudioClient
{
public:
    /** Each entry may be absent. The states are read as plain values: feedback amount, offsets (time x (1 + value)),
        ping-pong on or off. */
    struct Ports
    {
        const MonoPort* time = nullptr;
        const ValueAdapter* feedback = nullptr;
        const ValueAdapter* offsetLeft = nullptr;
        const ValueAdapter* offsetRight = nullptr;
        const ValueAdapter* pingPong = nullptr;
        StereoPort* pingPongScratch = nullptr;
    };

    Delay (const AudioNode* parent,
           const AudioClient::Ports& ports,
           const Ports& own,
           const TransportInputs& transport,
           std::shared_ptr<RingBuffer> ring = {},
           AudioClient* feedbackClient = nullptr);
    ~Delay() override;

    /** Stores the chunk's input in the ring (for ping-pong: left 0, right the mono sum). Call before `process`. */
    void writeInput (int numSamples) noexcept;
    /** Replaces the port with the delayed chunk. */
    void process (int numSamples) noexcept override;
    /** `process` of a chunk of numSamples that replaces only its samples [from, to): where the time varies and
        nothing feeds back, those samples and the reader's last delays come out exactly as a whole `process` leaves
        them, and the other samples stay as they are; otherwise the whole chunk is processed. */
    void processRange (int numSamples, int from, int to) noexcept;
    /** True while the ring still holds sound. */
    bool hasTail() const noexcept override;

    /** Takes another ring (or none); the previous one is released by the caller's transfer state, not here. */
    void setRing (std::shared_ptr<RingBuffer> ring) noexcept;
    RingBuffer* getRing() const noexcept { return m_ring.get(); }
    RingBufferReader& getReader() noexcept { return m_reader; }

    /** The longest delay a ring can serve, in samples: its size less one chunk. */
    static int maxDelayFor (const RingBuffer& ring) noexcept { return ring.getSize() - maxBlockSize; }

private:
    void addFeedback (int channel, int index, float value, bool pingPong) noexcept;
    void run (int numSamples, int from, int to) noexcept;

    Ports m_own;
    const TransportInputs& m_transport;
    std::shared_ptr<RingBuffer> m_ring;
    RingBufferReader m_reader;
    AudioClient* m_feedbackClient;
};

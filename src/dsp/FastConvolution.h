#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/AudioNode.h"
#include "dsp/ConvolutionPartitions.h"
#include "dsp/SegmentedImpulseResponse.h"

#include <memory>
#include <utility>
#include <vector>

class Disposer;
struct TransportInputs;

/** A handle on a shared sample buffer that remembers whether it may hold non-zero samples. Dropping a handle that
    has a disposer hands its buffer to the disposer, so the memory is never freed on the audio thread. */
class DisposableBuffer
{
public:
    DisposableBuffer() = default;
    DisposableBuffer (Disposer* disposer, std::shared_ptr<AlignedBuffer<float, 16>> buffer) noexcept;
    /** A fresh zeroed buffer of n floats, without disposer. Allocates: construction only. */
    explicit DisposableBuffer (int numFloats);
    ~DisposableBuffer();

    DisposableBuffer (DisposableBuffer&& other) noexcept { swap (other); }
    DisposableBuffer& operator= (DisposableBuffer&& other) noexcept
    {
        DisposableBuffer dropped;
        dropped.swap (*this);
        swap (other);
        return *this;
    }

    void swap (DisposableBuffer& other) noexcept;
    /** Gives the buffer up (to the disposer when there is one). */
    void release() noexcept;
    /** Hands the buffer itself over, leaving the handle empty. */
    std::shared_ptr<AlignedBuffer<float, 16>> take() noexcept
    {
        dirty = false;
        return std::exchange (m_buffer, {});
    }

    float* data() const noexcept { return m_buffer != nullptr ? m_buffer->data() : nullptr; }
    int size() const noexcept { return m_buffer != nullptr ? m_buffer->size() : 0; }
    /** Zeroes the first count floats (all when -1) and clears the flag. */
    void zero (int count = -1) noexcept;

    bool dirty = false;

private:
    Disposer* m_disposer = nullptr;
    std::shared_ptr<AlignedBuffer<float, 16>> m_buffer;
};

/** One channel of a uniformly partitioned FFT convolution without added latency: every pass recomputes the current
    block's contribution from the samples taken so far; the older partitions' sum is formed over the previous block's
    passes, but for the newest finished partition, so that no pass carries all of a long response. Silent
    input skips transforms. Binding a response with the same block size keeps the past input spectra, so a changed
    response continues without a gap. Audio thread: no allocation, no lock. The input spectra live in a
    `ConvolutionPartitions` ring that comes ready-made with the response: binding takes it over as one pointer (and
    hands the previous one back to its response or to the disposer), so a new response costs the audio thread
    nothing in proportion to its length but for a shuffle of ring entries when the block size stays. */
class FastConvolution : public AudioNode
{
public:
    static constexpr int maxFftSize = 16384;
    static constexpr int maxBlockLength = 8192;
    /** The most partitions a convolution holds; a response with more segments is bound with this many. */
    static constexpr int maxPartitions = ConvolutionPartitions::maxEntries;

    /** disposer: where dropped partition rings go (may be null: they are then freed where they are dropped). */
    FastConvolution (const AudioNode* parent, const TransportInputs& transport, Disposer* disposer);
    ~FastConvolution();

    /** Binds a channel's response, or unbinds with null. */
    void setImpulseResponse (const SegmentedImpulseResponse* response) noexcept;
    /** Convolves numSamples (1..512) samples in place. */
    void process (float* samples, int numSamples) noexcept;
    /** Clears every buffer that may hold sound; the response stays bound. */
    void reset() noexcept;
    /** Unbinds the response: silent until the next one. */
    void clearImpulseResponse() noexcept;
    /** Starts a 3 ms fade: with fadeOutFirst the output fades out, the convolution clears and the input fades back
        in; otherwise it clears at once and fades the input in. A fade-out while a fade runs does nothing. */
    void startFade (bool fadeOutFirst) noexcept;
    bool hasTail() const noexcept;

    int getBlockSize() const noexcept { return m_blockSize; }
    int getSegmentCount() const noexcept { return m_segmentCount; }
    int getFadeLength() const noexcept { return m_fadeLength; }
    int getFadeMode() const noexcept { return m_fadeMode; }
    const SegmentedImpulseResponse* getImpulseResponse() const noexcept { return m_response; }

private:
    using Entry = ConvolutionPartitions::Entry;

    void clearBuffers() noexcept;
    /** Takes a ring over (or none): its entries from 0 are the ring positions, all clean. */
    void adoptRing (std::shared_ptr<ConvolutionPartitions> ring) noexcept;
    /** Lets go of the ring with its flags cleared: back to the response it was bound for when that takes it, else
        to the disposer. */
    void dropRing (const SegmentedImpulseResponse* boundFor) noexcept;
    /** Keeps the past input spectra for a response of the same block size with `wanted` segments: the newest ones
        in ring order, new clean entries as the oldest positions. Grows into the response's own ring when that is
        larger than the one held (the held entries are swapped into it). */
    void rebindRing (const SegmentedImpulseResponse& response, int wanted) noexcept;
    void closeBlock() noexcept;
    /** Adds the older-partition terms of the block after ring position `block` up to `count` (of the segment count
        less two) to its sum. */
    void addOlderTerms (int count, int block) noexcept;
    /** Adds the response's segment times an input spectrum to a sum, which starts from zero while unflagged. */
    void addTerm (DisposableBuffer& sum, int segment, const float* input) noexcept;

    const TransportInputs& m_transport;
    Disposer* m_disposer;
    const SegmentedImpulseResponse* m_response = nullptr;
    FftPffft* m_fft = nullptr;
    int m_blockSize = 512;
    int m_fftSize = 1024;
    int m_segmentCount = 0;
    int m_current = 0;
    int m_fill = 0;
    int m_fadeMode = 0;
    int m_fadeLength = 1;
    int m_fadeRemaining = 0;
    /** One past the last input sample written since the input was last zeroed. */
    int m_inputEnd = 0;
    /** How many of the next block's older-partition terms `m_nextAccumulator` holds. */
    int m_nextTerms = 0;
    /** The time-domain input block, zero past the samples taken. The other buffers count only while flagged (a
        buffer's flag set means its contents are the figures; clear, it stands for zeros whatever it holds). */
    DisposableBuffer m_input{ maxFftSize };
    DisposableBuffer m_accumulator{ maxFftSize };
    DisposableBuffer m_nextAccumulator{ maxFftSize };
    DisposableBuffer m_output{ maxFftSize };
    DisposableBuffer m_overlap{ maxBlockLength };
    /** The input spectra: entries [0, m_segmentCount) are the ring positions, the rest of the ring is clean. */
    std::shared_ptr<ConvolutionPartitions> m_ring;
    Entry* m_partitions = nullptr;
    int m_ringSize = 0;
};

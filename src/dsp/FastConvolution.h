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

/** One channel of a partitioned FFT convolution without added latency, in two layers.

    The head, the response's first two long segments, is convolved in short pieces of
    `SegmentedImpulseResponse::headLength` samples: every pass recomputes the current piece's contribution from the
    samples taken so far (one short forward and inverse transform), and the older pieces' sum is formed over the
    previous piece's passes. The tail, the response's long segments from the third on, needs each input block only two
    blocks after it was taken: a block's sum takes its older terms evenly over the block before and its newest term,
    forward transform and inverse transform in the block that makes it, so that no pass carries a long response or
    more than one long transform. Convolutions that run side by side (the bands and channels of a module) take different
    schedule slots, so that their long transforms fall into different passes.

    Silent input skips transforms. Binding a response with the same block size keeps the past input spectra, so a
    changed response continues without a gap. Audio thread: no allocation, no lock. The tail's input spectra live in
    a `ConvolutionPartitions` ring that comes ready-made with the response: binding takes it over as one pointer (and
    hands the previous one back to its response or to the disposer), so a new response costs the audio thread
    nothing in proportion to its length but for a shuffle of ring entries when the block size stays. */
class FastConvolution : public AudioNode
{
public:
    static constexpr int maxFftSize = 16384;
    static constexpr int maxBlockLength = 8192;
    /** The most partitions a convolution holds; a response with more segments is bound with this many. */
    static constexpr int maxPartitions = ConvolutionPartitions::maxEntries;
    static constexpr int headLength = SegmentedImpulseResponse::headLength;
    static constexpr int headFftSize = 2 * headLength;
    /** The head covers the first two segments of the longest block. */
    static constexpr int maxHeadPieces = 2 * maxBlockLength / headLength;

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
    /** Adds `count` samples of `tail` (kept alive by `owner`) to the output from the next sample on, times the gains
        `setWarmGain` gives: the ringing of input this convolution never heard (a room that joins mid-play,
        `ConvolutionWarmTail`). It plays on across a new binding (the past input spectra do too); a reset, a fade's
        clear and an unbinding drop it. The owner goes to the disposer once done. Audio thread: no allocation. */
    void playWarmTail (std::shared_ptr<const void> owner, const float* tail, int count) noexcept;
    /** The gains of that ringing over the next `process` call: one per sample when varying, else the first for all;
        null: 1. The values must stay valid over the call. Audio thread. */
    void setWarmGain (const float* gains, bool varying) noexcept
    {
        m_warmGains = gains;
        m_warmGainsVary = varying;
    }
    /** Places this convolution's long transforms in slot `slot` of `slots` (0 <= slot < slots) of each block, apart
        from those of the other slots. Message thread, before processing. */
    void setScheduleSlot (int slot, int slots) noexcept;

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
    /** The head's pass: its output for `m` samples from the current piece's position, into `pass`; false when it
        has nothing to add (the pass is then left as it is). */
    bool processHead (float* pass, int m) noexcept;
    void closeHeadPiece() noexcept;
    /** Adds the head's older terms of the piece after ring position `piece` up to `count` (of the piece count less
        two) to its sum. */
    void addOlderHeadTerms (int count, int piece) noexcept;
    /** Adds a head piece times an input spectrum to a sum, which starts from zero while unflagged. */
    void addHeadTerm (DisposableBuffer& sum, int piece, const float* input) noexcept;
    /** Carries the tail's work for the block being taken on as far as `m_tailFill` samples of it call for: its long
        transforms at the slot's places, its terms evenly over the block. */
    void advanceTail() noexcept;
    void closeTailBlock() noexcept;
    /** Marks the tail's input spectra, sums and overlap silent and drops the block in hand. */
    void forgetTail() noexcept;
    /** Stops the ringing of `playWarmTail` and lets go of its owner (to the disposer when there is one). */
    void dropWarmTail() noexcept;

    const TransportInputs& m_transport;
    Disposer* m_disposer;
    const SegmentedImpulseResponse* m_response = nullptr;
    FftPffft* m_fft = nullptr;
    FftPffft m_headFft{ headFftSize };
    int m_blockSize = 512;
    int m_fftSize = 1024;
    int m_segmentCount = 0;
    int m_fadeMode = 0;
    int m_fadeLength = 1;
    int m_fadeRemaining = 0;
    int m_slot = 0;
    int m_slots = 1;

    // The head: pieces of headLength samples, a ring of their input spectra (positions [0, m_headCount)).
    int m_headCount = 0;
    int m_headCurrent = 0;
    int m_fill = 0;
    /** One past the last input sample written since the input was last zeroed. */
    int m_inputEnd = 0;
    /** How many of the next piece's older terms `m_nextAccumulator` holds. */
    int m_nextTerms = 0;
    /** The time-domain input piece, zero past the samples taken. The other buffers count only while flagged (a
        buffer's flag set means its contents are the figures; clear, it stands for zeros whatever it holds). */
    DisposableBuffer m_input{ headFftSize };
    DisposableBuffer m_accumulator{ headFftSize };
    DisposableBuffer m_nextAccumulator{ headFftSize };
    DisposableBuffer m_output{ headFftSize };
    DisposableBuffer m_overlap{ headLength };
    ConvolutionPartitions m_headRing{ maxHeadPieces, headFftSize };

    // The tail: blocks of m_blockSize samples. The block being taken fills one input buffer while the one before
    // waits in the other for its forward transform; `m_tailNow` is the tail's output over the block being taken,
    // `m_tailNext` the one over the next block, made during this one.
    int m_tailFill = 0;
    int m_tailFilling = 0;
    bool m_tailPending = false;
    bool m_tailInverted = false;
    int m_tailTerms = 0;
    /** How far each input buffer may hold samples: the part past the block size is zeroed before a transform. */
    int m_tailInputExtent[2] = { 0, 0 };
    DisposableBuffer m_tailInput[2] = { DisposableBuffer{ maxFftSize }, DisposableBuffer{ maxFftSize } };
    /** The sums for the next block's output and for the one after, both in the spectrum domain. */
    DisposableBuffer m_tailSum{ maxFftSize };
    DisposableBuffer m_tailSumNext{ maxFftSize };
    DisposableBuffer m_tailNow{ maxBlockLength };
    DisposableBuffer m_tailNext{ maxBlockLength };
    DisposableBuffer m_tailOverlap{ maxBlockLength };
    /** The tail's input spectra: entries [0, m_segmentCount) are the ring positions (m_current the newest), the rest
        of the ring is clean. */
    int m_current = 0;
    std::shared_ptr<ConvolutionPartitions> m_ring;
    Entry* m_partitions = nullptr;
    int m_ringSize = 0;

    // The ringing of input from before the convolution's first sample (see `playWarmTail`).
    std::shared_ptr<const void> m_warmOwner;
    const float* m_warmTail = nullptr;
    int m_warmRemaining = 0;
    const float* m_warmGains = nullptr;
    bool m_warmGainsVary = false;
};

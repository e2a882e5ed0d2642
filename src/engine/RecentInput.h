#pragma once

#include "core/JuceHeaders.h"
#include "dsp/Port.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

class RingBuffer;
class SampleDelay;

/** The chain's input of the last seconds while the transport plays, as the first module of the chain hears it: kept so
    that a Time module joining the chain with a document switch starts with the history it would hold had its
    document been playing, not with an empty one.

    Positions count frames since the instance was built: `getEnd` is the frame after the newest, `getStart` the first
    frame of the current stretch (a stop of the transport, a reset or a preparation begins a new one; what came before
    is no history of what plays now).

    The audio thread is the only writer (`write`, `interrupt`); another thread (the message thread that makes a
    joining module's ring) reads a stretch with `fill` while it writes, without a lock: the samples are atomics, and
    the writer announces the frames it is about to overwrite before it writes them, so that the reader keeps only
    frames it read whole. `prepare` sizes the storage under the callback lock, never while a block runs. */
class RecentInput
{
public:
    /** The history kept, in seconds: the largest offset a factory Time document can read, its lane's bottom on a
        four-bar cycle (Breakdown) at 120 beats per minute, lies 8 s back. */
    static constexpr double keptSeconds = 8.0;
    /** The most frames a joining module copies on the audio thread: what the chain played between the fill and the
        block that takes the module in. A longer gap starts the module empty, as a fresh one. */
    static constexpr int catchUpFrames = 1 << 15;

    RecentInput();
    ~RecentInput();

    /** Sizes the storage for a sample rate (a power of two of frames, at least `keptSeconds` and the catch-up) and
        begins a new stretch. Allocates when the size changes. Under the callback lock: never while a block runs. */
    void prepare (double sampleRate);

    /** Appends a chunk of the chain's input: a constant chunk is kept as silence, as the rings keep it. Audio thread:
        no allocation, no lock. */
    void write (const StereoPort& chain, int numSamples) noexcept;
    /** The next `write` begins a new stretch (the transport stopped, the plug-in was reset). Audio thread, or under
        the callback lock. */
    void interrupt() noexcept { m_interrupted = true; }
    /** Whether the next `write` begins a new stretch: the transport stopped or the plug-in was reset since the last
        chunk kept. Audio thread. */
    bool isInterrupted() const noexcept { return m_interrupted; }

    /** The frame after the newest kept, and the first of the current stretch. Any thread. */
    std::int64_t getEnd() const noexcept { return m_end.load (std::memory_order_acquire); }
    std::int64_t getStart() const noexcept { return m_start.load (std::memory_order_acquire); }
    /** The first frame of the last chunk written. Audio thread. */
    std::int64_t getChunkStart() const noexcept { return m_chunkStart; }
    /** Frames of storage per channel (0 before the first preparation). */
    int getCapacity() const noexcept;

    /** Writes the newest frames of the current stretch (as many as are kept, at most the ring's size) into an empty
        `ring` as its history, newest last, and tags the ring with the stretch's frames it holds
        (`RingBuffer::filledFrom`, `filledUpTo`); a stretch with nothing in it leaves the ring untouched. Any thread
        but the audio thread; reads while the audio thread writes. Returns the frames written. */
    int fill (RingBuffer& ring) const;

    /** Appends frames [from, to) of the current stretch to `ring`, as its writes would have: what a filled ring
        missed between its fill and the block that takes it over. False, with nothing written, when those frames are
        not all kept any more or the gap is over `catchUpFrames`. Audio thread (the writer itself). */
    bool append (RingBuffer& ring, std::int64_t from, std::int64_t to) const noexcept;

    /** Copies frames [from, to) of the current stretch into `left` and `right` (either may be null), as many as
        `to - from`: false, with nothing copied, when those frames are not all kept any more or are over
        `catchUpFrames`. Audio thread (the writer itself). */
    bool copy (std::int64_t from, std::int64_t to, float* left, float* right) const noexcept;

    /** The modules hear the chain's input `delay` frames later from frame `at` on (the audio trigger's look-ahead
        joined there; 0: no look-ahead joined while this stretch played). What was kept before `at` the modules would
        now hear `delay` frames later. Audio thread. */
    void setLookAhead (std::int64_t at, int delay) noexcept
    {
        m_lookAheadFrom = at;
        m_lookAhead = std::max (0, delay);
    }
    /** Where the look-ahead joined, and its delay (`setLookAhead`). Audio thread. */
    std::int64_t getLookAheadFrom() const noexcept { return m_lookAheadFrom; }
    int getLookAhead() const noexcept { return m_lookAhead; }
    /** Copies frames [from, to) of the chain's input as the modules hear it now, as `copy` does: a frame kept before
        the look-ahead that joined (`setLookAhead`) is read from its delay earlier. False, with nothing copied, when
        any of them is not kept. Audio thread (the writer itself). */
    bool copyAsHeard (std::int64_t from, std::int64_t to, float* left, float* right) const noexcept;

    /** Feeds frames [from, to) of the current stretch (as the modules hear them now with `asHeard`, see
        `copyAsHeard`) into `delay`'s rings as its writes would have taken them, through `scratch`: false, with the
        rings cleared, when any of them is not kept. Audio thread (the writer itself). */
    bool
    feed (SampleDelay& delay, std::int64_t from, std::int64_t to, bool asHeard, StereoPort& scratch) const noexcept;

private:
    struct Storage
    {
        explicit Storage (int frames);
        int size = 0;
        int mask = 0;
        std::unique_ptr<std::atomic<float>[]> left, right;
    };

    std::shared_ptr<const Storage> currentStorage() const;
    /** Whether frames [from, to) of the current stretch are all kept and within the catch-up. Audio thread. */
    bool keeps (std::int64_t from, std::int64_t to) const noexcept;

    /** Guards only the exchange of the storage between a preparation and a reader; the audio thread never takes it. */
    juce::SpinLock m_storageLock;
    std::shared_ptr<Storage> m_storage;
    /** The storage the audio thread writes (changed only by a preparation). */
    Storage* m_written = nullptr;
    std::atomic<std::int64_t> m_end{ 0 };
    std::atomic<std::int64_t> m_start{ 0 };
    /** The end of the frames being written: announced before they are, so that a reader knows what it may have read
        half-overwritten. */
    std::atomic<std::int64_t> m_claimed{ 0 };
    std::int64_t m_chunkStart = 0;
    bool m_interrupted = true;
    std::int64_t m_lookAheadFrom = 0;
    int m_lookAhead = 0;

    JUCE_DECLARE_NON_COPYABLE (RecentInput)
};

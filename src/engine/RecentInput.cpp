#include "engine/RecentInput.h"

#include "dsp/LatencyCompensationDelay.h"
#include "dsp/RingBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace RecentInputDetail
{
/** The frames kept at a rate: a power of two holding `keptSeconds` and the catch-up beside it. */
int framesFor (double sampleRate)
{
    const auto wanted = std::ceil (std::max (1.0, sampleRate) * RecentInput::keptSeconds) + RecentInput::catchUpFrames;
    int frames = 1;
    while ((double) frames < wanted && frames < (1 << 26))
        frames <<= 1;
    return frames;
}

/** Counts a run of samples into a ring's silent count as its writes do: reset by a sound, saturating. */
std::uint32_t silentAfter (std::uint32_t silent, std::uint32_t trailing, bool sounded)
{
    if (sounded)
        return trailing;
    return (std::uint32_t) std::min<std::uint64_t> ((std::uint64_t) silent + trailing,
                                                    std::numeric_limits<std::uint32_t>::max());
}
} // namespace RecentInputDetail

RecentInput::Storage::Storage (int frames)
    : size (frames)
    , mask (frames - 1)
    , left (new std::atomic<float>[(size_t) frames])
    , right (new std::atomic<float>[(size_t) frames])
{
    for (int i = 0; i < frames; ++i)
    {
        left[(size_t) i].store (0.0f, std::memory_order_relaxed);
        right[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }
}

RecentInput::RecentInput() = default;
RecentInput::~RecentInput() = default;

void RecentInput::prepare (double sampleRate)
{
    const int frames = RecentInputDetail::framesFor (sampleRate);
    if (m_written == nullptr || m_written->size != frames)
    {
        auto storage = std::make_shared<Storage> (frames);
        m_written = storage.get();
        std::shared_ptr<Storage> previous;
        {
            const juce::SpinLock::ScopedLockType lock (m_storageLock);
            previous = std::exchange (m_storage, std::move (storage));
        }
        // A reader still copying from the previous storage keeps it alive; it finds its frames before the new
        // stretch's start and keeps none of them.
    }
    m_interrupted = true;
    // What was kept at another rate, or before the host prepared again, is no history of what plays next.
    m_start.store (m_end.load (std::memory_order_relaxed), std::memory_order_release);
}

int RecentInput::getCapacity() const noexcept
{
    return m_written != nullptr ? m_written->size : 0;
}

std::shared_ptr<const RecentInput::Storage> RecentInput::currentStorage() const
{
    const juce::SpinLock::ScopedLockType lock (m_storageLock);
    return m_storage;
}

void RecentInput::write (const StereoPort& chain, int numSamples) noexcept
{
    auto* storage = m_written;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (storage == nullptr || n == 0)
        return;
    const auto end = m_end.load (std::memory_order_relaxed);
    if (m_interrupted)
    {
        m_interrupted = false;
        m_start.store (end, std::memory_order_release);
    }
    m_chunkStart = end;
    // A reader that sees any of the samples below also sees this claim once its own fence has passed.
    m_claimed.store (end + n, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    const bool varying = chain.isVarying();
    std::atomic<float>* channels[2] = { storage->left.get(), storage->right.get() };
    for (int c = 0; c < 2; ++c)
    {
        const float* source = chain.getChannel (c);
        auto* target = channels[c];
        for (int i = 0; i < n; ++i)
            target[(size_t) ((end + i) & storage->mask)].store (varying ? source[i] : 0.0f, std::memory_order_relaxed);
    }
    m_end.store (end + n, std::memory_order_release);
}

int RecentInput::fill (RingBuffer& ring) const
{
    const auto storage = currentStorage();
    if (storage == nullptr)
        return 0;
    const auto end = getEnd();
    const auto start = getStart();
    // The oldest frames are left to the writer: it overwrites them first while this copy runs.
    const auto count = std::min<std::int64_t> (
        { end - start, (std::int64_t) storage->size - catchUpFrames, (std::int64_t) ring.getSize() });
    if (count <= 0)
        return 0;

    const auto first = end - count;
    float* targets[2] = { ring.getLeft(), ring.getRight() };
    const std::atomic<float>* sources[2] = { storage->left.get(), storage->right.get() };
    std::int64_t lastSound = first - 1;
    for (int c = 0; c < 2; ++c)
    {
        if (targets[c] == nullptr)
            continue;
        for (std::int64_t f = first; f < end; ++f)
        {
            const float value = sources[c][(size_t) (f & storage->mask)].load (std::memory_order_relaxed);
            targets[c][(size_t) (f - first)] = value;
            if (value != 0.0f)
                lastSound = std::max (lastSound, f);
        }
    }
    // Whatever the writer began to overwrite before the samples above were read is announced by now; so is a new
    // stretch.
    std::atomic_thread_fence (std::memory_order_acquire);
    const auto claimed = m_claimed.load (std::memory_order_relaxed);
    const auto startNow = m_start.load (std::memory_order_relaxed);
    const auto kept = std::max ({ first, claimed - (std::int64_t) storage->size, startNow });
    if (kept >= end)
    {
        std::fill_n (targets[0], (size_t) count, 0.0f);
        if (targets[1] != nullptr)
            std::fill_n (targets[1], (size_t) count, 0.0f);
        return 0;
    }

    // The frames read whole are the ring's history; older ones, before its valid frames, read as silence.
    ring.writePosition = (int) (count & ring.getMask());
    ring.validFrames = (int) (end - kept);
    if (lastSound >= kept)
        ring.silentCount = (std::uint32_t) (end - 1 - lastSound);
    ring.filledFrom = kept;
    ring.filledUpTo = end;
    return ring.validFrames;
}

bool RecentInput::keeps (std::int64_t from, std::int64_t to) const noexcept
{
    const auto* storage = m_written;
    if (storage == nullptr || from > to || to - from > catchUpFrames)
        return false;
    const auto end = m_end.load (std::memory_order_relaxed);
    const auto start = m_start.load (std::memory_order_relaxed);
    return from >= start && to <= end && from >= end - storage->size;
}

bool RecentInput::copy (std::int64_t from, std::int64_t to, float* left, float* right) const noexcept
{
    if (! keeps (from, to))
        return false;
    const auto* storage = m_written;
    float* targets[2] = { left, right };
    const std::atomic<float>* sources[2] = { storage->left.get(), storage->right.get() };
    for (int c = 0; c < 2; ++c)
        if (targets[c] != nullptr)
            for (std::int64_t f = from; f < to; ++f)
                targets[c][f - from] = sources[c][(size_t) (f & storage->mask)].load (std::memory_order_relaxed);
    return true;
}

bool RecentInput::copyAsHeard (std::int64_t from, std::int64_t to, float* left, float* right) const noexcept
{
    // The frames before the look-ahead joined come from its delay earlier; the later ones as they were kept.
    const auto split = std::clamp (m_lookAheadFrom, from, to);
    const auto shift = (std::int64_t) m_lookAhead;
    if (split > from && ! keeps (from - shift, split - shift))
        return false;
    if (to > split && ! keeps (split, to))
        return false;
    if (split > from)
        copy (from - shift, split - shift, left, right);
    const auto done = (size_t) (split - from);
    if (to > split)
        copy (split, to, left != nullptr ? left + done : nullptr, right != nullptr ? right + done : nullptr);
    return true;
}

bool RecentInput::feed (
    SampleDelay& delay, std::int64_t from, std::int64_t to, bool asHeard, StereoPort& scratch) const noexcept
{
    for (auto at = from; at < to; at += maxBlockSize)
    {
        const auto count = (int) std::min<std::int64_t> (maxBlockSize, to - at);
        auto* left = scratch.getChannel (0);
        auto* right = scratch.getChannel (1);
        if (! (asHeard ? copyAsHeard (at, at + count, left, right) : copy (at, at + count, left, right)))
        {
            delay.clear();
            return false;
        }
        scratch.setVarying (true);
        LatencyCompensationDelay::feed (delay, scratch, count);
    }
    return true;
}

bool RecentInput::append (RingBuffer& ring, std::int64_t from, std::int64_t to) const noexcept
{
    if (! keeps (from, to))
        return false;
    const auto* storage = m_written;

    const int count = (int) (to - from);
    const int mask = ring.getMask();
    float* targets[2] = { ring.getLeft(), ring.getRight() };
    const std::atomic<float>* sources[2] = { storage->left.get(), storage->right.get() };
    int trailing = count;
    for (int c = 0; c < 2; ++c)
    {
        if (targets[c] == nullptr)
            continue;
        for (int k = 0; k < count; ++k)
        {
            const float value = sources[c][(size_t) ((from + k) & storage->mask)].load (std::memory_order_relaxed);
            targets[c][(size_t) ((ring.writePosition + k) & mask)] = value;
            if (value != 0.0f)
                trailing = std::min (trailing, count - 1 - k);
        }
    }
    ring.silentCount = RecentInputDetail::silentAfter (ring.silentCount, (std::uint32_t) trailing, trailing < count);
    ring.writePosition = (ring.writePosition + count) & mask;
    ring.validFrames = std::min (ring.getSize(), ring.validFrames + count);
    return true;
}

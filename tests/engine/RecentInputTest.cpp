#include "engine/RecentInput.h"
#include "dsp/RingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace RecentInputTestDetail
{
/** The period of the values the frames hold: no multiple of any storage's size, so that a frame overwritten by a
    later one holds another value. */
constexpr int valuePeriod = (1 << 16) + 3 * 512;

/** What frame f of a channel holds in these tests: whole numbers, exact in float. */
float valueOf (std::int64_t frame, int channel)
{
    return (float) (frame % valuePeriod + 1) * (channel == 0 ? 1.0f : -1.0f);
}

/** Writes `n` frames from `next` on, as the chain's input of chunks of at most the largest block. */
void writeFrames (RecentInput& recent, std::int64_t& next, int n)
{
    auto port = std::make_unique<StereoPort>();
    for (int done = 0; done < n;)
    {
        const int chunk = std::min (n - done, maxBlockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < chunk; ++i)
                port->getChannel (c)[i] = valueOf (next + i, c);
        port->setVarying (true);
        recent.write (*port, chunk);
        next += chunk;
        done += chunk;
    }
}

/** The frames of `ring`'s history that do not hold the value of the frame they stand for: the newest is the frame
    before `end`. */
int wrongFrames (const RingBuffer& ring, std::int64_t end)
{
    int wrong = 0;
    for (int age = 1; age <= ring.validFrames; ++age)
    {
        const int index = (ring.writePosition - age) & ring.getMask();
        if (ring.getLeft()[index] != valueOf (end - age, 0) || ring.getRight()[index] != valueOf (end - age, 1))
            ++wrong;
    }
    return wrong;
}
} // namespace RecentInputTestDetail

using RecentInputTestDetail::valueOf;
using RecentInputTestDetail::valuePeriod;
using RecentInputTestDetail::writeFrames;
using RecentInputTestDetail::wrongFrames;

// A fill gives a fresh ring the newest frames of the stretch in order, newest last, tagged with the frames it holds;
// the audio thread's catch-up then appends what came after, so the ring reads as one history.
TEST (RecentInput, AFillAndItsCatchUpHoldTheChainsInputInOrder)
{
    RecentInput recent;
    recent.prepare (48000.0);
    std::int64_t next = 0;
    for (int k = 0; k < 40; ++k)
        writeFrames (recent, next, 512);

    RingBuffer small (1 << 14);
    EXPECT_EQ (recent.fill (small), 1 << 14) << "a ring holds at most its own size";
    EXPECT_EQ (small.filledUpTo, next);
    EXPECT_EQ (small.filledFrom, next - (1 << 14));
    EXPECT_EQ (wrongFrames (small, next), 0);

    RingBuffer ring (1 << 16);
    EXPECT_EQ (recent.fill (ring), 40 * 512);
    EXPECT_EQ (ring.filledFrom, 0);
    EXPECT_EQ (ring.filledUpTo, next);
    EXPECT_EQ (ring.validFrames, 40 * 512);
    EXPECT_EQ (ring.silentCount, 0u);
    EXPECT_EQ (wrongFrames (ring, next), 0);

    const auto filled = next;
    for (int k = 0; k < 3; ++k)
        writeFrames (recent, next, 300);
    ASSERT_TRUE (recent.append (ring, filled, recent.getChunkStart()));
    EXPECT_EQ (ring.validFrames, 40 * 512 + 600);
    EXPECT_EQ (wrongFrames (ring, recent.getChunkStart()), 0);
}

// What lies before a new stretch (a stop, a reset, a preparation) is no history: a fill holds only the frames since,
// an empty stretch fills nothing, and a catch-up across the start, or longer than it may be, is refused.
TEST (RecentInput, ANewStretchStartsWithoutHistory)
{
    RecentInput recent;
    recent.prepare (48000.0);
    std::int64_t next = 0;
    writeFrames (recent, next, 1000);
    recent.interrupt();
    RingBuffer before (1 << 12);
    EXPECT_EQ (recent.fill (before), 1000) << "the stretch goes on until the next write";
    const auto stopped = next;
    writeFrames (recent, next, 200);
    EXPECT_EQ (recent.getStart(), stopped);
    EXPECT_GT (recent.getStart(), before.filledFrom) << "the fill's frames lie before the new stretch";
    EXPECT_FALSE (recent.append (before, stopped - 10, next)) << "a catch-up across the stretch's start";

    RingBuffer ring (1 << 12);
    EXPECT_EQ (recent.fill (ring), 200);
    EXPECT_EQ (ring.filledFrom, stopped);
    EXPECT_EQ (wrongFrames (ring, next), 0);

    recent.prepare (48000.0);
    RingBuffer empty (1 << 12);
    EXPECT_EQ (recent.fill (empty), 0);
    EXPECT_EQ (empty.filledUpTo, -1);
    EXPECT_EQ (empty.validFrames, 1 << 12) << "an empty stretch leaves the ring as made";

    for (int k = 0; k < RecentInput::catchUpFrames / 512 + 2; ++k)
        writeFrames (recent, next, 512);
    RingBuffer late (1 << 12);
    EXPECT_FALSE (recent.append (late, next - RecentInput::catchUpFrames - 512, next));
    EXPECT_EQ (late.writePosition, 0) << "a refused catch-up writes nothing";
}

// The audio thread writes chunks as fast as it can while another thread fills rings from the same storage (kept as
// small as a preparation makes it, so the writer laps the frames being read): every frame a fill keeps is the frame it
// stands for, never one the writer overwrote while it was read.
TEST (RecentInput, AFillWhileTheAudioThreadWritesKeepsOnlyFramesReadWhole)
{
    RecentInput recent;
    recent.prepare (1.0);
    ASSERT_EQ (recent.getCapacity(), 2 * RecentInput::catchUpFrames);
    std::atomic<bool> stop{ false };
    std::thread writer (
        [&]
        {
            // The chunks are copied from a table of the values, so that the writer laps the storage many times while
            // a fill reads it.
            std::vector<float> values ((size_t) (valuePeriod + maxBlockSize) * 2);
            for (int f = 0; f < valuePeriod + maxBlockSize; ++f)
                for (int c = 0; c < 2; ++c)
                    values[(size_t) (c * (valuePeriod + maxBlockSize) + f)] = valueOf (f, c);
            auto port = std::make_unique<StereoPort>();
            port->setVarying (true);
            for (std::int64_t next = 0; ! stop.load (std::memory_order_relaxed); next += maxBlockSize)
            {
                const auto at = (size_t) (next % valuePeriod);
                for (int c = 0; c < 2; ++c)
                    std::copy_n (values.data() + (size_t) (c * (valuePeriod + maxBlockSize)) + at,
                                 maxBlockSize,
                                 port->getChannel (c));
                recent.write (*port, maxBlockSize);
            }
        });
    int wrong = 0, fills = 0, shortened = 0;
    for (int k = 0; k < 2000; ++k)
    {
        RingBuffer ring (1 << 16);
        const int kept = recent.fill (ring);
        if (kept == 0)
            continue;
        ++fills;
        shortened += kept < RecentInput::catchUpFrames ? 1 : 0;
        wrong += wrongFrames (ring, ring.filledUpTo);
    }
    stop = true;
    writer.join();
    EXPECT_GT (fills, 0);
    EXPECT_EQ (wrong, 0) << "of " << fills << " fills, " << shortened << " shortened by the writer";
}

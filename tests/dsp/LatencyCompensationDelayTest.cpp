#include <gtest/gtest.h>

#include "DspTestRoot.h"

#include "dsp/AudioClient.h"
#include "dsp/LatencyCompensationClient.h"
#include "dsp/LatencyCompensationDelay.h"

#include <cmath>
#include <vector>

namespace
{
/** A client with a chosen latency that leaves its audio as it is; its tail becomes
    `tailAfterProcess` while it processes. */
struct FakeClient : AudioClient
{
    using AudioClient::AudioClient;
    void process (int) noexcept override { tail = tailAfterProcess; }
    bool hasTail() const noexcept override { return tail; }
    bool hasLatency() const noexcept override { return maxLatency > 0; }
    int getMaxLatency() const noexcept override { return maxLatency; }
    int getLatency() const noexcept override { return latency; }

    bool tail = false;
    bool tailAfterProcess = false;
    int maxLatency = 0;
    int latency = 0;
};

std::vector<float> ramp (int n, float start)
{
    std::vector<float> v (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t> (i)] = start + static_cast<float> (i);
    return v;
}
} // namespace

TEST (SampleDelay, CapacityIsTheMaximumDelayRoundedUpToAPowerOfTwo)
{
    struct Case
    {
        unsigned maxDelay;
        int capacity;
    };
    for (const auto& c :
         { Case{ 0, 0 }, Case{ 1, 1 }, Case{ 3, 4 }, Case{ 100, 128 }, Case{ 128, 128 }, Case{ 129, 256 } })
    {
        SampleDelay delay (testRoot(), {}, c.maxDelay);
        EXPECT_EQ (delay.getCapacity(), c.capacity) << c.maxDelay;
    }
}

TEST (SampleDelay, EachChannelIsDelayedByItsOwnAmountAcrossChunks)
{
    SampleDelay delay (testRoot(), {}, 8);
    delay.setDelays (3, 5);

    std::vector<float> left, right;
    for (int chunk = 0; chunk < 5; ++chunk)
    {
        auto l = ramp (4, 1.0f + 4.0f * (float) chunk);
        auto r = ramp (4, 1.0f + 4.0f * (float) chunk);
        LatencyCompensationDelay::processInPlace (delay, l.data(), r.data(), 4);
        left.insert (left.end(), l.begin(), l.end());
        right.insert (right.end(), r.begin(), r.end());
    }
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (left[static_cast<std::size_t> (i)], i < 3 ? 0.0f : static_cast<float> (i - 2)) << i;
        EXPECT_EQ (right[static_cast<std::size_t> (i)], i < 5 ? 0.0f : static_cast<float> (i - 4)) << i;
    }

    // A delay can never exceed the ring.
    delay.setDelays (100, -1);
    EXPECT_EQ (delay.getLeftDelay(), 8);
    EXPECT_EQ (delay.getRightDelay(), 0);
}

TEST (SampleDelay, BlocksOfAnyLengthGiveTheInputDelaySamplesAgo)
{
    // Output t is input t - delay (silence before the start), whatever the ring size, the block lengths (longer
    // than the delay, the ring or a plug-in block) and the changes of delay between blocks, in place or not; after a
    // clear the stream starts again from silence, as in a fresh delay.
    const int lengths[] = { 1, 3, 7, 512, 64, 1500, 2, 100, 33 };
    const int delays[] = { 5, 1, 8, 3, 8, 2, 7, 4, 6 };
    for (unsigned maxDelay : { 8u, 100u, 1024u })
        for (bool inPlace : { true, false })
        {
            SCOPED_TRACE (::testing::Message() << "ring for " << maxDelay << (inPlace ? ", in place" : ", into"));
            SampleDelay delay (testRoot(), {}, maxDelay);
            for (int pass = 0; pass < 2; ++pass)
            {
                if (pass == 1)
                    delay.clear();
                int start = 0;
                for (int b = 0; b < 9; ++b)
                {
                    const int n = lengths[b];
                    const int d = std::min (delays[b] * (int) maxDelay / 8, delay.getCapacity());
                    delay.setDelays (d, d - 1);
                    auto left = ramp (n, 1.0f + (float) start);
                    auto right = ramp (n, -1000.0f + (float) start);
                    std::vector<float> outLeft (left.size()), outRight (right.size());
                    if (inPlace)
                    {
                        LatencyCompensationDelay::processInPlace (delay, left.data(), right.data(), n);
                        outLeft = left;
                        outRight = right;
                    }
                    else
                    {
                        LatencyCompensationDelay::processInto (delay,
                                                               left.data(),
                                                               right.data(),
                                                               outLeft.data(),
                                                               outRight.data(),
                                                               n);
                    }
                    for (int i = 0; i < n; ++i)
                    {
                        const int fromLeft = start + i - d, fromRight = start + i - (d - 1);
                        const float expectedLeft = fromLeft >= 0 ? 1.0f + (float) fromLeft : 0.0f;
                        const float expectedRight = fromRight >= 0 ? -1000.0f + (float) fromRight : 0.0f;
                        ASSERT_EQ (outLeft[(size_t) i], expectedLeft)
                            << "pass " << pass << ", block " << b << ", sample " << i;
                        ASSERT_EQ (outRight[(size_t) i], expectedRight)
                            << "pass " << pass << ", block " << b << ", sample " << i;
                    }
                    start += n;
                }
            }
        }
}

TEST (SampleDelay, ZeroDelayPassesAndKeepsHistoryForALaterDelay)
{
    SampleDelay delay (testRoot(), {}, 16);
    auto first = ramp (10, 1.0f);
    std::vector<float> other (10, 0.0f);
    LatencyCompensationDelay::processInPlace (delay, first.data(), other.data(), 10);
    EXPECT_EQ (first, ramp (10, 1.0f));

    delay.setDelays (2, 2);
    std::vector<float> outLeft (3), outRight (3);
    const auto in = ramp (3, 11.0f);
    LatencyCompensationDelay::processInto (delay, in.data(), in.data(), outLeft.data(), outRight.data(), 3);
    EXPECT_EQ (outLeft, (std::vector<float>{ 9.0f, 10.0f, 11.0f }));
    EXPECT_EQ (in, ramp (3, 11.0f)); // the input arrays are left alone
}

TEST (SampleDelay, ConstantPortIsExpandedBeforeItIsDelayed)
{
    StereoPort port;
    SampleDelay delay (testRoot(), { &port }, 4);
    delay.setDelays (2, 0);
    port.setConstant (0.5f);
    LatencyCompensationDelay::processPort (delay, port, 6);
    ASSERT_TRUE (port.isVarying());
    const std::vector<float> left (port.getChannel (0), port.getChannel (0) + 6);
    const std::vector<float> right (port.getChannel (1), port.getChannel (1) + 6);
    EXPECT_EQ (left, (std::vector<float>{ 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f }));
    EXPECT_EQ (right, std::vector<float> (6, 0.5f));
}

TEST (SampleDelay, FeedingLeavesTheHistoryThatDelayingLeaves)
{
    // A delay fed (without output) and one run through in place, chunk by chunk, then both delay the same chunk.
    struct Case
    {
        const char* name;
        int delay;
        std::vector<int> chunks;
        bool constant;
    };
    const Case cases[] = {
        { "delay 3, short chunks", 3, { 2, 5, 1 }, false },
        { "delay 3, a chunk longer than the ring", 3, { 7, 20 }, false },
        { "no delay", 0, { 5, 20 }, false },
        { "delay 5, constant chunks", 5, { 3, 9 }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleDelay fed (testRoot(), {}, 16), delayed (testRoot(), {}, 16);
        fed.setDelays (c.delay, c.delay + 1);
        delayed.setDelays (c.delay, c.delay + 1);
        float next = 1.0f;
        for (const int length : c.chunks)
        {
            StereoPort a, b;
            if (c.constant)
            {
                a.setConstant (next);
                b.setConstant (next);
            }
            else
            {
                for (int i = 0; i < length; ++i)
                    for (int channel = 0; channel < 2; ++channel)
                        a.getChannel (channel)[i] = b.getChannel (channel)[i] = next + (float) (i + 100 * channel);
                a.setVarying (true);
                b.setVarying (true);
            }
            next += (float) length;
            LatencyCompensationDelay::feed (fed, a, length);
            LatencyCompensationDelay::processPort (delayed, b, length);
        }

        fed.setDelays (9, 7);
        delayed.setDelays (9, 7);
        std::vector<float> fedOut[2], delayedOut[2];
        for (auto* out : { fedOut, delayedOut })
        {
            auto left = ramp (12, -50.0f), right = ramp (12, -80.0f);
            LatencyCompensationDelay::processInPlace (out == fedOut ? fed : delayed, left.data(), right.data(), 12);
            out[0] = left;
            out[1] = right;
        }
        EXPECT_EQ (fedOut[0], delayedOut[0]);
        EXPECT_EQ (fedOut[1], delayedOut[1]);
    }
}

TEST (SampleDelay, KeepingAConstantPortGivesWhatDelayingItGives)
{
    // Two delays run the same chunks, one through `processPort`, one keeping settled constants. Each chunk is a
    // constant (its value) or a ramp (`moving`). The kept port may stay constant only when every sample the delay hands
    // it is exactly its value; either way its samples are those of the spelled-out path, and afterwards both rings
    // give the same history to a longer delay.
    struct Chunk
    {
        int length;
        float value;
        bool staysConstant;
    };
    struct Case
    {
        const char* name;
        int delay;
        std::vector<Chunk> chunks;
    };
    const float moving = NAN;
    const Case cases[] = {
        { "silence on a fresh ring", 3, { { 5, 0.0f, true }, { 4, 0.0f, true } } },
        { "a value on a fresh ring reads its silence first",
          3,
          { { 2, 0.7f, false }, { 2, 0.7f, false }, { 4, 0.7f, true } } },
        { "a constant after a ramp waits until the ramp has left",
          4,
          { { 6, moving, false }, { 2, 1.5f, false }, { 3, 1.5f, false }, { 8, 1.5f, true } } },
        { "a new value is delayed like any step",
          3,
          { { 8, 1.0f, false }, { 8, 1.0f, true }, { 2, 2.0f, false }, { 8, 2.0f, false }, { 8, 2.0f, true } } },
        { "a delay longer than the chunks",
          12,
          { { 5, 0.25f, false }, { 5, 0.25f, false }, { 5, 0.25f, false }, { 5, 0.25f, true }, { 5, 0.0f, false } } },
        { "no delay", 0, { { 5, moving, false }, { 3, 2.0f, true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleDelay plain (testRoot(), {}, 16), kept (testRoot(), {}, 16);
        plain.setDelays (c.delay, c.delay);
        kept.setDelays (c.delay, c.delay);
        float next = 1.0f;
        for (std::size_t k = 0; k < c.chunks.size(); ++k)
        {
            SCOPED_TRACE (k);
            const auto& chunk = c.chunks[k];
            StereoPort a, b;
            if (std::isnan (chunk.value))
            {
                for (int i = 0; i < chunk.length; ++i)
                    for (int channel = 0; channel < 2; ++channel)
                        a.getChannel (channel)[i] = b.getChannel (channel)[i] = next + (float) (i + 100 * channel);
                a.setVarying (true);
                b.setVarying (true);
                next += (float) chunk.length;
            }
            else
            {
                a.setConstant (chunk.value);
                b.setConstant (chunk.value);
            }
            LatencyCompensationDelay::processPort (plain, a, chunk.length);
            LatencyCompensationDelay::processPortKeepingConstant (kept, b, chunk.length);
            EXPECT_EQ (! b.isVarying(), chunk.staysConstant);
            b.expand (chunk.length);
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_EQ (std::vector<float> (a.getChannel (channel), a.getChannel (channel) + chunk.length),
                           std::vector<float> (b.getChannel (channel), b.getChannel (channel) + chunk.length));
        }

        plain.setDelays (15, 11);
        kept.setDelays (15, 11);
        std::vector<float> plainOut[2], keptOut[2];
        for (auto* out : { plainOut, keptOut })
        {
            auto left = ramp (20, -50.0f), right = ramp (20, -80.0f);
            LatencyCompensationDelay::processInPlace (out == plainOut ? plain : kept, left.data(), right.data(), 20);
            out[0] = left;
            out[1] = right;
        }
        EXPECT_EQ (plainOut[0], keptOut[0]);
        EXPECT_EQ (plainOut[1], keptOut[1]);
    }
}

TEST (LatencyCompensationDelay, SizeFollowsItsClientOrItsTimeAndClearsOnRateChange)
{
    FakeClient client (testRoot(), {});
    client.maxLatency = 1000;
    LatencyCompensationDelay following (testRoot(), {}, &client, 44100.0);
    EXPECT_EQ (following.getCapacity(), 1024);

    following.setDelays (10, 10);
    std::vector<float> l (20, 1.0f), r (20, 1.0f);
    LatencyCompensationDelay::processInPlace (following, l.data(), r.data(), 20);
    following.sampleRateChanged (48000.0);
    EXPECT_EQ (following.getCapacity(), 1024);
    EXPECT_EQ (following.getLeftDelay(), 10); // a re-size keeps the delays
    LatencyCompensationDelay::processInPlace (following, l.data(), r.data(), 10);
    EXPECT_EQ (l[0], 0.0f); // the history is gone
    EXPECT_EQ (l[9], 0.0f);

    // The processor's look-ahead paths: 0.0694 s plus 16 samples.
    struct Case
    {
        double rate;
        int capacity;
    };
    for (const auto& c : { Case{ 44100.0, 4096 }, Case{ 96000.0, 8192 } })
    {
        LatencyCompensationDelay timed (testRoot(), {}, 16, 0.0694, 44100.0);
        timed.sampleRateChanged (c.rate);
        EXPECT_EQ (timed.getCapacity(), c.capacity) << c.rate;
    }
}

TEST (LatencyCompensationClient, AddsItsDelayToTheLatencyAndHoldsTheTailUntilItLeavesTheLine)
{
    StereoPort port;
    FakeClient client (testRoot(), { &port });
    client.maxLatency = 128;
    client.latency = 20;
    LatencyCompensationClient compensated (testRoot(), client, 44100.0);
    compensated.setDelaySamples (64);

    EXPECT_EQ (compensated.getLatency(), 84);
    EXPECT_EQ (compensated.getMaxLatency(), 128);
    EXPECT_TRUE (compensated.hasLatency());

    // The output is the client's, 64 samples later.
    for (int i = 0; i < 512; ++i)
        port.getChannel (0)[i] = port.getChannel (1)[i] = i == 0 ? 1.0f : 0.0f;
    port.setVarying (true);
    client.tail = client.tailAfterProcess = true;
    compensated.process (512);
    EXPECT_EQ (port.getChannel (0)[0], 0.0f);
    EXPECT_EQ (port.getChannel (0)[64], 1.0f);

    // The client's tail ends in this chunk: the delayed tail is still in the line.
    client.tailAfterProcess = false;
    port.setConstant (0.0f);
    compensated.process (512);
    EXPECT_TRUE (compensated.hasTail());
    compensated.process (512);
    EXPECT_FALSE (compensated.hasTail());

    compensated.reset();
    EXPECT_TRUE (compensated.hasTail()); // after a reset nothing has been counted out yet
}

#include <gtest/gtest.h>

#include "dsp/AlignedBuffer.h"
#include "dsp/AudioClient.h"
#include "dsp/Port.h"

#include <cstdint>

TEST (Port, ExpandingAConstantBlockRepeatsItsValueAndMarksItVarying)
{
    MonoPort port;
    port[5] = 99.0f; // stale content beyond element 0 must not survive
    port.setConstant (0.25f);
    EXPECT_FALSE (port.isVarying());

    port.expand (100);
    EXPECT_TRUE (port.isVarying());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (port[i], 0.25f) << i;

    // A second expansion of a varying block changes nothing.
    port[3] = -1.0f;
    port.expand (100);
    EXPECT_EQ (port[3], -1.0f);
}

TEST (Port, StereoExpansionFillsBothChannels)
{
    StereoPort port;
    port.getChannel (0)[0] = 1.0f;
    port.getChannel (1)[0] = -1.0f;
    port.setVarying (false);
    port.expand (StereoPort::size);
    EXPECT_EQ (port.getChannel (0)[511], 1.0f);
    EXPECT_EQ (port.getChannel (1)[511], -1.0f);
}

TEST (AlignedBuffer, DataIsSixteenByteAlignedAndZeroed)
{
    for (int n : { 1, 3, 100, 4096 })
    {
        AlignedBuffer<float, 16> buffer (n);
        ASSERT_NE (buffer.data(), nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.data()) % 16, 0u);
        EXPECT_EQ (buffer.size(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (buffer[i], 0.0f);
    }
}

namespace
{
struct PassThroughClient : AudioClient
{
    using AudioClient::AudioClient;
    void process (int) noexcept override {}
};
} // namespace

TEST (AudioClient, DefaultsReportNoLatencyAndNoTail)
{
    StereoPort port;
    PassThroughClient client (nullptr, { &port });
    EXPECT_FALSE (client.hasLatency());
    EXPECT_EQ (client.getLatency(), 0);
    EXPECT_EQ (client.getMaxLatency(), 0);
    EXPECT_FALSE (client.hasTail());
    EXPECT_EQ (client.getPorts().audio, &port);
}

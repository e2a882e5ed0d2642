#include "engine/OutputPad.h"

#include "core/ServiceProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Runs n samples of an impulse train (a 1 every `spacing` samples, starting at `phase`) through the pad and
    returns the left channel. */
std::vector<float> runImpulses (OutputPad& pad, StereoPort& port, int n, int amount, int spacing, int phase)
{
    for (int i = 0; i < n; ++i)
    {
        const float value = (i + phase) % spacing == 0 ? 1.0f : 0.0f;
        port.getChannel (0)[i] = value;
        port.getChannel (1)[i] = -value;
    }
    port.setVarying (true);
    pad.process (port, n, amount);
    return { port.getChannel (0), port.getChannel (0) + n };
}
} // namespace

TEST (OutputPad, DelaysByTheAmountAndAShrinkingAmountHoldsTheLargerOneFor16Samples)
{
    ServiceProvider services;
    AudioNode root{ services };
    StereoPort port;
    OutputPad pad;
    pad.allocate (&root, port, 100);
    ASSERT_GE (pad.getCapacity(), 116);

    // A constant block is expanded and delayed: an impulse at 0 comes out at 16.
    port.setConstant (0.0f);
    port.getChannel (0)[0] = 0.0f;
    auto out = runImpulses (pad, port, 64, 16, 64, 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (out[static_cast<size_t> (i)], i == 16 ? 1.0f : 0.0f) << i;
    EXPECT_EQ (port.getChannel (1)[16], -1.0f);

    // The pad shrinks from 16 to 8. An impulse late in a block at 16 still comes out 16 samples later: the 16
    // samples after the change keep the larger delay (without the hold it would come out 8 samples later).
    runImpulses (pad, port, 64, 16, 64, 8);          // an impulse at 56
    out = runImpulses (pad, port, 64, 8, 1000, 500); // no impulse
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[8], 1.0f);
    out = runImpulses (pad, port, 64, 8, 64, 0);
    EXPECT_EQ (out[8], 1.0f) << "16 samples on, the smaller pad holds";

    // Growing takes effect at once.
    out = runImpulses (pad, port, 64, 12, 64, 0);
    EXPECT_EQ (out[12], 1.0f);

    pad.clear();
    out = runImpulses (pad, port, 64, 12, 1000, 500); // no impulse: the cleared delay gives silence
    for (float value : out)
        ASSERT_EQ (value, 0.0f);
}

#include "dsp/BandPortOps.h"

#include <gtest/gtest.h>

namespace
{
/** A stereo block: constant (element 0 of each channel) or a ramp per channel (left i, right -2 i). */
void fillBlock (StereoPort& port, bool varying, float left, float right, int n)
{
    if (! varying)
    {
        port.getChannel (0)[0] = left;
        port.getChannel (1)[0] = right;
        port.setVarying (false);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        port.getChannel (0)[i] = left + (float) i;
        port.getChannel (1)[i] = right - 2.0f * (float) i;
    }
    port.setVarying (true);
}

float sampleOf (const StereoPort& port, int channel, int i)
{
    return port.getChannel (channel)[port.isVarying() ? i : 0];
}
} // namespace

TEST (BandPortOps, AddSumsEverySampleWhateverEachBlockCarries)
{
    struct Case
    {
        bool destVarying, srcVarying;
        float srcLeft, srcRight;
        bool sumVarying; // what the sum is marked
    };
    const Case cases[] = {
        { true, true, 0.5f, -0.25f, true },  { false, true, 0.5f, -0.25f, true },
        { true, false, 0.5f, -0.25f, true }, { false, false, 0.5f, -0.25f, false }, // two constants stay a constant
        { false, false, 0.0f, 0.0f, false },                                        // a silent constant adds nothing
        { true, false, 0.0f, 0.0f, true },   { false, false, 0.0f, 0.75f, false },  // one silent channel, one sounding
    };
    constexpr int n = 37;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "dest varying " << c.destVarying << ", src varying " << c.srcVarying
                                           << ", src " << c.srcLeft << "/" << c.srcRight);
        StereoPort dest, src, expected;
        fillBlock (dest, c.destVarying, 1.0f, 2.0f, n);
        fillBlock (src, c.srcVarying, c.srcLeft, c.srcRight, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                expected.getChannel (ch)[i] = sampleOf (dest, ch, i) + sampleOf (src, ch, i);

        BandPortOps::addVarying (dest, src, n);

        EXPECT_EQ (dest.isVarying(), c.sumVarying);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (sampleOf (dest, ch, i), expected.getChannel (ch)[i]) << "channel " << ch << ", sample " << i;
    }
}

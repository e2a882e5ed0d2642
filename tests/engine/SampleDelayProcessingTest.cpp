#include "core/ServiceProvider.h"
#include "dsp/AudioNode.h"
#include "dsp/LatencyCompensationDelay.h"
#include "dsp/SampleDelay.h"

#include <gtest/gtest.h>

// The block operations the processor runs on its delays: the output delay of the Audio Unit
// wrappers (two plain channels, capacity 8, delays 0 to 7) and the bypass's dry copy (a port).

namespace
{
/** The root node the delays under test hang from. */
const AudioNode& rootNode()
{
    static const ServiceProvider services;
    static const AudioNode root { services };
    return root;
}

std::vector<float> delayInPlace (SampleDelay& delay, std::vector<float> left, std::vector<float>* right = nullptr)
{
    std::vector<float> scratch (left.size());
    LatencyCompensationDelay::processInPlace (delay,
                                              left.data(),
                                              right != nullptr ? right->data() : scratch.data(),
                                              static_cast<int> (left.size()));
    return left;
}
} // namespace

TEST (SampleDelayProcessing, DelayedOutputStartsWithTheClearedRing)
{
    SampleDelay delay (&rootNode(), {}, 8);
    delay.setDelays (3, 3);
    EXPECT_EQ (delayInPlace (delay, { 1, 2, 3, 4, 5 }), (std::vector<float>{ 0, 0, 0, 1, 2 }));
    // The next block goes on from the ring.
    EXPECT_EQ (delayInPlace (delay, { 6, 7, 8 }), (std::vector<float>{ 3, 4, 5 }));
}

TEST (SampleDelayProcessing, ZeroDelayPassesButKeepsRecording)
{
    SampleDelay delay (&rootNode(), {}, 8);
    delay.setDelays (0, 0);
    EXPECT_EQ (delayInPlace (delay, { 1, 2, 3, 4, 5 }), (std::vector<float>{ 1, 2, 3, 4, 5 }));

    // A later, longer delay reads the real past: the last two samples of the previous block.
    delay.setDelays (2, 2);
    EXPECT_EQ (delayInPlace (delay, { 6, 7, 8 }), (std::vector<float>{ 4, 5, 6 }));

    // A block longer than the ring records only its last `capacity` samples.
    delay.setDelays (0, 0);
    std::vector<float> longBlock (20);
    for (std::size_t i = 0; i < longBlock.size(); ++i)
        longBlock[i] = static_cast<float> (100 + i);
    EXPECT_EQ (delayInPlace (delay, longBlock), longBlock);
    delay.setDelays (7, 7);
    EXPECT_EQ (delayInPlace (delay, { 0, 0 }), (std::vector<float>{ 113, 114 }));
}

TEST (SampleDelayProcessing, ChannelsKeepTheirOwnDelays)
{
    SampleDelay delay (&rootNode(), {}, 8);
    delay.setDelays (1, 4);
    std::vector<float> right{ 10, 20, 30, 40, 50 };
    const auto left = delayInPlace (delay, { 1, 2, 3, 4, 5 }, &right);
    EXPECT_EQ (left, (std::vector<float>{ 0, 1, 2, 3, 4 }));
    EXPECT_EQ (right, (std::vector<float>{ 0, 0, 0, 0, 10 }));
}

TEST (SampleDelayProcessing, ConstantPortIsExpandedBeforeItIsDelayed)
{
    StereoPort port;
    port.getChannel (0)[0] = 0.25f;
    port.getChannel (1)[0] = -0.5f;
    port.setVarying (false);

    SampleDelay delay (&rootNode(), { &port }, 8);
    delay.setDelays (0, 2);
    LatencyCompensationDelay::processPort (delay, port, 4);

    EXPECT_TRUE (port.isVarying());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (port.getChannel (0)[i], 0.25f) << i;
    const float expectedRight[] = { 0.0f, 0.0f, -0.5f, -0.5f };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (port.getChannel (1)[i], expectedRight[i]) << i;
}

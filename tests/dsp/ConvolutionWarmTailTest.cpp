#include "dsp/ConvolutionWarmTail.h"
#include "DspTestRoot.h"
#include "dsp/ConvolutionReverb.h"
#include "dsp/RingBuffer.h"
#include "dsp/TransportInputs.h"
#include "engine/RecentInput.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int warmBlock = 64;

std::vector<float> warmNoise (std::size_t n, unsigned seed, float scale)
{
    std::vector<float> x (n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = ((float) (seed >> 9) / 4194304.0f - 1.0f) * scale;
    }
    return x;
}

/** A Reverb band's convolution behind its pre-delay, at 48 kHz and 120 BPM, width as is. */
struct WarmRig
{
    TransportInputs transport;
    StereoPort port;
    MonoPort width;
    IntState<5> sync;
    FloatState time{ 0.0f };
    std::shared_ptr<RingBuffer> ring = std::make_shared<RingBuffer> (1 << 16);
    std::unique_ptr<ConvolutionReverb> reverb;

    WarmRig (int syncValue, const SegmentedImpulseResponseStereo& response)
        : sync (syncValue)
    {
        transport.sampleRate = 48000.0;
        transport.tempo = 120.0;
        width.setConstant (0.5f);
        reverb = std::make_unique<ConvolutionReverb> (testRoot(),
                                                      AudioClient::Ports{ &port },
                                                      ConvolutionReverb::Ports{ &sync, &time, &width },
                                                      transport,
                                                      nullptr);
        reverb->setImpulseResponse (&response);
        reverb->setRing (ring);
    }

    /** Plays frames [from, to) of the input (left and right) in blocks, appending the output. */
    void play (
        const std::vector<float>& left, const std::vector<float>& right, int from, int to, std::vector<float> (&out)[2])
    {
        for (int start = from; start < to; start += warmBlock)
        {
            const int n = std::min (warmBlock, to - start);
            std::copy_n (left.data() + start, n, port.getChannel (0));
            std::copy_n (right.data() + start, n, port.getChannel (1));
            port.setVarying (true);
            reverb->process (n);
            for (int c = 0; c < 2; ++c)
                out[c].insert (out[c].end(), port.getChannel (c), port.getChannel (c) + n);
        }
    }
};
} // namespace

// A band that joins at frame `take` with the room's ringing over the input before a cut, its ring holding the input
// from the cut on and its convolution taking at once what of that its pre-delay has passed on, plays from the take
// exactly what a band that heard the whole input plays: with the cut inside the pre-delay (nothing to take), with the
// cut behind it across a partition's end and across several passes, and without a pre-delay; and on when the same room,
// prepared again, is bound while it rings. Counted twice, the input between the pre-delay's reach and the cut doubles
// its part; left out, it is missing; dropped at the new binding, the room falls silent for its pre-delay.
TEST (ConvolutionWarmTail, AJoiningBandPlaysWhatABandThatHeardTheWholeInputPlays)
{
    struct Case
    {
        int sync; // 0: no pre-delay; 1: a sixteenth at 120 BPM, 6,000 frames
        int delay;
        int gap; // frames from the cut to the take
    };
    constexpr int take = 40000;
    const Case cases[] = { { 1, 6000, 1000 }, { 1, 6000, 6000 }, { 1, 6000, 6512 },
                           { 1, 6000, 7700 }, { 0, 0, 512 },     { 0, 0, 1900 } };

    auto ir = warmNoise (20000, 3, 0.02f);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] *= std::exp (-4.0f * (float) i / (float) ir.size());
    juce::AudioBuffer<float> samples (2, (int) ir.size());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) ir.size(); ++i)
            samples.setSample (c, i, ir[(size_t) i] * (c == 0 ? 1.0f : -0.7f));
    // Each band its own prepared response: a convolution takes its response's partitions over.
    const auto prepared = [&samples, &ir]
    {
        return std::make_unique<SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (1024),
                                                                 samples,
                                                                 1.0f,
                                                                 (int) ir.size());
    };

    // Silence first, so that the band that hears everything has its pre-delay in place before the sound comes.
    constexpr int length = take + 24000;
    auto left = warmNoise (length, 7, 0.4f), right = warmNoise (length, 8, 0.3f);
    std::fill_n (left.begin(), 8000, 0.0f);
    std::fill_n (right.begin(), 8000, 0.0f);

    RecentInput recent;
    recent.prepare (48000.0);
    StereoPort chain;
    for (int start = 0; start < take; start += warmBlock)
    {
        std::copy_n (left.data() + start, warmBlock, chain.getChannel (0));
        std::copy_n (right.data() + start, warmBlock, chain.getChannel (1));
        chain.setVarying (true);
        recent.write (chain, warmBlock);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pre-delay " << c.delay << ", cut " << c.gap << " frames before the take");
        const auto wholeResponse = prepared(), joiningResponse = prepared(), again = prepared();
        WarmRig whole (c.sync, *wholeResponse);
        std::vector<float> expected[2];
        whole.play (left, right, 0, length, expected);

        WarmRig joining (c.sync, *joiningResponse);
        const int cut = take - c.gap;
        const auto warm =
            ConvolutionWarmTail::make (samples, (int) ir.size(), left.data(), right.data(), cut, cut, &recent);
        ASSERT_NE (warm, nullptr);
        joining.reverb->reset();
        ASSERT_TRUE (recent.append (*joining.ring, cut, take));
        joining.reverb->resumeRing();
        joining.reverb->warmUp (warm,
                                take - c.delay - (cut - ConvolutionWarmTail::lead),
                                std::max (0, take - c.delay - cut),
                                c.gap);
        // The same room prepared again and bound while the ringing plays (a restore's second preparation) keeps it.
        std::vector<float> played[2];
        joining.play (left, right, take, take + 3200, played);
        joining.reverb->setImpulseResponse (again.get());
        joining.play (left, right, take + 3200, length, played);

        for (int ch = 0; ch < 2; ++ch)
        {
            double worst = 0.0;
            int worstAt = 0;
            for (size_t i = 0; i < played[ch].size(); ++i)
                if (const double d = std::abs ((double) played[ch][i] - expected[ch][(size_t) take + i]); d > worst)
                {
                    worst = d;
                    worstAt = (int) i;
                }
            EXPECT_LT (worst, 1.0e-4) << "channel " << ch << ", " << worstAt << " samples after the take";
        }
    }
}

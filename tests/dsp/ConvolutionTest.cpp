#include "DspTestRoot.h"
#include "dsp/ConvolutionReverb.h"
#include "dsp/FastConvolution.h"
#include "dsp/TransportInputs.h"
#include "state/FloatState.h"
#include "state/IntBasedState.h"
#include "state/ZoneContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::vector<float> convolutionNoise (std::size_t n, unsigned seed, float scale = 1.0f)
{
    std::vector<float> x (n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = ((float) (seed >> 9) / 4194304.0f - 1.0f) * scale;
    }
    return x;
}

/** A prepared stereo response with the same samples on both channels. */
std::shared_ptr<SegmentedImpulseResponseStereo> makeStereoResponse (const std::vector<float>& samples, int fftSize)
{
    juce::AudioBuffer<float> buffer (2, (int) samples.size());
    for (int c = 0; c < 2; ++c)
        std::copy (samples.begin(), samples.end(), buffer.getWritePointer (c));
    return std::make_shared<SegmentedImpulseResponseStereo> (std::make_unique<FftPffft> (fftSize),
                                                             buffer,
                                                             1.0f,
                                                             (int) samples.size());
}

/** Runs a signal through one channel in passes of the given lengths, cycling through them. */
std::vector<float>
convolveInPasses (FastConvolution& convolution, std::vector<float> signal, const std::vector<int>& passes)
{
    std::size_t start = 0;
    for (std::size_t p = 0; start < signal.size(); ++p)
    {
        const int n = (int) std::min<std::size_t> ((std::size_t) passes[p % passes.size()], signal.size() - start);
        convolution.process (signal.data() + start, n);
        start += (std::size_t) n;
    }
    return signal;
}

struct PartitionCountingDisposer final : Disposer
{
    int shared = 0;
    void dispose (Deletable* object) override { delete object; }
    void disposeShared (std::shared_ptr<void>) override { ++shared; }
};

TransportInputs convolutionTransport (double rate)
{
    TransportInputs transport;
    transport.sampleRate = rate;
    return transport;
}

/** A reverb node at 48 kHz on its own port, with a constant width and its pre-delay settings. */
struct ReverbRig
{
    TransportInputs transport = convolutionTransport (48000.0);
    StereoPort port;
    MonoPort width;
    IntState<5> sync;
    FloatState time;
    std::unique_ptr<ConvolutionReverb> reverb;

    ReverbRig (float widthValue, int syncValue, float timeValue)
        : sync (syncValue)
        , time (timeValue)
    {
        width.setConstant (widthValue);
        reverb = std::make_unique<ConvolutionReverb> (testRoot(),
                                                      AudioClient::Ports{ &port },
                                                      ConvolutionReverb::Ports{ &sync, &time, &width },
                                                      transport,
                                                      nullptr);
    }

    /** Runs blocks of 512 with input signal (t) on both channels (t counted from the first of them) and returns the
        output's peak. */
    template <typename Signal>
    float peakOver (int blocks, Signal signal)
    {
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    port.getChannel (c)[i] = signal (block * 512 + i);
            port.setVarying (true);
            reverb->process (512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    peak = std::max (peak, std::abs (port.getChannel (c)[i]));
        }
        return peak;
    }
};
} // namespace

TEST (FastConvolution, SilentWithoutAResponse)
{
    const auto transport = convolutionTransport (48000.0);
    FastConvolution convolution (testRoot(), transport, nullptr);
    auto out = convolveInPasses (convolution, convolutionNoise (300, 1), { 100 });
    for (auto x : out)
        ASSERT_EQ (x, 0.0f);
}

TEST (FastConvolution, UnitImpulseIsTheIdentityForAnyPassLengths)
{
    const auto transport = convolutionTransport (48000.0);
    const auto response = makeStereoResponse ({ 1.0f }, 1024);
    const auto input = convolutionNoise (5000, 3);
    for (const auto& passes : std::vector<std::vector<int>>{ { 1 }, { 7 }, { 512 }, { 1, 7, 512, 100 } })
    {
        FastConvolution convolution (testRoot(), transport, nullptr);
        const auto fresh = makeStereoResponse ({ 1.0f }, 1024); // each binding takes the spares over
        convolution.setImpulseResponse (&fresh->getLeft());
        const auto out = convolveInPasses (convolution, input, passes);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[i], input[i], 1.0e-5f) << "pass " << passes[0] << " sample " << i;
    }
    (void) response;
}

TEST (FastConvolution, ThreeSecondResponseAgreesWithDirectConvolution)
{
    const auto transport = convolutionTransport (48000.0);
    const int irLength = 3 * 48000;
    auto ir = convolutionNoise ((std::size_t) irLength, 11, 0.01f);
    for (int i = 0; i < irLength; ++i)
        ir[(std::size_t) i] *= std::exp (-3.0f * (float) i / (float) irLength);
    const auto response = makeStereoResponse (ir, 2048);

    std::vector<float> input = convolutionNoise (3000, 5, 0.5f);
    input.resize ((std::size_t) irLength + 4000, 0.0f);

    FastConvolution convolution (testRoot(), transport, nullptr);
    convolution.setImpulseResponse (&response->getLeft());
    const auto out = convolveInPasses (convolution, input, { 512, 300, 17 });

    for (std::size_t n = 0; n < out.size(); n += 997)
    {
        double expected = 0.0;
        for (std::size_t k = 0; k < 3000 && k <= n; ++k)
            if (n - k < ir.size())
                expected += (double) input[k] * (double) ir[n - k];
        ASSERT_NEAR (out[n], expected, 1.0e-5) << "sample " << n;
    }
}

TEST (FastConvolution, LongResponsesAgreeWithDirectConvolutionAtEveryBlockSizePassLengthAndSlot)
{
    // The head's short pieces answer at once; the tail's long blocks are made a block ahead, their transforms at the
    // slot's places. Whatever the block size, the host's pass lengths and the slot, the sum is the plain convolution:
    // a burst of noise through a decaying noise response, checked from the first sample to past the response's end.
    struct Case
    {
        int fftSize;
        std::vector<int> passes;
        int slot, slots;
    };
    const std::vector<Case> cases{
        { 1024, { 64 }, 0, 1 },  { 1024, { 1, 7, 512, 100 }, 5, 6 },
        { 4096, { 64 }, 2, 6 },  { 4096, { 512, 300, 17 }, 0, 2 },
        { 16384, { 64 }, 5, 6 }, { 16384, { 33, 256, 511 }, 1, 6 },
    };
    const auto transport = convolutionTransport (48000.0);
    const int irLength = 50000;
    auto ir = convolutionNoise ((std::size_t) irLength, 11, 0.01f);
    for (int i = 0; i < irLength; ++i)
        ir[(std::size_t) i] *= std::exp (-3.0f * (float) i / (float) irLength);
    std::vector<float> input = convolutionNoise (3000, 5, 0.5f);
    input.resize ((std::size_t) irLength + 6000, 0.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "FFT " << c.fftSize << ", slot " << c.slot << " of " << c.slots
                                         << ", first pass " << c.passes[0]);
        const auto response = makeStereoResponse (ir, c.fftSize);
        FastConvolution convolution (testRoot(), transport, nullptr);
        convolution.setScheduleSlot (c.slot, c.slots);
        convolution.setImpulseResponse (&response->getLeft());
        const auto out = convolveInPasses (convolution, input, c.passes);
        for (std::size_t n = 0; n < out.size(); n += 97)
        {
            double expected = 0.0;
            for (std::size_t k = 0; k < 3000 && k <= n; ++k)
                if (n - k < ir.size())
                    expected += (double) input[k] * (double) ir[n - k];
            ASSERT_NEAR (out[n], expected, 1.0e-5) << "sample " << n;
        }
    }
}

TEST (FastConvolution, TinyInputPassesUnchanged)
{
    const auto transport = convolutionTransport (48000.0);
    const auto response = makeStereoResponse (convolutionNoise (3000, 2), 1024);
    FastConvolution convolution (testRoot(), transport, nullptr);
    convolution.setImpulseResponse (&response->getLeft());
    const auto input = convolutionNoise (2000, 4, 1.0e-6f);
    EXPECT_EQ (convolveInPasses (convolution, input, { 256 }), input);
    EXPECT_FALSE (convolution.hasTail());
}

TEST (FastConvolution, FadesLastThreeMilliseconds)
{
    for (const auto& [rate, length] : { std::pair{ 48000.0, 144 }, std::pair{ 44100.0, 132 } })
    {
        const auto transport = convolutionTransport (rate);
        const auto response = makeStereoResponse ({ 1.0f }, 1024);
        FastConvolution convolution (testRoot(), transport, nullptr);
        convolution.setImpulseResponse (&response->getLeft());
        convolution.startFade (true);
        EXPECT_EQ (convolution.getFadeLength(), length);
        EXPECT_EQ (convolution.getFadeMode(), 1);

        // A fade-out request while a fade runs changes nothing.
        convolution.startFade (true);
        EXPECT_EQ (convolution.getFadeMode(), 1);

        // Fade out over `length` samples, then the input fades back in over as many.
        std::vector<float> ones (3 * (std::size_t) length, 1.0f);
        const auto out = convolveInPasses (convolution, ones, { 64 });
        EXPECT_NEAR (out[0], 1.0f, 1.0e-4f);
        EXPECT_LT (out[(std::size_t) length - 1], 0.01f);
        EXPECT_LT (out[(std::size_t) length + 1], 0.01f);
        EXPECT_NEAR (out[3 * (std::size_t) length - 1], 1.0f, 1.0e-4f);
        EXPECT_EQ (convolution.getFadeMode(), 0);

        // Without fade-out first it clears at once and fades in.
        convolution.startFade (false);
        EXPECT_EQ (convolution.getFadeMode(), 2);
    }
}

TEST (FastConvolution, RebindingKeepsOrDropsThePastInputByBlockSize)
{
    const auto transport = convolutionTransport (48000.0);
    const auto ir = convolutionNoise (4000, 9, 0.1f);
    std::vector<float> impulse (2048, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> silence (4096, 0.0f);

    FastConvolution reference (testRoot(), transport, nullptr);
    const auto first = makeStereoResponse (ir, 1024);
    reference.setImpulseResponse (&first->getLeft());
    convolveInPasses (reference, impulse, { 512 });
    const auto continued = convolveInPasses (reference, silence, { 512 });

    // Same block size and segment count: the tail goes on as if nothing happened.
    FastConvolution same (testRoot(), transport, nullptr);
    const auto a = makeStereoResponse (ir, 1024), b = makeStereoResponse (ir, 1024);
    same.setImpulseResponse (&a->getLeft());
    convolveInPasses (same, impulse, { 512 });
    same.setImpulseResponse (&b->getLeft());
    const auto afterSame = convolveInPasses (same, silence, { 512 });
    for (std::size_t i = 0; i < silence.size(); ++i)
        ASSERT_NEAR (afterSame[i], continued[i], 1.0e-6f) << i;

    // Another block size: the past input spectra are dropped and the tail stops.
    PartitionCountingDisposer disposer;
    FastConvolution other (testRoot(), transport, &disposer);
    const auto c = makeStereoResponse (ir, 1024), d = makeStereoResponse (ir, 4096);
    other.setImpulseResponse (&c->getLeft());
    convolveInPasses (other, impulse, { 512 });
    other.setImpulseResponse (&d->getLeft());
    EXPECT_EQ (disposer.shared, 0) << "the response they were bound for takes them back";
    const auto afterOther = convolveInPasses (other, silence, { 512 });
    for (std::size_t i = 2048; i < silence.size(); ++i)
        ASSERT_EQ (afterOther[i], 0.0f) << i;
}

TEST (FastConvolution, ASecondBindingOfTheSameResponseStaysSafe)
{
    const auto transport = convolutionTransport (48000.0);
    const auto response = makeStereoResponse (convolutionNoise (3000, 2), 1024);
    FastConvolution first (testRoot(), transport, nullptr), second (testRoot(), transport, nullptr);
    first.setImpulseResponse (&response->getLeft());
    // The spares were taken over by the first binding: the second binds without them and stays silent.
    second.setImpulseResponse (&response->getLeft());
    EXPECT_EQ (second.getSegmentCount(), 0);
    const auto out = convolveInPasses (second, convolutionNoise (600, 3), { 512 });
    for (auto x : out)
        ASSERT_EQ (x, 0.0f);
}

TEST (FastStereoConvolution, ClearingTheTailKeepsTheResponseBound)
{
    const auto transport = convolutionTransport (48000.0);
    const auto response = makeStereoResponse ({ 0.5f }, 1024);
    StereoPort port;
    FastStereoConvolution convolution (testRoot(), AudioClient::Ports{ &port }, transport, nullptr);
    convolution.setImpulseResponse (response.get());
    convolution.clearTail();
    port.setConstant (1.0f);
    convolution.process (16);
    ASSERT_TRUE (port.isVarying());
    EXPECT_FLOAT_EQ (port.getChannel (0)[15], 0.5f);
    EXPECT_FLOAT_EQ (port.getChannel (1)[15], 0.5f);
}

TEST (ConvolutionReverb, PreDelayFollowsTheTempo)
{
    EXPECT_FLOAT_EQ (ConvolutionReverb::preDelaySeconds (3, 0.0f, 120.0), 0.375f);
    EXPECT_FLOAT_EQ (ConvolutionReverb::preDelaySeconds (1, 0.0f, 120.0), 0.125f);
    EXPECT_FLOAT_EQ (ConvolutionReverb::preDelaySeconds (4, 0.0f, 120.0), 0.5f);
    EXPECT_FLOAT_EQ (ConvolutionReverb::preDelaySeconds (0, 0.5f, 120.0), 0.15f);
    EXPECT_FLOAT_EQ (ConvolutionReverb::preDelaySeconds (0, 0.25f, 120.0), 0.0375f);
    EXPECT_FLOAT_EQ (ConvolutionReverb::preDelaySeconds (0, 0.7f, 120.0), 0.25f);
    EXPECT_FLOAT_EQ (ConvolutionReverb::preDelaySeconds (7, 0.5f, 120.0), 0.0f);

    // Through the node: a unit response, delaySync 1 at 120 (0.125 s = 6,000 samples), width as is.
    ReverbRig rig (0.5f, 1, 0.0f);
    auto& port = rig.port;
    auto& reverb = *rig.reverb;
    const auto response = makeStereoResponse ({ 1.0f }, 1024);
    reverb.setImpulseResponse (response.get());
    reverb.setRing (std::make_shared<RingBuffer> (1 << 16));
    std::vector<float> out;
    for (int block = 0; block < 16; ++block)
    {
        for (int i = 0; i < 512; ++i)
            port.getChannel (0)[i] = port.getChannel (1)[i] = block == 0 && i == 3 ? 1.0f : 0.0f;
        port.setVarying (true);
        reverb.process (512);
        out.insert (out.end(), port.getChannel (0), port.getChannel (0) + 512);
    }
    EXPECT_NEAR (out[6003], 1.0f, 1.0e-5f);
    EXPECT_NEAR (out[6002], 0.0f, 1.0e-5f);
}

TEST (ConvolutionReverb, WidthNarrowsOrWidensTheImageAndResetSilencesRingAndTail)
{
    // A unit response and no pre-delay ring: the band passes the convolution unchanged, then the width acts on its
    // mid and side (left 0.8, right 0.2: mid 0.5, side 0.3).
    struct Case
    {
        float width;
        float left, right;
    };
    const Case cases[] = { { 0.0f, 0.5f, 0.5f }, { 0.5f, 0.8f, 0.2f }, { 1.0f, 1.1f, -0.1f }, { 0.75f, 0.95f, 0.05f } };
    for (const auto& c : cases)
    {
        ReverbRig rig (c.width, 0, 0.0f);
        auto& port = rig.port;
        auto& reverb = *rig.reverb;
        const auto response = makeStereoResponse ({ 1.0f }, 1024);
        reverb.setImpulseResponse (response.get());
        port.getChannel (0)[0] = 0.8f;
        port.getChannel (1)[0] = 0.2f;
        port.setVarying (false); // a constant block: spelled out before the convolution reads it
        reverb.process (64);
        ASSERT_TRUE (port.isVarying());
        EXPECT_NEAR (port.getChannel (0)[63], c.left, 1.0e-5f) << c.width;
        EXPECT_NEAR (port.getChannel (1)[63], c.right, 1.0e-5f) << c.width;
    }

    // With a pre-delay ring and a long response, a reset leaves nothing to be heard: not the delayed input in the
    // ring, not the convolution's tail.
    ReverbRig rig (0.5f, 0, 0.5f); // a pre-delay of 0.15 s
    auto& reverb = *rig.reverb;
    const auto response = makeStereoResponse (convolutionNoise (20000, 13, 0.1f), 1024);
    reverb.setImpulseResponse (response.get());
    reverb.setRing (std::make_shared<RingBuffer> (1 << 16));
    const auto runBlocks = [&rig] (int blocks, bool sound)
    { return rig.peakOver (blocks, [sound] (int t) { return sound ? 0.5f * std::sin (0.1f * (float) t) : 0.0f; }); };
    EXPECT_EQ (runBlocks (4, true), 0.0f) << "the pre-delay holds the first 7,200 samples back";
    EXPECT_GT (runBlocks (30, true), 0.01f);
    EXPECT_TRUE (reverb.hasTail());
    reverb.reset();
    EXPECT_FALSE (reverb.hasTail());
    EXPECT_EQ (runBlocks (80, false), 0.0f);
}

TEST (FastConvolution, RebindingToMoreOrFewerSegmentsKeepsTheRecentInputInRingOrder)
{
    // Two responses with the same block size that share their first 1,024 samples: a short one of two segments and
    // a long one of four. Switching between them after an impulse must sound as if the new response had been bound
    // all along: the kept input spectra stay in their order of age, new entries count as the oldest.
    const auto transport = convolutionTransport (48000.0);
    const auto longSamples = convolutionNoise (2048, 21, 0.2f);
    const std::vector<float> shortSamples (longSamples.begin(), longSamples.begin() + 1024);
    std::vector<float> impulseBlock (512, 0.0f);
    impulseBlock[100] = 1.0f;
    const std::vector<float> silence (3 * 512, 0.0f);

    const auto tailOf = [&] (const std::vector<float>& samples)
    {
        FastConvolution convolution (testRoot(), transport, nullptr);
        const auto response = makeStereoResponse (samples, 1024);
        convolution.setImpulseResponse (&response->getLeft());
        convolveInPasses (convolution, impulseBlock, { 512 });
        return convolveInPasses (convolution, silence, { 512 });
    };

    for (const bool growing : { true, false })
    {
        const auto& first = growing ? shortSamples : longSamples;
        const auto& second = growing ? longSamples : shortSamples;
        const auto expected = tailOf (second);

        FastConvolution convolution (testRoot(), transport, nullptr);
        const auto a = makeStereoResponse (first, 1024), b = makeStereoResponse (second, 1024);
        convolution.setImpulseResponse (&a->getLeft());
        for (int block = 0; block < 3; ++block) // the impulse lands in the middle of the ring
            convolveInPasses (convolution, std::vector<float> (512, 0.0f), { 512 });
        convolveInPasses (convolution, impulseBlock, { 512 });
        convolution.setImpulseResponse (&b->getLeft());
        EXPECT_EQ (convolution.getSegmentCount(), growing ? 4 : 2);
        const auto tail = convolveInPasses (convolution, silence, { 512 });
        for (std::size_t i = 0; i < tail.size(); ++i)
            ASSERT_NEAR (tail[i], expected[i], 1.0e-6f) << (growing ? "growing" : "shrinking") << " sample " << i;
    }
}

TEST (ConvolutionReverb, AResetForgetsThePreDelayedSoundEvenWhereTheRingStillHoldsIt)
{
    // A unit response behind a pre-delay of a sixteenth at 120 BPM (6,000 samples), on a ring of 2^16 frames.
    ReverbRig rig (0.5f, 1, 0.0f);
    auto& reverb = *rig.reverb;
    const auto response = makeStereoResponse ({ 1.0f }, 1024);
    reverb.setImpulseResponse (response.get());
    const auto ring = std::make_shared<RingBuffer> (1 << 16);
    reverb.setRing (ring);
    const auto run = [&rig] (int blocks, float level)
    { return rig.peakOver (blocks, [level] (int) { return level; }); };

    // Sound fills the whole ring, so that every frame the pre-delay reads after the reset once held it.
    EXPECT_NEAR (run (ring->getSize() / 512 + 1, 0.5f), 0.5f, 1.0e-5f);
    reverb.reset();
    EXPECT_LT (run (16, 0.0f), 1.0e-6f);

    // New sound comes out after the whole pre-delay.
    EXPECT_LT (run (11, 0.25f), 1.0e-6f); // 5,632 samples
    EXPECT_NEAR (run (2, 0.25f), 0.25f, 1.0e-5f);
}

TEST (FastConvolution, ALongResponseBoundAgainAfterAShorterOneOrAfterNoneKeepsAllItsSegments)
{
    // The long response's tail lies beyond the short one's length: a binding that lost segments stays silent there.
    const auto transport = convolutionTransport (48000.0);
    const auto longSamples = convolutionNoise (4096, 31, 0.2f);
    const std::vector<float> shortSamples (longSamples.begin(), longSamples.begin() + 512);
    std::vector<float> impulse (4096, 0.0f);
    impulse[0] = 1.0f;

    for (const bool throughShorter : { true, false })
    {
        SCOPED_TRACE (throughShorter ? "after a shorter one" : "after none");
        const auto longResponse = makeStereoResponse (longSamples, 1024);
        const auto shortResponse = makeStereoResponse (shortSamples, 1024);
        const int segments = longResponse->getLeft().getNumSegments();
        ASSERT_GT (segments, 2 * shortResponse->getLeft().getNumSegments());
        PartitionCountingDisposer disposer;
        FastConvolution convolution (testRoot(), transport, &disposer);
        convolution.setImpulseResponse (&longResponse->getLeft());
        convolveInPasses (convolution, impulse, { 512 });
        convolution.setImpulseResponse (throughShorter ? &shortResponse->getLeft() : nullptr);
        convolution.reset();
        convolution.setImpulseResponse (&longResponse->getLeft());
        EXPECT_EQ (convolution.getSegmentCount(), segments);
        const auto out = convolveInPasses (convolution, impulse, { 512 });
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], longSamples[i], 1.0e-4f) << i;
    }
}

TEST (FastConvolution, AfterAResetAnywhereInABlockItSoundsLikeAFreshConvolution)
{
    // A reset drops the running sums, the overlap and the input spectra by their flags alone, whatever they hold: the
    // sound afterwards must not differ from a convolution that never heard anything. The history ends inside a block,
    // after a fade restarted the convolution, or on another partition size, and the response bound afterwards may be
    // longer, so that the buffers are read further than the history wrote them.
    struct Case
    {
        const char* what;
        int historyFft;
        int historyLength;
        std::vector<int> passes;
        bool fadeAtTheEnd;
        int fft;
    };
    const std::vector<Case> cases{
        { "ends inside a block", 1024, 3000, { 512 }, false, 1024 },
        { "odd passes", 4096, 5000, { 7, 300 }, false, 4096 },
        { "a fade restarted it", 2048, 4500, { 64 }, true, 2048 },
        { "a longer block afterwards", 1024, 2900, { 512, 100 }, false, 16384 },
        { "a shorter block afterwards", 16384, 20000, { 512 }, false, 1024 },
    };
    const auto transport = convolutionTransport (48000.0);
    auto after = convolutionNoise (300, 41, 0.5f);
    after.resize (21000, 0.0f);
    after[9000] = 1.0f; // an impulse well after the burst, past a closed block
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto historyResponse = makeStereoResponse (convolutionNoise (12000, 5, 0.1f), c.historyFft);
        const auto response = makeStereoResponse (convolutionNoise (12000, 6, 0.1f), c.fft);
        const auto freshResponse = makeStereoResponse (convolutionNoise (12000, 6, 0.1f), c.fft);

        FastConvolution heard (testRoot(), transport, nullptr);
        heard.setImpulseResponse (&historyResponse->getLeft());
        convolveInPasses (heard, convolutionNoise ((std::size_t) c.historyLength, 7), c.passes);
        if (c.fadeAtTheEnd)
        {
            heard.startFade (true);
            convolveInPasses (heard, convolutionNoise (200, 8), { 200 }); // past the 144-sample fade-out, fading in
        }
        ASSERT_TRUE (heard.hasTail());
        heard.reset();
        EXPECT_FALSE (heard.hasTail());
        heard.setImpulseResponse (&response->getLeft());

        FastConvolution fresh (testRoot(), transport, nullptr);
        fresh.setImpulseResponse (&freshResponse->getLeft());

        const auto out = convolveInPasses (heard, after, c.passes);
        const auto expected = convolveInPasses (fresh, after, c.passes);
        float peak = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            peak = std::max (peak, std::abs (expected[i]));
            ASSERT_EQ (out[i], expected[i]) << "sample " << i;
        }
        EXPECT_GT (peak, 0.01f);
    }
}

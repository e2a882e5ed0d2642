#include "dsp/Delay.h"
#include "dsp/DelaySincWeights.h"
#include "dsp/InterpolationKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

// The sinc reads compute their kernel in one pass and sum it over contiguous stretches of the ring. These tests hold
// them to the plain tap-by-tap form (each weight looked up as it is used, the held-sample and restart logic inside
// the loop) over random delays, rates and ring states: wrapped rings, rings smaller than the kernel, reads reaching
// the write position and rings partly filled since a restart.
namespace
{
/** The delay line's read, tap by tap: 63 taps, a sinc lobe as the window. */
RingBuffer::Stereo tapByTapDelayRead (
    const RingBuffer& ring, const float* left, const float* right, int taps, int offset, double delay, double rate)
{
    const auto position = ring.positionOf (offset, delay);
    const int mask = ring.getMask();
    const int half = taps / 2;
    const float cut = RingBuffer::cutoffFor (rate);
    const auto& sinc = InterpolationKernels::wide();
    const float windowScale = 2.0f * juce::MathConstants<float>::pi / (float) taps;
    const float pi = juce::MathConstants<float>::pi;
    const int centreAge = ((ring.writePosition - 1 - position.index) & mask) + 1;
    const int firstHeld =
        ring.validFrames < ring.getSize() ? std::clamp (centreAge + half - ring.validFrames, 0, taps) : 0;
    RingBuffer::Stereo sum, last;
    bool stopped = false;
    for (int k = 0; k < taps; ++k)
    {
        const int index = (position.index - half + k) & mask;
        if (index == ring.writePosition)
            stopped = true;
        if (! stopped && k >= firstHeld)
        {
            last.left = left[index];
            last.right = right != nullptr ? right[index] : 0.0f;
        }
        const float s = sinc.at (((float) (k - half) - position.fraction) * cut * pi);
        const float w = std::max (0.0f, sinc.at (((float) (k + 1 - half) - position.fraction) * windowScale));
        const float weight = s * cut * w;
        sum.left += weight * last.left;
        sum.right += weight * last.right;
    }
    return sum;
}

/** The ring's resampling read of one channel, tap by tap: taps + 1 taps, the Blackman-Harris half window. */
float tapByTapResampledChannel (const RingBuffer& ring, const float* samples, int offset, double delay, double rate)
{
    const auto position = ring.positionOf (offset, delay);
    const int mask = ring.getMask();
    const int N = ring.taps;
    const int half = N / 2;
    const float cut = RingBuffer::cutoffFor (rate);
    const float weightScale = ring.gain * cut;
    const float pi = juce::MathConstants<float>::pi;
    const auto& sinc = InterpolationKernels::wide();
    const auto& window = InterpolationKernels::halfWindow();
    const int centreAge = ((ring.writePosition - 1 - position.index) & mask) + 1;
    const int firstHeld =
        ring.validFrames < ring.getSize() ? std::clamp (centreAge + half - ring.validFrames, 0, N + 1) : 0;
    float sum = 0.0f, last = 0.0f;
    bool stopped = false;
    for (int k = 0; k <= N; ++k)
    {
        const int index = (position.index - half + k) & mask;
        if (index == ring.writePosition)
            stopped = true;
        if (! stopped && k >= firstHeld)
            last = samples[index];
        const float s = sinc.at (((float) (k - half) - position.fraction) * cut * pi);
        const float u = ((float) k - position.fraction) / (float) N;
        const float w = u < 0.0f ? 0.0f : window.atIndex (std::abs (std::min (u, 1.0f) - 0.5f) * window.lookupScale);
        sum += s * weightScale * w * last;
    }
    return sum;
}

/** A ring of `size` frames and `channels` channels holding noise: filled with noise, restarted and written `written`
    frames, or, with `restart` false, `written` frames written after its creation (every frame live). */
void writeNoise (RingBuffer& ring, int frames, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    StereoPort block;
    for (int done = 0; done < frames;)
    {
        const int n = std::min (frames - done, 300);
        for (int i = 0; i < n; ++i)
        {
            block.getChannel (0)[i] = noise (random);
            block.getChannel (1)[i] = noise (random);
        }
        block.setVarying (true);
        ring.write (block, n);
        done += n;
    }
}

RingBuffer noiseRing (int size, int channels, int written, bool restart, std::mt19937& random)
{
    RingBuffer ring (size, channels);
    if (restart)
    {
        // The frames from before the restart stay in memory and must read as silence.
        writeNoise (ring, ring.getSize() + 17, random);
        ring.restart();
    }
    writeNoise (ring, written, random);
    return ring;
}

struct RingCase
{
    const char* name;
    int size;
    int channels;
    int written;
    bool restart;
};

// Identical weights and the same summing order: the reads agree to a few float roundings of a sum of 64 terms.
constexpr float sincReadTolerance = 1.0e-6f;

} // namespace

TEST (DelaySincRead, MatchesTheTapByTapFormOverRandomDelaysAndRingStates)
{
    const RingCase cases[] = {
        { "full, wrapped many times", 4096, 2, 20000, false },
        { "full, mono", 1024, 1, 2500, false },
        { "smaller than the kernel", 32, 2, 1000, false },
        { "exactly the kernel", 64, 2, 700, false },
        { "restarted, 40 frames written", 4096, 2, 40, true },
        { "restarted, 100 frames written", 4096, 2, 100, true },
        { "restarted, nothing written", 512, 2, 0, true },
        { "restarted, refilled and wrapped", 256, 2, 1000, true },
    };
    const double rates[] = { 1.0, 0.25, 1.7, 4.0, 40.0 };
    std::mt19937 random (48);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto ring = noiseRing (c.size, c.channels, c.written, c.restart, random);
        RingBufferReader reader;
        reader.ring = &ring;
        // Delays from the write position itself (where taps reach past it) to beyond the ring.
        std::uniform_real_distribution<double> delays (0.0, (double) c.size + 80.0);
        std::uniform_int_distribution<int> offsets (0, 3);
        for (int i = 0; i < 400; ++i)
        {
            const double delay = i < 40 ? (double) i * 0.37 + 1.0e-4 : delays (random);
            const int offset = offsets (random);
            const double rate = rates[(std::size_t) i % std::size (rates)];

            const auto expected =
                tapByTapDelayRead (ring, ring.getLeft(), ring.getRight(), reader.taps, offset, delay, rate);
            const auto stereo = reader.readStereo (offset, delay, rate);
            if (delay > (double) RingBuffer::directReadLimit)
            {
                ASSERT_NEAR (stereo.left, expected.left, sincReadTolerance) << "delay " << delay << " rate " << rate;
                ASSERT_NEAR (stereo.right, expected.right, sincReadTolerance) << "delay " << delay << " rate " << rate;
            }
            ASSERT_NEAR (reader.readChannel (0, offset, delay, rate), expected.left, sincReadTolerance);
            if (c.channels == 2)
                ASSERT_NEAR (reader.readChannel (1, offset, delay, rate), expected.right, sincReadTolerance);
            else
                ASSERT_EQ (reader.readChannel (1, offset, delay, rate), 0.0f);

            if (delay > (double) RingBuffer::directReadLimit)
            {
                const auto resampled = ring.readResampled (offset, delay, rate);
                ASSERT_NEAR (resampled.left,
                             tapByTapResampledChannel (ring, ring.getLeft(), offset, delay, rate),
                             sincReadTolerance)
                    << "delay " << delay << " rate " << rate;
                if (c.channels == 2)
                    ASSERT_NEAR (resampled.right,
                                 tapByTapResampledChannel (ring, ring.getRight(), offset, delay, rate),
                                 sincReadTolerance);
                else
                    ASSERT_EQ (resampled.right, 0.0f);
            }
        }
    }
}

TEST (DelaySincRead, ThePitchShiftersShortKernelMatchesTheTapByTapForm)
{
    // The pitch shifters read their input history with 15 + 1 taps.
    std::mt19937 random (15);
    for (const bool restart : { false, true })
    {
        auto ring = noiseRing (2048, 2, restart ? 30 : 5000, restart, random);
        ring.taps = 15;
        ring.gain = RingBuffer::computeGain (15);
        std::uniform_real_distribution<double> delays (1.0e-3, 60.0);
        for (int i = 0; i < 300; ++i)
        {
            const double delay = delays (random);
            const double rate = i % 2 == 0 ? 1.0 : 2.5;
            const auto resampled = ring.readResampled (0, delay, rate);
            ASSERT_NEAR (resampled.left,
                         tapByTapResampledChannel (ring, ring.getLeft(), 0, delay, rate),
                         sincReadTolerance);
            ASSERT_NEAR (resampled.right,
                         tapByTapResampledChannel (ring, ring.getRight(), 0, delay, rate),
                         sincReadTolerance);
        }
    }
}

// The common read (every tap in one written stretch of the ring) is made in registers of four or, where the processor
// has them, sixteen lanes: both must give the bits of the laid-out sum with each weight looked up tap by tap, which
// sums in the same order.
TEST (DelaySincRead, ThePlainReadGivesTheBitsOfTheLaidOutSum)
{
    std::mt19937 random (63);
    const auto ring = noiseRing (4096, 2, 9000, false, random);
    const auto& sinc = InterpolationKernels::wide();
    const float pi = juce::MathConstants<float>::pi;
    std::uniform_real_distribution<double> delays (40.0, 3000.0);
    const double rates[] = { 1.0, 0.5, 1.3, 2.9, 40.0 };
    for (const int taps : { 63, 20, 16, 15, 5, 3 })
    {
        SCOPED_TRACE (testing::Message() << taps << " taps");
        RingBufferReader reader;
        reader.ring = &ring;
        reader.taps = taps;
        const int half = taps / 2;
        const float windowScale = 2.0f * pi / (float) taps;
        for (int i = 0; i < 300; ++i)
        {
            const double delay = delays (random);
            const double rate = rates[(std::size_t) i % std::size (rates)];
            const auto position = ring.positionOf (0, delay);
            const float cut = RingBuffer::cutoffFor (rate);
            const auto expected =
                ring.weightedSum (ring.getLeft(),
                                  ring.getRight(),
                                  position,
                                  taps,
                                  half,
                                  [&] (int first, int n, float* weights)
                                  {
                                      for (int j = 0; j < n; ++j)
                                      {
                                          const int k = first + j;
                                          const float f = position.fraction;
                                          const float s = sinc.at (((float) (k - half) - f) * cut * pi);
                                          const float w =
                                              std::max (0.0f, sinc.at (((float) (k + 1 - half) - f) * windowScale));
                                          weights[j] = s * cut * w;
                                      }
                                  });
            const auto stereo = reader.readStereo (0, delay, rate);
            ASSERT_EQ (stereo.left, expected.left) << "delay " << delay << " rate " << rate;
            ASSERT_EQ (stereo.right, expected.right) << "delay " << delay << " rate " << rate;
            ASSERT_EQ (reader.readChannel (1, 0, delay, rate), expected.right);
        }
    }
}

// Readers that keep their kernels in one place (the bands of the Time module) find a kernel made by another reader,
// or by the read before, only where it is the very kernel they would make: the same fraction, cutoff and number of
// taps. Each kept read must give the bits of the same read made afresh, over other rings, moving and standing
// positions, other rates and other tap counts at the same place of the block.
TEST (DelaySincRead, KeptKernelsGiveTheBitsOfKernelsMadeAfresh)
{
    std::mt19937 random (3);
    const RingBuffer rings[] = { noiseRing (4096, 2, 20000, false, random),
                                 noiseRing (4096, 2, 9000, false, random),
                                 // Reads partly before the restart: not one plain stretch, their taps laid out.
                                 noiseRing (4096, 2, 120, true, random) };
    auto kept = std::make_unique<DelaySincWeights>();

    struct Pass
    {
        const char* name;
        int ring;
        int taps;
        double rate;
        /** The delay at the block's first sample and its change per sample (0: standing). */
        double start;
        double slope;
    };
    // Block after block, each pass reading the same block (offsets n .. 1) as the band before it.
    const Pass passes[] = {
        { "sweeping up", 0, 63, 1.0, 900.0, 0.013 },
        { "same sweep, another ring", 1, 63, 1.0, 900.0, 0.013 },
        { "same positions, faster read", 1, 63, 1.4, 900.0, 0.013 },
        { "same positions, fewer taps", 0, 15, 1.0, 900.0, 0.013 },
        { "standing", 0, 63, 1.0, 777.25, 0.0 },
        { "standing, another ring", 1, 63, 1.0, 777.25, 0.0 },
        { "sweeping down", 1, 63, 1.0 + 1.0 / 64.0, 1500.0, -1.0 / 64.0 },
        { "reaching the write position", 0, 63, 1.0, 40.0, -0.07 },
        { "reaching the write position, another ring", 1, 63, 1.0, 40.0, -0.07 },
        { "partly written ring", 2, 63, 1.0, 60.5, 0.01 },
        { "sweeping up again", 0, 63, 1.0, 900.0, 0.013 },
    };
    constexpr int n = maxBlockSize;
    for (const auto& pass : passes)
    {
        SCOPED_TRACE (pass.name);
        const auto& ring = rings[pass.ring];
        RingBufferReader keeping, afresh;
        keeping.ring = afresh.ring = &ring;
        keeping.taps = afresh.taps = pass.taps;
        keeping.sincWeights = kept.get();
        for (int j = 0; j < n; ++j)
        {
            const int offset = n - j;
            const double delay = pass.start + pass.slope * (double) j;
            const auto expected = afresh.readStereo (offset, delay, pass.rate);
            const auto read = keeping.readStereo (offset, delay, pass.rate);
            ASSERT_EQ (read.left, expected.left) << "sample " << j;
            ASSERT_EQ (read.right, expected.right) << "sample " << j;
        }
    }
}

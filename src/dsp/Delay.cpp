#include "dsp/Delay.h"

#include "dsp/InterpolationKernels.h"
#include "dsp/TransportInputs.h"
#include "state/ValueAdapter.h"

#include <algorithm>
#include <cmath>

namespace DelayDetail
{
/** The windowed-sinc read at writePosition - offset - delay of one or two channels (`right` may be null), the kernel
    computed once. Taps at or beyond the write position repeat the last sample before it; taps before the ring's
    last restart read silence (they are the first ones, the oldest). */
RingBuffer::Stereo readSinc (const RingBuffer& ring,
                             const float* left,
                             const float* right,
                             int taps,
                             int offset,
                             double delay,
                             double rate) noexcept
{
    const auto position = ring.positionOf (offset, delay);
    const int half = taps / 2;
    const float cut = RingBuffer::cutoffFor (rate);
    const auto& sinc = InterpolationKernels::wide();
    const float windowScale = 2.0f * juce::MathConstants<float>::pi / (float) taps;
    const float pi = juce::MathConstants<float>::pi;
    const float fraction = position.fraction;
#if INTERPOLATION_KERNELS_SSE2
    // The kernel four taps at a time in registers.
    const __m128 fractions = _mm_set1_ps (fraction);
    const __m128 cuts = _mm_set1_ps (cut);
    const __m128 pis = _mm_set1_ps (pi);
    const __m128 windowScales = _mm_set1_ps (windowScale);
    const __m128 inverseSteps = _mm_set1_ps (sinc.inverseStep);
    const __m128 ones = _mm_set1_ps (1.0f);
    const __m128 firstOffsets = _mm_setr_ps ((float) -half, (float) (1 - half), (float) (2 - half), (float) (3 - half));
    const int count = (int) sinc.entries.size();
    const float* pairs = sinc.pairs.data();
    const auto weightsOfFour = [=] (int k) noexcept
    {
        using namespace InterpolationKernels;
        // (float) (k - half) for four taps: whole numbers, exact in float.
        const __m128 offsets = _mm_add_ps (firstOffsets, _mm_set1_ps ((float) k));
        const __m128 sincAt =
            _mm_mul_ps (absFour (_mm_mul_ps (_mm_mul_ps (_mm_sub_ps (offsets, fractions), cuts), pis)), inverseSteps);
        const __m128 windowAt =
            _mm_mul_ps (absFour (_mm_mul_ps (_mm_sub_ps (_mm_add_ps (offsets, ones), fractions), windowScales)),
                        inverseSteps);
        const __m128 s = lookUpFour (pairs, sincAt, count);
        const __m128 w = lookUpFour (pairs, windowAt, count);
        return _mm_mul_ps (_mm_mul_ps (s, cuts), _mm_max_ps (w, _mm_setzero_ps()));
    };
    // The common read, all taps in one written stretch before the write position, sums them straight from the ring
    // as they are made; the others lay the taps out first.
    if (taps <= RingBuffer::weightBlock && ring.holdsPlainRun (position, taps, half, (taps + 3) & ~3))
        return ring.plainWeightedSum (left, right, position, taps, half, weightsOfFour);
    return ring.weightedSum (left,
                             right,
                             position,
                             taps,
                             half,
                             [&weightsOfFour] (int first, int n, float* weights)
                             {
                                 for (int j = 0; j < n; j += 4)
                                     _mm_store_ps (weights + j, weightsOfFour (first + j));
                             });
#else
    return ring.weightedSum (
        left,
        right,
        position,
        taps,
        half,
        [&sinc, half, fraction, cut, pi, windowScale] (int first, int n, float* weights)
        {
            // Table positions of the sinc and of its window lobe, then one pair load per lookup.
            constexpr int block = RingBuffer::weightBlock;
            const int count = (int) sinc.entries.size();
            alignas (16) float sincAt[block], windowAt[block], sincFraction[block], windowFraction[block];
            alignas (16) int sincIndex[block], windowIndex[block];
            for (int j = 0; j < n; ++j)
            {
                const int k = first + j;
                sincAt[j] = std::abs (((float) (k - half) - fraction) * cut * pi) * sinc.inverseStep;
                windowAt[j] = std::abs (((float) (k + 1 - half) - fraction) * windowScale) * sinc.inverseStep;
            }
            InterpolationKernels::splitPositions (sincAt, n, count, sincIndex, sincFraction);
            InterpolationKernels::splitPositions (windowAt, n, count, windowIndex, windowFraction);
            InterpolationKernels::lookUpPairs (sinc.pairs.data(), sincIndex, sincFraction, n, sincAt);
            InterpolationKernels::lookUpPairs (sinc.pairs.data(), windowIndex, windowFraction, n, windowAt);
            for (int j = 0; j < n; ++j)
                weights[j] = sincAt[j] * cut * std::max (0.0f, windowAt[j]);
        });
#endif
}
} // namespace DelayDetail

float RingBufferReader::readChannel (int channel, int offset, double delay, double rate) const noexcept
{
    if (ring == nullptr)
        return 0.0f;
    const float* samples = channel == 0 ? ring->getLeft() : ring->getRight();
    if (samples == nullptr)
        return 0.0f;
    return DelayDetail::readSinc (*ring, samples, nullptr, taps, offset, delay, rate).left;
}

RingBuffer::Stereo RingBufferReader::readStereo (int offset, double delay, double rate) noexcept
{
    lastLeftDelay = lastRightDelay = delay;
    if (ring == nullptr)
        return {};
    if (delay <= (double) RingBuffer::directReadLimit)
        return ring->readDirect (offset, delay);
    return DelayDetail::readSinc (*ring, ring->getLeft(), ring->getRight(), taps, offset, delay, rate);
}

Delay::Delay (const AudioNode* parent,
              const AudioClient::Ports& ports,
              const Ports& own,
              const TransportInputs& transport,
              std::shared_ptr<RingBuffer> ring,
              AudioClient* feedbackClient)
    : AudioClient (parent, ports)
    , m_own (own)
    , m_transport (transport)
    , m_feedbackClient (feedbackClient)
{
    setRing (std::move (ring));
}

Delay::~Delay() = default;

void Delay::setRing (std::shared_ptr<RingBuffer> ring) noexcept
{
    m_ring = std::move (ring);
    m_reader.ring = m_ring.get();
}

bool Delay::hasTail() const noexcept
{
    return m_ring != nullptr && m_ring->silentCount < (std::uint32_t) m_ring->getSize();
}

void Delay::writeInput (int numSamples) noexcept
{
    if (m_ring == nullptr || m_ports.audio == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    auto& port = *m_ports.audio;
    const bool pingPong = m_own.pingPong != nullptr && m_own.pingPong->getValueIndex() != 0;
    if (pingPong && m_own.pingPongScratch != nullptr)
    {
        auto& scratch = *m_own.pingPongScratch;
        const bool varying = port.isVarying();
        for (int i = 0; i < n; ++i)
        {
            const int j = varying ? i : 0;
            scratch.getChannel (0)[i] = 0.0f;
            scratch.getChannel (1)[i] = (port.getChannel (0)[j] + port.getChannel (1)[j]) * 0.5f;
        }
        scratch.setVarying (true);
        m_ring->write (scratch, n);
        return;
    }
    m_ring->write (port, n);
}

void Delay::addFeedback (int channel, int index, float value, bool pingPong) noexcept
{
    const int target = pingPong ? 1 - channel : channel;
    float* samples = target == 0 ? m_ring->getLeft() : m_ring->getRight();
    if (samples != nullptr)
        samples[index] += value;
}

void Delay::process (int numSamples) noexcept
{
    auto* port = m_ports.audio;
    if (port == nullptr)
        return;
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    if (m_ring == nullptr || m_own.time == nullptr)
    {
        port->setConstant (0.0f);
        port->expand (n);
        return;
    }

    auto& ring = *m_ring;
    const int mask = ring.getMask();
    const int maxDelay = maxDelayFor (ring);
    const float feedback = m_own.feedback != nullptr ? m_own.feedback->getValueNormalised() : 0.0f;
    const bool feedbackOn = m_own.feedback != nullptr && feedback != 0.0f;
    const float leftOffset = m_own.offsetLeft != nullptr ? m_own.offsetLeft->getValueNormalised() : 0.0f;
    const float rightOffset = m_own.offsetRight != nullptr ? m_own.offsetRight->getValueNormalised() : 0.0f;
    const bool offsetsOn = m_own.offsetLeft != nullptr && (leftOffset > 0.0f || rightOffset > 0.0f);
    const bool pingPong = m_own.pingPong != nullptr && m_own.pingPong->getValueIndex() != 0;
    const bool clientInLoop =
        feedbackOn && m_feedbackClient != nullptr && m_feedbackClient->getPorts().audio != nullptr;
    // Without a client in the loop each output sample feeds back at once.
    const bool feedbackNow = feedbackOn && ! clientInLoop;

    StereoPort& out = clientInLoop ? *m_feedbackClient->getPorts().audio : *port;
    float* outputs[2] = { out.getChannel (0), out.getChannel (1) };
    const double rate = m_transport.sampleRate;
    const auto& time = *m_own.time;

    if (time.isVarying())
    {
        for (int j = 0; j < n; ++j)
        {
            const int offset = n - j;
            const int instant = (ring.writePosition - offset) & mask;
            const double d = std::max (0.0, (double) time[j] * rate);
            if (! offsetsOn)
            {
                if (d > (double) maxDelay)
                {
                    outputs[0][j] = outputs[1][j] = 0.0f;
                }
                else
                {
                    const double readRate = m_reader.lastLeftDelay + 1.0 - d;
                    const auto value = m_reader.readStereo (offset, d, readRate);
                    outputs[0][j] = value.left;
                    outputs[1][j] = value.right;
                }
            }
            else
            {
                const double delays[2] = { d * (1.0 + leftOffset), d * (1.0 + rightOffset) };
                double* lasts[2] = { &m_reader.lastLeftDelay, &m_reader.lastRightDelay };
                for (int c = 0; c < 2; ++c)
                {
                    if (delays[c] > (double) maxDelay)
                    {
                        outputs[c][j] = 0.0f;
                        continue;
                    }
                    if (delays[c] <= (double) RingBuffer::directReadLimit)
                    {
                        const auto value = ring.readDirect (offset, delays[c]);
                        outputs[c][j] = c == 0 ? value.left : value.right;
                    }
                    else
                    {
                        outputs[c][j] = m_reader.readChannel (c, offset, delays[c], *lasts[c] + 1.0 - delays[c]);
                    }
                    *lasts[c] = delays[c];
                }
            }
            if (feedbackNow)
                for (int c = 0; c < 2; ++c)
                    addFeedback (c, instant, outputs[c][j] * feedback, pingPong);
        }
    }
    else
    {
        // Whole samples. The product is rounded to single precision before it is truncated, so a time that
        // stands for a whole number of samples (0.01 s at 44.1 kHz) is not read one sample short; delays beyond
        // the ring (or not numbers at all) are clamped before any integer conversion and read silence.
        const auto wholeSamples = [maxDelay] (double samples)
        {
            const auto whole = std::trunc ((double) (float) samples);
            if (whole >= 0.0 && whole <= (double) maxDelay)
                return (int) whole;
            return whole > 0.0 ? maxDelay + 1 : 0;
        };
        const int d = wholeSamples ((double) time[0] * rate);
        const int delays[2] = { offsetsOn ? wholeSamples ((double) d * (1.0 + leftOffset)) : d,
                                offsetsOn ? wholeSamples ((double) d * (1.0 + rightOffset)) : d };
        const float* channels[2] = { ring.getLeft(), ring.getRight() };
        if (! feedbackNow)
        {
            // Without feedback nothing written in the loop is read back: each channel is a silent start (the frames
            // before the ring's last restart) and then a contiguous run of the ring, split where the ring wraps.
            for (int c = 0; c < 2; ++c)
            {
                float* output = outputs[c];
                const int delay = delays[c];
                if (delay > maxDelay || channels[c] == nullptr)
                {
                    std::fill_n (output, n, 0.0f);
                    continue;
                }
                const int silent = std::clamp (n + delay - ring.validFrames, 0, n);
                std::fill_n (output, silent, 0.0f);
                int index = (ring.writePosition - n - delay + silent) & mask;
                for (int j = silent; j < n;)
                {
                    const int run = std::min (n - j, mask + 1 - index);
                    std::copy_n (channels[c] + index, run, output + j);
                    j += run;
                    index = (index + run) & mask;
                }
            }
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                for (int c = 0; c < 2; ++c)
                {
                    const bool silent =
                        delays[c] > maxDelay || channels[c] == nullptr || ! ring.holds (n - j + delays[c]);
                    outputs[c][j] = silent ? 0.0f : channels[c][(ring.writePosition - n - delays[c] + j) & mask];
                }
                if (feedbackNow)
                {
                    const int instant = (ring.writePosition - (n - j)) & mask;
                    for (int c = 0; c < 2; ++c)
                        addFeedback (c, instant, outputs[c][j] * feedback, pingPong);
                }
            }
        }
    }
    out.setVarying (true);

    if (! clientInLoop)
        return;

    m_feedbackClient->process (n);
    const bool varying = out.isVarying();
    for (int c = 0; c < 2; ++c)
    {
        std::copy_n (out.getChannel (c), varying ? n : 1, port->getChannel (c));
        for (int j = 0; j < n; ++j)
            addFeedback (c,
                         (ring.writePosition - (n - j)) & mask,
                         out.getChannel (c)[varying ? j : 0] * feedback,
                         pingPong);
    }
    port->setVarying (varying);
}

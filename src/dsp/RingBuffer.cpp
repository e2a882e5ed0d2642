#include "dsp/RingBuffer.h"

#include "dsp/InterpolationKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

float RingBuffer::sincAt (float argument) noexcept
{
    return InterpolationKernels::wide().at (argument);
}

float RingBuffer::windowAt (float position) noexcept
{
    return InterpolationKernels::halfWindow().atIndex (std::abs (position)
                                                       * InterpolationKernels::HalfWindow::lookupScale);
}

float RingBuffer::computeGain (int numTaps)
{
    if (numTaps < 0)
        return 1.0f;

    const int half = numTaps / 2;
    const float pi = juce::MathConstants<float>::pi;
    double sum = 0.0;
    for (int k = 0; k <= numTaps; ++k)
    {
        const auto s = sincAt ((float) (k - half) * pi);
        const auto u = numTaps > 0 ? (float) k / (float) numTaps : 0.0f;
        const auto w = windowAt (std::min (u, 1.0f) - 0.5f);
        sum += (double) s * (double) w;
    }
    return sum != 0.0 ? (float) (1.0 / sum) : 1.0f;
}

RingBuffer::RingBuffer (int frames, int channels)
{
    int size = 1;
    while (size < frames && size < (1 << 30))
        size <<= 1;

    m_size = size;
    m_mask = size - 1;
    m_left.assign ((size_t) size, 0.0f);
    if (channels > 1)
        m_right.assign ((size_t) size, 0.0f);

    silentCount = (std::uint32_t) size;
    validFrames = size;
    gain = computeGain (taps);
}

void RingBuffer::clear() noexcept
{
    std::fill (m_left.begin(), m_left.end(), 0.0f);
    std::fill (m_right.begin(), m_right.end(), 0.0f);
    writePosition = 0;
    silentCount = (std::uint32_t) m_size;
    validFrames = m_size;
    filledFrom = filledUpTo = -1;
}

void RingBuffer::restart() noexcept
{
    writePosition = 0;
    silentCount = (std::uint32_t) m_size;
    validFrames = 0;
    filledFrom = filledUpTo = -1;
}

float RingBuffer::sampleAt (const float* samples, int index) const noexcept
{
    const int age = ((writePosition - 1 - index) & m_mask) + 1;
    return holds (age) ? samples[(size_t) index] : 0.0f;
}

void RingBuffer::write (const StereoPort& block, int numSamples) noexcept
{
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    float* channels[2] = { m_left.data(), m_right.empty() ? nullptr : m_right.data() };
    const bool varying = block.isVarying();
    for (int c = 0; c < 2; ++c)
    {
        if (channels[c] == nullptr)
            continue;
        const float* source = block.getChannel (c);
        if (n > m_size)
        {
            for (int i = 0; i < n; ++i)
                channels[c][(writePosition + i) & m_mask] = varying ? source[i] : 0.0f;
            continue;
        }
        // At most two runs: up to the ring's end, then from its start.
        const int first = std::min (n, m_size - writePosition);
        if (varying)
        {
            std::copy_n (source, first, channels[c] + writePosition);
            std::copy_n (source + first, n - first, channels[c]);
        }
        else
        {
            std::fill_n (channels[c] + writePosition, first, 0.0f);
            std::fill_n (channels[c], n - first, 0.0f);
        }
    }
    if (varying)
        silentCount = 0;
    else
        silentCount = (std::uint32_t) std::min<std::uint64_t> ((std::uint64_t) silentCount + (std::uint64_t) n,
                                                               std::numeric_limits<std::uint32_t>::max());
    writePosition = (writePosition + n) & m_mask;
    validFrames = std::min (m_size, validFrames + n);
}

RingBuffer::Stereo RingBuffer::readDirect (int offset, double delay) const noexcept
{
    // A delay within the direct-read limit is the instant itself: truncating writePosition - offset - 1e-6 would
    // read the sample before it.
    const int index =
        delay <= (double) directReadLimit ? (writePosition - offset) & m_mask : positionOf (offset, delay).index;
    return { sampleAt (m_left.data(), index), m_right.empty() ? 0.0f : sampleAt (m_right.data(), index) };
}

RingBuffer::Stereo RingBuffer::readCubic (int offset, double delay) const noexcept
{
    const auto position = positionOf (offset, delay);
    const float f = position.fraction;
    const auto read = [this, &position, f] (const std::vector<float>& samples)
    {
        if (samples.empty())
            return 0.0f;
        const float ym1 = sampleAt (samples.data(), (position.index - 1) & m_mask);
        const float y0 = sampleAt (samples.data(), position.index);
        const float y1 = sampleAt (samples.data(), (position.index + 1) & m_mask);
        const float y2 = sampleAt (samples.data(), (position.index + 2) & m_mask);
        return ((((y0 - y1) * 1.5f + (y2 - ym1) * 0.5f) * f + (ym1 + 2.0f * y1 - 2.5f * y0 - 0.5f * y2)) * f
                + (y1 - ym1) * 0.5f)
                   * f
               + y0;
    };
    return { read (m_left), read (m_right) };
}

RingBuffer::Stereo RingBuffer::readResampled (int offset, double delay, double rate) const noexcept
{
    if (delay <= (double) directReadLimit)
        return readDirect (offset, delay);
    if (taps < 0)
        return {};

    const auto position = positionOf (offset, delay);
    const float cut = cutoffFor (rate);
    const float weightScale = gain * cut;
    const int N = taps;
    const float pi = juce::MathConstants<float>::pi;
    const auto& sinc = InterpolationKernels::wide();
    const auto& window = InterpolationKernels::halfWindow();
    const float fraction = position.fraction;
#if INTERPOLATION_KERNELS_SSE2
    // The kernel four taps at a time in registers.
    const int half = N / 2;
    const __m128 fractions = _mm_set1_ps (fraction);
    const __m128 cuts = _mm_set1_ps (cut);
    const __m128 pis = _mm_set1_ps (pi);
    const __m128 scales = _mm_set1_ps (weightScale);
    const __m128 inverseSteps = _mm_set1_ps (sinc.inverseStep);
    const __m128 tapSpans = _mm_set1_ps ((float) N);
    const __m128 ones = _mm_set1_ps (1.0f);
    const __m128 halves = _mm_set1_ps (0.5f);
    const __m128 lookupScales = _mm_set1_ps (window.lookupScale);
    const __m128 firstTaps = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
    const int sincCount = (int) sinc.entries.size();
    const int windowCount = (int) window.entries.size();
    const float* sincPairs = sinc.pairs.data();
    const float* windowPairs = window.pairs.data();
    const auto weightsOfFour = [=] (int k) noexcept
    {
        using namespace InterpolationKernels;
        // (float) k and (float) (k - half) for four taps: whole numbers, exact in float.
        const __m128 ks = _mm_add_ps (firstTaps, _mm_set1_ps ((float) k));
        const __m128 offsets = _mm_sub_ps (ks, _mm_set1_ps ((float) half));
        const __m128 sincAt =
            _mm_mul_ps (absFour (_mm_mul_ps (_mm_mul_ps (_mm_sub_ps (offsets, fractions), cuts), pis)), inverseSteps);
        const __m128 u = _mm_div_ps (_mm_sub_ps (ks, fractions), tapSpans);
        const __m128 windowAt = _mm_mul_ps (absFour (_mm_sub_ps (_mm_min_ps (u, ones), halves)), lookupScales);
        const __m128 s = lookUpFour (sincPairs, sincAt, sincCount);
        const __m128 w = lookUpFour (windowPairs, windowAt, windowCount);
        const __m128 weights = _mm_mul_ps (_mm_mul_ps (s, scales), w);
        // Taps before the window's start (u < 0) weigh nothing.
        return _mm_andnot_ps (_mm_cmplt_ps (u, _mm_setzero_ps()), weights);
    };
    // The common read, all taps in one written stretch before the write position, sums them straight from the ring
    // as they are made; the others lay the taps out first.
    if (N + 1 <= weightBlock && holdsPlainRun (position, N + 1, half, (N + 4) & ~3))
        return plainWeightedSum (m_left.data(), getRight(), position, N + 1, half, weightsOfFour);
    return weightedSum (m_left.data(),
                        getRight(),
                        position,
                        N + 1,
                        half,
                        [&weightsOfFour] (int first, int n, float* weights)
                        {
                            for (int j = 0; j < n; j += 4)
                                _mm_store_ps (weights + j, weightsOfFour (first + j));
                        });
#else
    return weightedSum (
        m_left.data(),
        getRight(),
        position,
        N + 1,
        N / 2,
        [&sinc, &window, N, fraction, cut, pi, weightScale] (int first, int n, float* weights)
        {
            // Table positions of the sinc and of the window, then one pair load per lookup. Taps before the
            // window's start (u < 0) weigh nothing.
            constexpr int block = weightBlock;
            const int half = N / 2;
            alignas (16) float sincAt[block], windowAt[block], sincFraction[block], windowFraction[block], u[block];
            alignas (16) int sincIndex[block], windowIndex[block];
            for (int j = 0; j < n; ++j)
            {
                const int k = first + j;
                sincAt[j] = std::abs (((float) (k - half) - fraction) * cut * pi) * sinc.inverseStep;
                u[j] = ((float) k - fraction) / (float) N;
                windowAt[j] = std::abs (std::min (u[j], 1.0f) - 0.5f) * window.lookupScale;
            }
            InterpolationKernels::splitPositions (sincAt, n, (int) sinc.entries.size(), sincIndex, sincFraction);
            InterpolationKernels::splitPositions (windowAt,
                                                  n,
                                                  (int) window.entries.size(),
                                                  windowIndex,
                                                  windowFraction);
            InterpolationKernels::lookUpPairs (sinc.pairs.data(), sincIndex, sincFraction, n, sincAt);
            InterpolationKernels::lookUpPairs (window.pairs.data(), windowIndex, windowFraction, n, windowAt);
            for (int j = 0; j < n; ++j)
                weights[j] = u[j] < 0.0f ? 0.0f : sincAt[j] * weightScale * windowAt[j];
        });
#endif
}

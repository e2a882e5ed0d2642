#pragma once

#include "dsp/InterpolationKernels.h"
#include "dsp/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

/** The stereo sample history shared by the delay lines (Delay and Time rings, the Reverb pre-delay) and the pitch
    shifters: a power-of-two number of frames per channel, zeroed at creation, written a block at a time and read at
    fractional positions (whole samples, Catmull-Rom or a windowed sinc).

    Made on the message thread and handed to the audio side through a transfer state; the audio thread then owns all
    writes and reads, which allocate nothing and take no lock. */
class RingBuffer
{
public:
    /** The default number of windowed-sinc taps. */
    static constexpr int defaultTaps = 63;
    /** Delays up to this many samples (the float nearest 1e-5) are read directly, without interpolation. */
    static constexpr float directReadLimit = 1.0e-5f;

    struct Stereo
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    /** A read position: the ring index at or before it and the fraction beyond. */
    struct Position
    {
        int index = 0;
        float fraction = 0.0f;
    };

    /** A zeroed ring of `frames` (rounded up to a power of two, at least 1) per channel, with one or two channels.
        Throws std::bad_alloc when the memory cannot be had. */
    explicit RingBuffer (int frames, int channels = 2);

    int getSize() const noexcept { return m_size; }
    int getMask() const noexcept { return m_mask; }
    int getNumChannels() const noexcept { return m_right.empty() ? 1 : 2; }

    float* getLeft() noexcept { return m_left.data(); }
    float* getRight() noexcept { return m_right.empty() ? nullptr : m_right.data(); }
    const float* getLeft() const noexcept { return m_left.data(); }
    const float* getRight() const noexcept { return m_right.empty() ? nullptr : m_right.data(); }

    /** Appends numSamples samples of a block; a constant block is stored as silence. */
    void write (const StereoPort& block, int numSamples) noexcept;

    /** The position writePosition - offset - delay, wrapped into the ring. */
    Position positionOf (int offset, double delay) const noexcept;

    /** The samples at the whole index of writePosition - offset - delay. */
    Stereo readDirect (int offset, double delay) const noexcept;
    /** Catmull-Rom read at writePosition - offset - delay. */
    Stereo readCubic (int offset, double delay) const noexcept;
    /** Windowed-sinc read with `taps` + 1 taps at writePosition - offset - delay, band-limited for reading at
        `rate` times the normal speed; taps at or beyond the write position repeat the last sample before it. */
    Stereo readResampled (int offset, double delay, double rate) const noexcept;

    /** The sinc cutoff for a read rate: 0.9 / max(|rate|, 1), or 1 below 1/32. */
    static float cutoffFor (double rate) noexcept;

    /** Zeroes both channels and starts over: write position 0, silent for a whole ring. Touches every sample:
        not for the audio thread with a large ring (see `restart`). */
    void clear() noexcept;

    /** Starts over as `clear` does, without touching the samples: write position 0, silent for a whole ring, and
        every frame written before reads as silence until it is overwritten. Constant time, so the audio thread
        may start a large history afresh (a transport start, a reset). */
    void restart() noexcept;

    /** Whether the frame `age` frames before the write position (1 = the newest) was written since the last
        restart; older frames read as silence. */
    bool holds (int age) const noexcept { return age <= validFrames; }

    int writePosition = 0;
    /** Samples written as silence since the last sound, saturating; the size at creation. */
    std::uint32_t silentCount = 0;
    /** Frames written since the last `restart`, saturating at the size (the whole ring after `clear` and at
        creation, when every frame is a real zero). */
    int validFrames = 0;
    int taps = defaultTaps;
    /** A ring filled with a recorded history before it was handed over (`RecentInput::fill`): the frames of that
        recording it holds, [filledFrom, filledUpTo); -1 for a ring that was not. The audio thread that takes it over
        continues the history from there, or starts the ring afresh, and clears them. */
    std::int64_t filledFrom = -1;
    std::int64_t filledUpTo = -1;
    /** 1 / the sum of the windowed-sinc weights at fraction 0 and cutoff 1, for `taps`. */
    float gain = 1.0f;

    /** The normalisation of a windowed-sinc read with `numTaps` taps. */
    static float computeGain (int numTaps);

    /** sin(x)/x from the wide kernel table, interpolated. */
    static float sincAt (float argument) noexcept;
    /** The half window at a table position |position| x 2,048, interpolated. */
    static float windowAt (float position) noexcept;

    /** The most tap weights `weightedSum` asks for at once. */
    static constexpr int weightBlock = 64;

    /** The weighted sum of `count` taps of one or two channels (`right` may be null, its sum then 0), the first
        `half` frames before a position: taps at or beyond the write position repeat the last sample before it, taps
        before the last restart read silence. `weightsOf (first, n, out)` writes the weights of taps first ..
        first + n - 1 (n at most `weightBlock`) to `out`, so a kernel is computed in one straight pass, and summed
        against the taps' samples laid out in a row (copied from contiguous stretches of the ring) four lanes at a time;
        the order of summing differs from tap order within float rounding. */
    template <typename WeightsOf>
    Stereo weightedSum (const float* left,
                        const float* right,
                        const Position& position,
                        int count,
                        int half,
                        WeightsOf&& weightsOf) const noexcept;

    /** Whether the `count` taps from `half` frames before a position on are one plain stretch of the ring: all
        written since the last restart, all before the write position, not wrapping, and `readable` frames from the
        first one lie inside the ring's memory. Such taps can be summed straight from the ring. */
    bool holdsPlainRun (const Position& position, int count, int half, int readable) const noexcept
    {
        const int start = position.index - half;
        if (start < 0 || start > m_size - readable)
            return false;
        const int centreAge = ((writePosition - 1 - position.index) & m_mask) + 1;
        if (validFrames < m_size && centreAge + half > validFrames)
            return false;
        return ((writePosition - start) & m_mask) >= count;
    }

#if INTERPOLATION_KERNELS_SSE2
    /** `weightedSum` for taps that form a plain run (`holdsPlainRun` with count rounded up to four readable), at
        most `weightBlock` of them, with the weights made four at a time by `weightsOfFour (k)` (taps k .. k + 3) and
        the products summed as they are made: the same weights, and the same order of summing, as `weightedSum`. */
    template <typename WeightsOfFour>
    Stereo plainWeightedSum (const float* left,
                             const float* right,
                             const Position& position,
                             int count,
                             int half,
                             WeightsOfFour&& weightsOfFour) const noexcept;
#endif

private:
    /** The sample at a ring index, or 0 when the index lies before the last restart. */
    float sampleAt (const float* samples, int index) const noexcept;

    int m_size = 1;
    int m_mask = 0;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

// Inline: the delay reads ask for a position and a cutoff once per read.
inline RingBuffer::Position RingBuffer::positionOf (int offset, double delay) const noexcept
{
    double p = (double) (writePosition - offset) - delay;
    while (p < 0.0)
        p += (double) m_size;
    const auto whole = (int) p;
    return { whole & m_mask, (float) (p - (double) whole) };
}

inline float RingBuffer::cutoffFor (double rate) noexcept
{
    const auto cut = (float) (0.9 / std::max (std::abs (rate), 1.0));
    return cut < 0.03125f ? 1.0f : cut;
}

template <typename WeightsOf>
RingBuffer::Stereo RingBuffer::weightedSum (const float* left,
                                            const float* right,
                                            const Position& position,
                                            int count,
                                            int half,
                                            WeightsOf&& weightsOf) const noexcept
{
    Stereo sum;
    if (count <= 0)
        return sum;
    const int start = position.index - half;
    // Taps before firstLive lie before the last restart (silence); from stop on they are at or beyond the write
    // position and repeat the sample before it, when that one is live.
    const int centreAge = ((writePosition - 1 - position.index) & m_mask) + 1;
    const int firstLive = validFrames < m_size ? std::clamp (centreAge + half - validFrames, 0, count) : 0;
    const int stop = std::min ((writePosition - start) & m_mask, count);
    Stereo held;
    if (stop < count && stop - 1 >= firstLive)
    {
        const int index = (start + stop - 1) & m_mask;
        held = { left[index], right != nullptr ? right[index] : 0.0f };
    }

    // Per block of taps: the weights in one pass, the samples they weigh laid out in a row (silence, live runs of
    // the ring, the held sample), then a four-lane weighted sum.
    alignas (16) float weights[weightBlock];
    alignas (16) float leftTaps[weightBlock];
    alignas (16) float rightTaps[weightBlock];
    for (int first = 0; first < count; first += weightBlock)
    {
        const int n = std::min (weightBlock, count - first);
        const int end = first + n;
        const int padded = (n + 3) & ~3;
        weightsOf (first, n, weights);
        std::fill (weights + n, weights + padded, 0.0f);

        const int liveBegin = std::clamp (firstLive, first, end);
        // Every tap from liveEnd on is at or beyond the write position (or the whole read lies before the restart,
        // when the held value is silence).
        const int liveEnd = std::clamp (stop, liveBegin, end);
        const auto layOut = [&] (const float* samples, float* row, float heldValue)
        {
            std::fill (row, row + (liveBegin - first), 0.0f);
            for (int k = liveBegin; k < liveEnd;)
            {
                const int index = (start + k) & m_mask;
                const int run = std::min (liveEnd - k, m_size - index);
                std::copy_n (samples + index, run, row + (k - first));
                k += run;
            }
            std::fill (row + (liveEnd - first), row + n, heldValue);
            std::fill (row + n, row + padded, 0.0f);
        };
        const auto weigh = [&weights, padded] (const float* row)
        {
            float lanes[4] = {};
            for (int j = 0; j < padded; j += 4)
                for (int m = 0; m < 4; ++m)
                    lanes[m] += weights[j + m] * row[j + m];
            return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
        };
        layOut (left, leftTaps, held.left);
        sum.left += weigh (leftTaps);
        if (right != nullptr)
        {
            layOut (right, rightTaps, held.right);
            sum.right += weigh (rightTaps);
        }
    }
    return sum;
}

#if INTERPOLATION_KERNELS_SSE2
template <typename WeightsOfFour>
RingBuffer::Stereo RingBuffer::plainWeightedSum (const float* left,
                                                 const float* right,
                                                 const Position& position,
                                                 int count,
                                                 int half,
                                                 WeightsOfFour&& weightsOfFour) const noexcept
{
    const int start = position.index - half;
    const float* leftTaps = left + start;
    const float* rightTaps = right != nullptr ? right + start : nullptr;
    __m128 leftSum = _mm_setzero_ps();
    __m128 rightSum = _mm_setzero_ps();
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const __m128 weights = weightsOfFour (k);
        leftSum = _mm_add_ps (leftSum, _mm_mul_ps (weights, _mm_loadu_ps (leftTaps + k)));
        if (rightTaps != nullptr)
            rightSum = _mm_add_ps (rightSum, _mm_mul_ps (weights, _mm_loadu_ps (rightTaps + k)));
    }
    if (k < count)
    {
        // The lanes beyond the last tap weigh nothing and read nothing, as the padding of weightedSum.
        const int live = count - k;
        const __m128i lane = _mm_setr_epi32 (0, 1, 2, 3);
        const __m128 keep = _mm_castsi128_ps (_mm_cmplt_epi32 (lane, _mm_set1_epi32 (live)));
        const __m128 weights = _mm_and_ps (weightsOfFour (k), keep);
        leftSum = _mm_add_ps (leftSum, _mm_mul_ps (weights, _mm_and_ps (_mm_loadu_ps (leftTaps + k), keep)));
        if (rightTaps != nullptr)
            rightSum = _mm_add_ps (rightSum, _mm_mul_ps (weights, _mm_and_ps (_mm_loadu_ps (rightTaps + k), keep)));
    }
    // (lane 0 + lane 2) + (lane 1 + lane 3), as weightedSum adds its lanes; both channels at once.
    const __m128 pairs = _mm_add_ps (_mm_unpacklo_ps (leftSum, rightSum), _mm_unpackhi_ps (leftSum, rightSum));
    const __m128 sums = _mm_add_ps (pairs, _mm_movehl_ps (pairs, pairs));
    return { _mm_cvtss_f32 (sums), rightTaps != nullptr ? _mm_cvtss_f32 (_mm_shuffle_ps (sums, sums, 1)) : 0.0f };
}
#endif

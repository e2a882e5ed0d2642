#pragma once

#include <cstdint>
#include <memory>
#include <vector>

/** The stereo sample history shared by the delay lines (Time and Reverb pre-delay rings): a power-of-two number of
    frames per channel, zeroed at creation, with the normalisation of its 63-tap windowed-sinc read.

    Made on the message thread when its module becomes visible and handed to the audio side through the band's
    transfer state; the audio thread then owns all writes and reads. Only the storage and its set-up live here; the
    block writes and interpolated reads belong to the delay line that uses the ring.
*/
class RingBuffer
{
public:
    /** The default number of windowed-sinc taps. */
    static constexpr int defaultTaps = 63;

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

    int writePosition = 0;
    /** Samples written as silence since the last sound, saturating; the size at creation. */
    std::uint32_t silentCount = 0;
    int taps = defaultTaps;
    /** 1 / the sum of the windowed-sinc weights at fraction 0 and cutoff 1, for `taps`. */
    float gain = 1.0f;

    /** The normalisation of a windowed-sinc read with `numTaps` taps. */
    static float computeGain (int numTaps);

    /** sin(x)/x at x = i * 33 pi / 1024, 1,025 entries, read with linear interpolation. */
    static float sincAt (float argument) noexcept;
    /** The 2,048-point Blackman-Harris window's upper half, read at 2,048 entries per unit. */
    static float windowAt (float position) noexcept;

private:
    int m_size = 1;
    int m_mask = 0;
    std::vector<float> m_left;
    std::vector<float> m_right;
};

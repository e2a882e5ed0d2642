#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

/** A fixed-size block buffer that carries one or two channels between audio nodes.

    The varying flag tells how to read it: 0 means the block is constant and only
    element 0 of each channel is valid (it stands for every sample of the block);
    1 means the first numSamples elements of each channel are valid. A reader that
    needs per-sample data from a constant block calls `expand` first.

    Audio thread: no allocation, no lock.
*/
template <int Size, int Channels>
class Port
{
public:
    static_assert (Size > 0 && Channels > 0);
    static constexpr int size = Size;
    static constexpr int numChannels = Channels;

    float* getChannel (int channel) noexcept { return m_samples[channel]; }
    const float* getChannel (int channel) const noexcept { return m_samples[channel]; }

    /** The first channel; the only one of a mono port. */
    float* data() noexcept { return m_samples[0]; }
    const float* data() const noexcept { return m_samples[0]; }

    float& operator[] (int index) noexcept { return m_samples[0][index]; }
    float operator[] (int index) const noexcept { return m_samples[0][index]; }

    bool isVarying() const noexcept { return m_varying != 0; }
    void setVarying (bool varying) noexcept { m_varying = varying ? 1 : 0; }

    /** Writes a constant block: element 0 of every channel holds the value, the flag is 0. */
    void setConstant (float value) noexcept
    {
        for (int c = 0; c < Channels; ++c)
            m_samples[c][0] = value;
        m_varying = 0;
    }

    /** Turns a constant block into per-sample values over the first numSamples samples.
        A varying block is left as it is. */
    void expand (int numSamples) noexcept
    {
        if (m_varying != 0)
            return;
        const int n = std::clamp (numSamples, 0, Size);
        for (int c = 0; c < Channels; ++c)
            std::fill_n (m_samples[c] + 1, std::max (0, n - 1), m_samples[c][0]);
        m_varying = 1;
    }

private:
    float m_samples[static_cast<std::size_t> (Channels)][static_cast<std::size_t> (Size)]{};
    std::uint8_t m_varying = 0;
};

/** The block length every node works with; the block loop never hands a node more. */
inline constexpr int maxBlockSize = 512;

using MonoPort = Port<maxBlockSize, 1>;
using StereoPort = Port<maxBlockSize, 2>;

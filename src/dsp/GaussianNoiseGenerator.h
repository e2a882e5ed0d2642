#pragma once

#include <array>
#include <cstdint>

/** Normally distributed white noise (standard deviation 0.049606278) in blocks of eight values, from a 32-bit linear
    congruential generator through the polar method. The same seed gives the same block. Audio thread: no
    allocation, no lock. */
class GaussianNoiseGenerator
{
public:
    static constexpr std::uint32_t initialState = 3574562u;
    static constexpr float sigma = 0.049606278f;

    GaussianNoiseGenerator() noexcept { fill (initialState); }

    /** Refills the eight values starting the generator from seed; the final generator value becomes the state, so
        `fill (getState())` continues the sequence. */
    void fill (std::uint32_t seed) noexcept;

    /** The next value; refills from the state after the eighth. */
    float next() noexcept
    {
        if (m_readIndex >= 8)
            fill (m_state);
        return m_values[(std::size_t) m_readIndex++];
    }

    /** The next `count` values, the same as `count` calls of next(), written to `out`. Whole blocks of eight are made
        straight into `out`. Audio thread: no allocation, no lock. */
    void take (float* out, int count) noexcept;

    std::uint32_t getState() const noexcept { return m_state; }
    const std::array<float, 8>& getValues() const noexcept { return m_values; }
    /** Generator steps the last fill took (at least 8). */
    int getLastDraws() const noexcept { return m_lastDraws; }

private:
    /** Writes `pairs` accepted pairs (2 x pairs values, in pair order) from the generator `state`, which it moves on
        past the last value used; returns the generator steps taken. */
    static int makePairs (std::uint32_t& state, float* out, int pairs) noexcept;

    std::uint32_t m_state = initialState;
    int m_readIndex = 0;
    int m_lastDraws = 0;
    std::array<float, 8> m_values{};
};

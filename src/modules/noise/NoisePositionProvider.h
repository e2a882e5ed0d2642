#pragma once

#include <cstdint>

/** Where the Noise module's sampled noises are in their playback and which seed its white noise starts from; the
    Noise processor provides both to its band clients. Audio thread. */
class NoisePositionProvider
{
public:
    virtual ~NoisePositionProvider() = default;

    /** The module's sample counter: advances with every processed range for the life of the instance. */
    virtual std::int64_t getPlaybackPosition() const noexcept = 0;
    /** The seed every band's white-noise generator starts from. */
    virtual std::uint32_t getRandomSeed() const noexcept = 0;
};

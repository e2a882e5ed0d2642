#pragma once

#include "core/JuceHeaders.h"
#include "dsp/AlignedBuffer.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

/** What a Noise band plays: a generated noise or a decoded sample stored as 16-bit integers with a gain that
    restores the file's level. Made once off the audio thread and then shared read-only. */
struct NoiseFlexerNoiseDefinition
{
    /** Generated kinds. */
    static constexpr int generatedOff = 0;
    static constexpr int generatedWhite = 1;

    struct Channel
    {
        AlignedBuffer<std::int16_t, 16> samples;
        int length = 0;
    };

    struct Samples
    {
        std::vector<Channel> channels; ///< one or two
        double sampleRate = 0.0;
        float gain = 1.0f; ///< the factor for the 16-bit values (as -1 .. 1) that restores the file's level
        /** The largest magnitude of the values as played (the gain applied): what the noise never passes. */
        float peak = 1.0f;
    };

    std::variant<int, Samples> source{ generatedOff };
    bool basic = false;

    bool isGenerated() const noexcept { return std::holds_alternative<int> (source); }
    int getGeneratedKind() const noexcept { return isGenerated() ? std::get<int> (source) : generatedOff; }
    const Samples* getSamples() const noexcept { return std::get_if<Samples> (&source); }
};

using NoiseDefinitionPtr = std::shared_ptr<const NoiseFlexerNoiseDefinition>;

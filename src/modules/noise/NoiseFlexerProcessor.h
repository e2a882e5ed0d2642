#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/noise/NoiseBandGroup.h"
#include "modules/noise/NoiseFlexerModulation.h"
#include "modules/noise/NoisePositionProvider.h"

#include <array>
#include <cstdint>
#include <memory>

class ModulePorts;
class NoiseFlexerState;

/** The Noise module: one `NoiseFlexerModulation` per band. While nothing is soloed and a crossover is steeper than
    6 dB, the bands only add their mixed noise to the module's unsplit signal, so the noise leaves the signal itself
    untouched; otherwise the standard band chain splits and sums the bands. The module keeps the sample counter that
    sampled noises play from and the seed of every band's white noise.

    Built on the message thread; processAudio, resetModule and the queries run on the audio thread. */
class NoiseFlexerProcessor final : public FlexerProcessor, public NoisePositionProvider
{
public:
    NoiseFlexerProcessor (const AudioNode* parent,
                          const Ports& ports,
                          const FlexerConfig& config,
                          NoiseFlexerState& state,
                          ModulePorts& modulePorts);
    ~NoiseFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    /** True while a present band plays noise. */
    bool hasTail() const noexcept override;

    std::int64_t getPlaybackPosition() const noexcept override { return m_position; }
    std::uint32_t getRandomSeed() const noexcept override { return m_seed; }

    /** Whether the next range runs the standard band chain (something soloed, or both slopes at 6 dB) rather than
        adding the bands' noise to the unsplit signal. */
    bool usesStandardChain() const noexcept;

    NoiseFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

    /** Starts every band's white noise and the sampled noises' playback over from `seed`, as a module built with that
        seed would: one play can then be repeated exactly (an instance keeps its own seed otherwise). Audio thread,
        or while no block runs. */
    void restartFrom (std::uint32_t seed) noexcept;

    /** Seed and start position of a new module: (seconds since 1970 XOR address) modulo 100 s at 44.1 kHz. */
    static std::uint32_t makeSeed (std::int64_t secondsSince1970, const void* address) noexcept;

private:
    /** Splits the module signal into the bands, runs each present band's chain (tap, dry/wet, client) and adds what
        it changed in its band to the module signal, which otherwise stays unsplit. */
    void processAdditive (MultibandDryWetKestrelon& chain, int numSamples) noexcept;
    /** Arms the band group for the bands the chain runs this range (`runs`) whose client its dry/wet runs as it is:
        not skipped while dry, nor reset on the way back. */
    void armBandGroup (MultibandDryWetKestrelon& chain, const bool (&runs)[3]) noexcept;

    NoiseFlexerState& m_noiseState;
    std::array<std::unique_ptr<NoiseFlexerModulation>, 3> m_clients;
    std::unique_ptr<NoiseBandGroup> m_bandGroup;
    StereoPort m_bandInput;
    std::uint32_t m_seed = 0;
    std::int64_t m_position = 0;
};

#pragma once

#include "dsp/IdentityBandClient.h"
#include "engine/FlexerProcessor.h"

#include <array>
#include <memory>

/** The module processor of every module kind whose own processor does not exist yet: the shared base runs (events,
    LFOs, modulation lanes, smoothing) and the module's band chain splits, mixes and sums its bands, with band clients
    that leave each band as it is. Each module's own processor replaces it. */
class PassThroughFlexerProcessor final : public FlexerProcessor
{
public:
    PassThroughFlexerProcessor (const AudioNode* parent,
                                const Ports& ports,
                                const FlexerConfig& config,
                                FlexerStateBase& state);
    ~PassThroughFlexerProcessor() override;

    /** Runs the band chain on the range signal. */
    void processAudio (int numSamples) noexcept override;

    void resetModule() noexcept override;

    /** The dry/wet law of a module kind: plateau for Delay, Pitch and Reverb, linear otherwise. */
    static DryWet::Mode dryWetModeOf (FlexerId id) noexcept;
    /** Whether a module kind splits after processing (Reverb). */
    static bool splitsAfterProcessing (FlexerId id) noexcept;

private:
    EnumArray<std::unique_ptr<IdentityBandClient>, Defs::Band> m_bandClients;
};

#pragma once

#include "engine/FlexerProcessor.h"

/** The module processor of every module kind whose own processor does not exist yet: the shared base runs (events,
    LFOs, modulation lanes, smoothing), while the band chain leaves the audio as it is. Each module's own processor
    replaces it. */
class PassThroughFlexerProcessor final : public FlexerProcessor
{
public:
    PassThroughFlexerProcessor (const AudioNode* parent,
                                const Ports& ports,
                                const FlexerConfig& config,
                                FlexerStateBase& state);
    ~PassThroughFlexerProcessor() override;

    /** Leaves the range signal unchanged. */
    void processAudio (int numSamples) noexcept override;

    void resetModule() noexcept override;
};

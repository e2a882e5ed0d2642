#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/limiter/LimiterFlexerModulation.h"

#include <array>
#include <memory>

class LimiterFlexerState;
class ModulePorts;

/** The Limiter module: a look-ahead limiter per band inside the module's band chain (linear dry/wet, split before
    processing). The module is defined but not offered in the product, which therefore never builds it; when built,
    it runs its band chain like every other module.

    Built on the message thread; processAudio and resetModule run on the audio thread. */
class LimiterFlexerProcessor final : public FlexerProcessor
{
public:
    LimiterFlexerProcessor (const AudioNode* parent,
                            const Ports& ports,
                            const FlexerConfig& config,
                            LimiterFlexerState& state,
                            ModulePorts& modulePorts);
    ~LimiterFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    void clearTail() noexcept override;

    LimiterFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

private:
    std::array<std::unique_ptr<LimiterFlexerModulation>, 3> m_clients;
};

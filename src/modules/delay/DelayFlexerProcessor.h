#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/delay/DelayFlexerModulation.h"

#include <array>
#include <memory>

class DelayFlexerState;
class ModulePorts;

/** The Delay module: one `DelayFlexerModulation` per band inside the module's band chain (plateau dry/wet, so the
    band mix 0.5 keeps dry and echo at full level; split before processing; envelope followers on "Send" and
    "Volume"). The module is defined but not offered, so the product never builds it; when built, it runs its band
    chain like every other module.

    Built on the message thread (each band makes its 16 MiB ring there); processAudio and resetModule run on the
    audio thread. */
class DelayFlexerProcessor final : public FlexerProcessor
{
public:
    DelayFlexerProcessor (const AudioNode* parent,
                          const Ports& ports,
                          const FlexerConfig& config,
                          DelayFlexerState& state,
                          ModulePorts& modulePorts);
    ~DelayFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;

    DelayFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

private:
    std::array<std::unique_ptr<DelayFlexerModulation>, 3> m_clients;
};

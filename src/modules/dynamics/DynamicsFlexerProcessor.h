#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/dynamics/DynamicsFlexerModulation.h"

#include <array>
#include <memory>

class DynamicsFlexerState;
class ModulePorts;

/** The Dynamics module (a three-band compressor): per band the "dynamics" lane times the makeup, inside the
    module's band chain (linear dry/wet, split before processing).

    Built on the message thread; processAudio and resetModule run on the audio thread. */
class DynamicsFlexerProcessor final : public FlexerProcessor
{
public:
    DynamicsFlexerProcessor (const AudioNode* parent,
                             const Ports& ports,
                             const FlexerConfig& config,
                             DynamicsFlexerState& state,
                             ModulePorts& modulePorts);
    ~DynamicsFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    void clearTail() noexcept override;

    DynamicsFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

private:
    std::array<std::unique_ptr<DynamicsFlexerModulation>, 3> m_clients;
};

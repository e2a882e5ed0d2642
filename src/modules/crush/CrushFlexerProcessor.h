#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/crush/CrushFlexerModulation.h"

#include <array>
#include <memory>

class CrushFlexerState;
class ModulePorts;

/** The Crush module: one `CrushFlexerModulation` per band in the module's band chain.

    Built on the message thread; processAudio and resetModule run on the audio thread (no allocation, no lock). */
class CrushFlexerProcessor final : public FlexerProcessor
{
public:
    CrushFlexerProcessor (const AudioNode* parent,
                          const Ports& ports,
                          const FlexerConfig& config,
                          CrushFlexerState& state,
                          ModulePorts& modulePorts);
    ~CrushFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    void switchTaken() noexcept override;
    /** The hold's pre-filter, the treble stage and the 10 Hz high-pass (a time constant of 16 ms) hold the last
        100 ms of the chain's input. */
    double getJoinWarmSeconds() const noexcept override { return 0.1; }
    /** Its three bands' quantisers, holds and filters take about 0.35 us a frame (a jittered, pre-filtered hold the
        most). */
    int getJoinWarmCost() const noexcept override { return 4; }

private:
    std::array<std::unique_ptr<CrushFlexerModulation>, 3> m_clients;
};

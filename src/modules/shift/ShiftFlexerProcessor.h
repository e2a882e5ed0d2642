#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/shift/ShiftFlexerModulation.h"

#include <array>
#include <memory>

class ModulePorts;
class ShiftFlexerState;

/** The Shift module: one `ShiftFlexerModulation` per band inside the module's band chain (linear dry/wet, split
    before processing, envelope followers on the "shift" and "feedback" sections). A trigger restarts the modulator
    phases of the bands whose "syncOnTrigger" is on. The module is defined but not offered, so the product never
    builds it; when built, it runs its band chain like every other module.

    Built on the message thread; processAudio, resetModule and handleTrigger run on the audio thread. */
class ShiftFlexerProcessor final : public FlexerProcessor
{
public:
    ShiftFlexerProcessor (const AudioNode* parent,
                          const Ports& ports,
                          const FlexerConfig& config,
                          ShiftFlexerState& state,
                          ModulePorts& modulePorts);
    ~ShiftFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    /** The base's trigger handling, then the phase synchronisation of the bands that ask for it. */
    void handleTrigger (const TimedEvent& event) noexcept override;

    ShiftFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

private:
    std::array<std::unique_ptr<ShiftFlexerModulation>, 3> m_clients;
};

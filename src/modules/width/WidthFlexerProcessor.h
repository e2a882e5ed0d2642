#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/width/VectorScopeProcessor.h"
#include "modules/width/WidthFlexerModulation.h"

#include <array>
#include <memory>

class ModulePorts;
class WidthFlexerState;

/** The Width module: one `WidthFlexerModulation` per band in the module's band chain; while the editor is open and
    shows a Width section, the module's output is plotted into the Width vector-scope grid.

    Built on the message thread; processAudio and resetModule run on the audio thread (no allocation, no lock). */
class WidthFlexerProcessor final : public FlexerProcessor
{
public:
    WidthFlexerProcessor (const AudioNode* parent,
                          const Ports& ports,
                          const FlexerConfig& config,
                          WidthFlexerState& state,
                          ModulePorts& modulePorts);
    ~WidthFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;
    /** A width and a gain over the input. */
    bool passesItsInputAlong() const noexcept override { return true; }

private:
    std::array<std::unique_ptr<WidthFlexerModulation>, 3> m_clients;
    std::unique_ptr<VectorScopeProcessor> m_vectorScope;
};

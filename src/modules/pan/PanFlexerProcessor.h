#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/pan/PanFlexerModulation.h"
#include "modules/width/VectorScopeProcessor.h"

#include <array>
#include <memory>

class ModulePorts;
class PanFlexerState;

/** The Pan module: one `PanFlexerModulation` per band in the module's band chain; while the editor is open and
    shows a Pan section, the module's output is plotted into the Pan vector-scope grid.

    Built on the message thread; processAudio and resetModule run on the audio thread (no allocation, no lock). */
class PanFlexerProcessor final : public FlexerProcessor
{
public:
    PanFlexerProcessor (const AudioNode* parent,
                        const Ports& ports,
                        const FlexerConfig& config,
                        PanFlexerState& state,
                        ModulePorts& modulePorts);
    ~PanFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    void resetModule() noexcept override;

    PanFlexerModulation& getBandClient (int band) noexcept { return *m_clients[(size_t) band]; }

private:
    std::array<std::unique_ptr<PanFlexerModulation>, 3> m_clients;
    std::unique_ptr<VectorScopeProcessor> m_vectorScope;
};

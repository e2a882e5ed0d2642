#pragma once

#include "engine/FlexerProcessor.h"
#include "modules/width/VectorScopeProcessor.h"
#include "modules/width/WidthFlexerModulation.h"

#include <array>
#include <memory>

class ModulePorts;
class PluginState;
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

    /** Plots the module's range output into a grid while the editor is open and shows a section of this module.
        Shared by the modules that feed a vector scope. Audio thread. */
    static void feedVectorScope (VectorScopeProcessor& scope,
                                 PluginState* pluginState,
                                 FlexerId moduleId,
                                 const StereoPort& output,
                                 int numSamples) noexcept;

private:
    std::array<std::unique_ptr<WidthFlexerModulation>, 3> m_clients;
    std::unique_ptr<VectorScopeProcessor> m_vectorScope;
    PluginState* m_pluginStateTree = nullptr;
};

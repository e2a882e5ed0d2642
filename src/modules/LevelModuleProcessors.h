#pragma once

#include "engine/FlexerProcessor.h"

#include <memory>

class ModulePorts;

/** Builds the module processor of the level, stereo and scope modules (Volume, Width, Pan, Crush, Oscilloscope) for a
    module kind, or returns null for every other kind. Message thread, while the plug-in instance is built. */
std::shared_ptr<FlexerProcessor> createLevelModuleProcessor (FlexerId flexerId,
                                                             const AudioNode* parent,
                                                             const FlexerProcessor::Ports& ports,
                                                             const FlexerConfig& config,
                                                             FlexerStateBase& state,
                                                             ModulePorts& modulePorts);

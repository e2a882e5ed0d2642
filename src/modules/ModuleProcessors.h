#pragma once

#include "engine/FlexerProcessor.h"

#include <memory>

class FlexerStateBase;

/** Builds the processor of a module kind that has its own, or returns null (the caller then runs the shared
    pass-through processor). Message thread. */
std::shared_ptr<FlexerProcessor> createModuleProcessor (FlexerId id,
                                                        const AudioNode* parent,
                                                        const FlexerProcessor::Ports& ports,
                                                        const FlexerConfig& config,
                                                        FlexerStateBase& state);

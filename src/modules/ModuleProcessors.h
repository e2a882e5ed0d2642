#pragma once

#include "engine/FlexerProcessor.h"

#include <array>
#include <memory>

class FlexerStateBase;

/** Builds the processor of a module kind that has its own, or returns null (the caller then runs the shared
    pass-through processor). bandBuffers: the three per-band signal buffers of the band chain. Message thread. */
std::shared_ptr<FlexerProcessor> createModuleProcessor (FlexerId id,
                                                        const AudioNode* parent,
                                                        const FlexerProcessor::Ports& ports,
                                                        const FlexerConfig& config,
                                                        FlexerStateBase& state,
                                                        const std::array<StereoPort*, 3>& bandBuffers);

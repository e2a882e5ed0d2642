#pragma once

#include "engine/FlexerProcessor.h"

#include <memory>

/** The module processors of Reverb, Limiter and Dynamics for the product's module list, or null for any other
    module kind (which keeps its pass-through processor). Message thread, while the plug-in is built. */
std::shared_ptr<FlexerProcessor> createReverbLimiterDynamicsProcessor (const AudioNode* parent,
                                                                       const FlexerProcessor::Ports& ports,
                                                                       const FlexerConfig& config,
                                                                       FlexerStateBase& state);

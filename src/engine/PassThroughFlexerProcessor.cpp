#include "engine/PassThroughFlexerProcessor.h"

PassThroughFlexerProcessor::PassThroughFlexerProcessor (const AudioNode* parent,
                                                        const Ports& ports,
                                                        const FlexerConfig& config,
                                                        FlexerStateBase& state)
    : FlexerProcessor (parent, ports, config, state, true)
{
}

PassThroughFlexerProcessor::~PassThroughFlexerProcessor() = default;

void PassThroughFlexerProcessor::processAudio (int) noexcept {}

void PassThroughFlexerProcessor::resetModule() noexcept {}

#include "modules/FilterFlexerProcessor.h"

FilterFlexerProcessor::~FilterFlexerProcessor() = default;

bool FilterFlexerProcessor::hasTail() const noexcept
{
    const auto& split = getState().split;
    return (split.lowFrequencyParameter.getValue() > 0.0f && getClient (0).hasTail())
                         || getClient (1).hasTail()
                         || (split.highFrequencyParameter.getValue() < 1.0f && getClient (2).hasTail());
}

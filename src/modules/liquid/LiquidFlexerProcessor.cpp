#include "modules/liquid/LiquidFlexerProcessor.h"

LiquidFlexerProcessor::~LiquidFlexerProcessor() = default;

void LiquidFlexerProcessor::clearTail() noexcept
{
    if (auto* followers = getEnvelopeFollowerSlot())
        followers->clearTail();
}

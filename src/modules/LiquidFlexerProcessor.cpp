#include "modules/LiquidFlexerProcessor.h"

LiquidFlexerProcessor::~LiquidFlexerProcessor() = default;

#pragma once

#include "model/LiquidFlexerState.h"
#include "modules/BandClientFlexerProcessor.h"
#include "modules/LiquidFlexerModulation.h"

/** The Liquid module's processor: per band a phaser or flanger under the band's Center and Feedback lanes. */
class LiquidFlexerProcessor final : public BandClientFlexerProcessor<LiquidFlexerState, LiquidFlexerModulation>
{
public:
    using BandClientFlexerProcessor::BandClientFlexerProcessor;
    ~LiquidFlexerProcessor() override;
};

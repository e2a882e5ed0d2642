#pragma once

#include "model/LiquidFlexerState.h"
#include "modules/BandClientFlexerProcessor.h"
#include "modules/liquid/LiquidFlexerModulation.h"

/** The Liquid module's processor: per band a phaser or flanger under the band's Center and Feedback lanes. */
class LiquidFlexerProcessor final : public BandClientFlexerProcessor<LiquidFlexerState, LiquidFlexerModulation>
{
public:
    using BandClientFlexerProcessor::BandClientFlexerProcessor;
    ~LiquidFlexerProcessor() override;

    /** Drops the hold windows of the bands' envelope followers (the module leaves the chain); the phaser chains and
        comb lines stay until the module's reset. Audio thread. */
    void clearTail() noexcept override;
};

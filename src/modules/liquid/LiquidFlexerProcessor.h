#pragma once

#include "model/LiquidFlexerState.h"
#include "modules/BandClientFlexerProcessor.h"
#include "modules/liquid/LiquidFlexerModulation.h"

/** The Liquid module's processor: per band a phaser or flanger under the band's Center and Feedback lanes. Bands
    that run the same phaser or flanger type step together (`LiquidBandGroup`). */
class LiquidFlexerProcessor final : public BandClientFlexerProcessor<LiquidFlexerState, LiquidFlexerModulation>
{
public:
    LiquidFlexerProcessor (const AudioNode* parent,
                           const Ports& ports,
                           const FlexerConfig& config,
                           LiquidFlexerState& state,
                           bool runsWhenDry = true);
    ~LiquidFlexerProcessor() override;

    void processAudio (int numSamples) noexcept override;
    /** The comb lines and phaser chains with their feedback: a joining Liquid takes the last 100 ms of the chain's
        input over them. */
    double getJoinWarmSeconds() const noexcept override { return 0.1; }
    int getJoinWarmCost() const noexcept override { return 1; }

    /** Drops the hold windows of the bands' envelope followers (the module leaves the chain); the phaser chains and
        comb lines stay until the module's reset. Audio thread. */
    void clearTail() noexcept override;

    /** How many bands the last chunk's group held (0: every band ran alone). */
    int getLastGroupSize() const noexcept { return m_lastGroupSize; }

private:
    LiquidBandGroup m_group;
    int m_lastGroupSize = 0;
};

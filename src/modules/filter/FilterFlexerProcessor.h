#pragma once

#include "model/FilterFlexerState.h"
#include "modules/BandClientFlexerProcessor.h"
#include "modules/filter/FilterFlexerModulation.h"

/** The Filter module's processor: per band a filter engine under the band's cutoff and resonance lanes. Bands that
    run the same type on constant lanes step their filters together (`FilterBandGroup`). */
class FilterFlexerProcessor final : public BandClientFlexerProcessor<FilterFlexerState, FilterFlexerModulation>
{
public:
    /** A band chain without run-when-dry: a fully dry band's client is skipped. */
    FilterFlexerProcessor (const AudioNode* parent,
                           const Ports& ports,
                           const FlexerConfig& config,
                           FilterFlexerState& state);
    ~FilterFlexerProcessor() override;

    /** True while a band in use may ring on by itself (a warm self-oscillating type with safe resonance off): the
        low band counts when the low split is above 0, the high band when the high split is below 1. */
    bool hasTail() const noexcept override;

    /** Tells each band whether an open editor shows it, then runs the band chain. */
    void processAudio (int numSamples) noexcept override;
    /** The filters and the crossover ring on after a sound stops (a low-pass at 40 Hz for tens of milliseconds): a
        joining Filter takes the last 100 ms of the chain's input over them. */
    double getJoinWarmSeconds() const noexcept override { return 0.1; }
    int getJoinWarmCost() const noexcept override { return 3; }

    /** How many bands the last chunk stepped together (0: every band ran alone). */
    int getLastGroupSize() const noexcept { return m_lastGroupSize; }

private:
    FilterBandGroup m_group;
    int m_lastGroupSize = 0;
};

#pragma once

#include "model/FlexerId.h"
#include "model/ModuleDefs.h"
#include "modules/filter/FilterEngineResponse.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/TipClient.h"

#include <array>

struct AtomicPeakValue;
class FilterFlexerBandState;

/** The Filter module's read-out of one band: the magnitude response of the band's filter type from 20 Hz to 22 kHz
    (logarithmic) as a filled curve, 0 dB at mid-height, +30 dB at the top and -30 dB at the bottom: the response the
    band's filter engine gives a quiet signal at the host's rate, stage for stage. Every paint
    takes the centre of the range the band's cutoff and resonance lanes swept since the previous paint from the four
    level records (negated cutoff minimum, cutoff maximum, negated resonance minimum, resonance maximum), so the
    curve follows the modulation. Computed from the engine's models; it never runs audio. Repainted on the
    editor's tick. Message thread. */
class FilterTransferFunctionDisplay : public ConfigurableElement, public TimerSlave, public Control
{
public:
    /** Styled for the module's band; corners of 3 pixels at the bottom. */
    FilterTransferFunctionDisplay (const ServiceProvider& provider,
                                   FilterFlexerBandState& band,
                                   FlexerId flexerId,
                                   Defs::Band bandIndex,
                                   std::array<AtomicPeakValue, 4>& records);
    ~FilterTransferFunctionDisplay() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void tick() override;

    /** The rounding of the background: a size (the lowest float: half the smaller side) on the flagged corners. */
    void setCorners (const Corners& corners) { m_corners = corners; }

    /** The level in decibels (6 dB per doubling) of filter type k (0 to 19; any other the 12 dB low-pass) at the
        normalised frequency w (hertz / 44,100), for the cutoff t and resonance r of the lanes (0 to 1): the filter
        engine's own response to a quiet signal at the settings' rate (`FilterEngineResponse`). A magnitude that is
        not finite or below 1e-12 counts as 1e-12. */
    static float levelAt (int k, float t, float r, float w, const FilterEngineResponse::Settings& settings) noexcept;
    /** What the curve depends on beyond type, cutoff and resonance: the host's rate, the resonance law (the safe
        one while the band's switch is on or the host transport stands, as the engine runs it) and the clipping
        curve. */
    FilterEngineResponse::Settings engineSettings() const;
    /** The normalised frequency of pixel column i of a display `width` columns wide. */
    static float columnFrequency (int i, int width) noexcept;
    /** The normalised cutoff of a cutoff lane value t. */
    static float normalisedCutoff (float t) noexcept;

    float getLastCutoff() const noexcept { return m_lastCutoff; }
    float getLastResonance() const noexcept { return m_lastResonance; }
    /** The curve of the last paint, and its level per column. */
    const juce::Path& getCurve() const noexcept { return m_curve; }
    const std::vector<float>& getColumnLevels() const noexcept { return m_levels; }

private:
    FilterFlexerBandState& m_band;
    std::array<AtomicPeakValue, 4>& m_records;
    Corners m_corners{ 3.0f, false, false, true, true };
    float m_lastCutoff = 0.0f;
    float m_lastResonance = 0.0f;
    juce::Path m_curve;
    std::vector<float> m_levels;
};

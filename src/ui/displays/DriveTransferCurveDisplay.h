#pragma once

#include "model/ModuleDefs.h"
#include "ui/kit/ConfigurableElement.h"
#include "ui/kit/TimerSlaves.h"
#include "ui/kit/TipClient.h"

#include <array>

struct AtomicPeakValue;
class DriveFlexerBandState;

/** The Drive module's transfer-curve read-out of one band: input left to right and output bottom to top, both -1
    to 1, with a cross of axes. It draws the curve of the band's style at its grip, push and accent, shades the
    curves the Drive lane swept since the previous paint and highlights the part of the curve over which the band's
    input recently moved (held peaks that fall back 0.05 per paint, after Input Gain). While the drive stage leaves
    the signal untouched (`driveActive` false) it draws the grip stage alone. Repainted on the editor's tick; the
    four level records come from the band's drive processor (negated lane minimum, lane maximum, negated input
    minimum, input maximum). Message thread. */
class DriveTransferCurveDisplay : public ConfigurableElement, public TimerSlave, public Control
{
public:
    /** Styled for the Drive module's band, with the catalogue tip. */
    DriveTransferCurveDisplay (const ServiceProvider& provider,
                               DriveFlexerBandState& band,
                               Defs::Band bandIndex,
                               std::array<AtomicPeakValue, 4>& meters);
    ~DriveTransferCurveDisplay() override;

    const ConfigurableClass& getConfigurableClass() const override;
    void paint (juce::Graphics& g) override;
    void tick() override;

    /** The input gain factor of the band's "inputGain" (0.25 at 0, 1 at 0.5, 64 at 1). */
    static float inputGainFactor (float inputGain) noexcept;

    /** True while the band's drive stage shapes the signal; the Drive editor sets it, then repaints. */
    bool m_driveActive = true;

    float getDriveLow() const noexcept { return m_driveLow; }
    float getDriveHigh() const noexcept { return m_driveHigh; }
    float getInputLow() const noexcept { return m_inputLow; }
    float getInputHigh() const noexcept { return m_inputHigh; }
    /** How many curve routines the last paint called (for the read-out's tests). */
    int getLastCurveCalls() const noexcept { return m_lastCurveCalls; }

private:
    DriveFlexerBandState& m_band;
    std::array<AtomicPeakValue, 4>& m_meters;
    float m_driveLow = 0.0f;
    float m_driveHigh = 0.0f;
    float m_inputLow = 0.0f;
    float m_inputHigh = 0.0f;
    int m_lastCurveCalls = 0;
};
